// The document controller: made once at launch and kept for the life of
// the process while documents come and go. It holds the document's stage
// settings and window state, the stage views and the play-back clock.
//
// Still missing: reading and writing the document file, the stage views
// (GVGLView) and the play-back clock (ANAnimation), the media registry,
// the object factory and the stage shortcuts. Until they exist the
// controller keeps the document settings it is given, has no views and no
// clock (the accessors answer null), and the file operations answer that
// nothing was read or written.
#pragma once

#include "Platform/Value.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>

class ANAnimation;
class GVGLView;
class GVMain;

// Whether closing and opening a document closes and reopens the tool
// windows (cleared while a script action replaces the document).
extern bool gManageDocumentWindows;

class GVGLManager : public QObject {
    Q_OBJECT
public:
    // Stage size until a document or the preferences give one (the
    // preferences' own default).
    static constexpr double kDefaultStageWidth = 1024.0;
    static constexpr double kDefaultStageHeight = 640.0;

    explicit GVGLManager(GVMain* mainObj = nullptr, QObject* parent = nullptr);
    ~GVGLManager() override;

    GVMain* mMainObj() const { return m_mMainObj; }
    // The main stage view, the view being worked in and the view drawing
    // now; null until the stage views exist.
    GVGLView* mView() const { return nullptr; }
    GVGLView* mWorkingGLView() const { return nullptr; }
    GVGLView* mDrawingGLView() const { return nullptr; }
    // The play-back clock; null until it exists.
    ANAnimation* mAnimationObj() const { return nullptr; }

    // ---- document stage settings
    QSizeF mDocStageSize() const { return m_mDocStageSize; }
    // Takes the stage size; the stage window follows it once it exists.
    void SetStageWindowSize(const QSizeF& size);
    int mEndTime() const { return m_mEndTime; }
    void setMEndTime(int endTime) { m_mEndTime = endTime; }
    bool mPlayInLoop() const { return m_mPlayInLoop; }
    void setMPlayInLoop(bool loop) { m_mPlayInLoop = loop; }
    bool mAllowInteractivity() const { return m_mAllowInteractivity; }
    void setMAllowInteractivity(bool allow) { m_mAllowInteractivity = allow; }
    bool mShowCameraIcon() const { return m_mShowCameraIcon; }
    void setMShowCameraIcon(bool show) { m_mShowCameraIcon = show; }
    bool mFullScreen() const { return m_mFullScreen; }

    // ---- windows kept across a document change
    // "spritesWindowOpen", "inspectorWindowOpen", "beziersWindowOpen", each
    // when present.
    void SetDefaultWindowsOpenStatus(const platform::Dict& prefs);
    bool mSpritesWindowWasOpen() const { return m_mSpritesWindowWasOpen; }
    bool mInspectorWindowWasOpen() const { return m_mInspectorWindowWasOpen; }
    bool mBeziersWindowWasOpen() const { return m_mBeziersWindowWasOpen; }
    bool mTexturesOptionsWindowWasOpen() const { return m_mTexturesOptionsWindowWasOpen; }
    void CloseWindowsBeforeClosingFile();
    void ReopenWindowsAfterOpeningFile();

    // ---- views
    // The default view states of the four panes; empty until the stage
    // views (which make the camera records) exist.
    platform::Array Get4CamerasDictDefault() const;
    // Rebuilds the views' pixel format after an antialias change.
    void SetAntialiasToViews();
    void NewExtraGLView();

    // ---- document file
    // Tears the open document down: deselects, releases the sprite tree,
    // the fixed lights and the background.
    void DiscardCurrentDocument();
    // The document file cannot be read or written yet: both answer false.
    bool OpenFile(const QString& path, const platform::Dict* fromDict);
    bool SaveFileTo(const QString& path);
    // Nothing yet: the template document is read with the document file.
    void NewFile();
    // Nothing until the document dictionary can be built.
    std::optional<platform::Dict> GetCurrentFileMainDict() const;
    // Media registry: nothing is registered yet, so no file is in use.
    bool IsMediaFileInUse(const QString& path) const;
    void DeleteCastFilesImportedAndNotUsed(bool deleteFiles);

private:
    GVMain* m_mMainObj = nullptr;
    QSizeF m_mDocStageSize{kDefaultStageWidth, kDefaultStageHeight};
    int m_mEndTime = 0;
    bool m_mPlayInLoop = false;
    bool m_mAllowInteractivity = false;
    bool m_mShowCameraIcon = false;
    bool m_mFullScreen = false;
    bool m_mSpritesWindowWasOpen = false;
    bool m_mInspectorWindowWasOpen = false;
    bool m_mBeziersWindowWasOpen = false;
    bool m_mTexturesOptionsWindowWasOpen = false;
};
