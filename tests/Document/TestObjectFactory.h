// Stand-ins for the object factory: one that makes nothing, and one that
// records the file drops it is handed and answers as told.
#pragma once

#include "Classes/Document/ANObjectFactorySink.h"

#include <utility>
#include <vector>

namespace modeltest {

class NullObjectFactory : public ANObjectFactorySink {
public:
    GVTreeNode* NewGroup() override { return nullptr; }
    GVTreeNode* NewCamera() override { return nullptr; }
    GVTreeNode* NewCube() override { return nullptr; }
    GVTreeNode* NewCylinder() override { return nullptr; }
    GVTreeNode* NewTube() override { return nullptr; }
    GVTreeNode* NewCake() override { return nullptr; }
    GVTreeNode* NewCone() override { return nullptr; }
    GVTreeNode* CreateNewTextWithData(const QByteArray&, const QString&, const QRectF&) override { return nullptr; }
};

// A drop it takes answers the first path as an opened document.
class DropRecordingFactory : public NullObjectFactory {
public:
    ANDropResult ImportDraggedFiles(const QStringList& paths, QPointF toStagePoint) override
    {
        drops.emplace_back(paths, toStagePoint);
        ANDropResult result;
        if (answer)
            result.documentPath = paths.value(0);
        return result;
    }
    std::vector<std::pair<QStringList, QPointF>> drops;
    bool answer = true;
};

} // namespace modeltest
