// The stage background of the document: its colour, map texture and
// soundtrack, stored in documents as a cast dictionary.
//
// Still missing: the background cast itself (colour, map texture, movie
// soundtrack, drawing) and its options window. Until they exist the
// controller keeps the cast dictionary it was given, so that a document
// read and written again keeps its background, and it has no texture.
#pragma once

#include "Platform/Value.h"

#include <QObject>

class GVGLManager;
class ANDocumentHost;

class ANBackground : public QObject {
    Q_OBJECT
public:
    explicit ANBackground(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~ANBackground() override;

    ANDocumentHost* mMainObj() const { return m_mMainObj; }

    // Takes the background of a document.
    void SetBackgroundWithDict(const platform::Dict& dict, GVGLManager* docObj);
    // The background's cast dictionary (empty for an empty background).
    platform::Dict GetCastDict() const { return mCastDict; }
    // Back to no background.
    void EmptyBackground();

    // No map texture can be loaded yet.
    bool IsTexture() const { return false; }
    bool IsTextureMovie() const { return false; }

    // The options window does not exist yet.
    void OpenOptionWindow(QObject* sender = nullptr);
    void CloseOptionWindow();

private:
    ANDocumentHost* m_mMainObj = nullptr;
    GVGLManager* m_mDocObj = nullptr;
    platform::Dict mCastDict;
};
