// What the document model asks of the object factory: new sprites of a
// kind with their defaults, added at the selection (after the selected
// sprite, or at the end of it when it is an expanded folder; a camera
// before it), each answering its tree item or null. The object factory
// implements it; the document controller forwards its New... calls to it.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

class GVTreeNode;

class ANObjectFactorySink {
public:
    virtual ~ANObjectFactorySink() = default;

    virtual GVTreeNode* NewGroup() = 0;
    virtual GVTreeNode* NewCamera() = 0;
    virtual GVTreeNode* NewCube() = 0;
    virtual GVTreeNode* NewCylinder() = 0;
    virtual GVTreeNode* NewTube() = 0;
    virtual GVTreeNode* NewCake() = 0;
    virtual GVTreeNode* NewCone() = 0;
    // A 2D text sprite (kind 12) with that text (RTF data), name and frame.
    virtual GVTreeNode* CreateNewTextWithData(const QByteArray& data, const QString& spriteName,
                                              const QRectF& andRect) = 0;
};
