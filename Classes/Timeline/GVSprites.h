// The timeline controller: owns the root of the open document's sprite
// tree and the timeline window (outline, score, ruler, counter, transport),
// keeps the program's one selection (CurrentSprite, SelectedSprites),
// answers the tree queries the rest of the program asks, and runs the
// timeline's playback, zoom and units commands.
//
// Rows: one table of the outline's visible rows (row <-> node in O(1)),
// rebuilt only when rows come or go (insertion, removal, expansion), is
// shared by the outline, the score and the bars.
//
// The tree and timing commands live in GVSpritesEdit.cpp and
// GVSpritesFrames.cpp, the sprite archives in GVSpritesClipboard.cpp,
// the drags of rows and drops onto the outline in GVSpritesDrags.cpp.
// The dialogs of those commands live in GVSpritesDialogs.cpp.
#pragma once

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/ANNewItemSink.h"
#include "Classes/Timeline/GVPointerSet.h"
#include "Platform/Value.h"

#include <QAction>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

class ANAnimation;
class ANBeziersTimelineSink;
class ANCurveEditorSink;
class ANDisplayCounterFrameImageView;
class ANDocumentHost;
class ANInspectorSink;
class ANAnimationButton;
class ANSoundDropSink;
class ANSplitView;
class GVGLManager;
class GVGLObject;
class GVGLTexture;
class GVSnapLineWindow;
class GVSprite;
class GVSpriteArchive;
class GVSpriteOutlineView;
class GVSpriteToolTipWindow;
class GVSpriteTreeModel;
class GVSpritesView;
class GVSpritesWindow;
class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTabWidget;
class QProgressBar;
class QWidget;

class GVSprites : public QObject, public ANTimelineSink, public GVTreeObserver, public ANNewItemSink {
    Q_OBJECT
public:
    // Ruler units.
    static constexpr int kRulerTicks = 0;
    static constexpr int kRulerSeconds = 1;
    // Height of one outline row in the score.
    static constexpr float kRowHeight = 20.0f;

    explicit GVSprites(ANDocumentHost* mainObj = nullptr, QObject* parent = nullptr);
    ~GVSprites() override;

    // Caches the inspector and curve editor of the application controller
    // and hands the application controller to the score.
    void InitVariables();

    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    ANInspectorSink* mInspectorObj() const;
    ANCurveEditorSink* mBeziersObj() const;
    // The curve editor's timeline side, null when there is none.
    ANBeziersTimelineSink* beziersTimeline() const;
    GVGLManager* docObj() const;
    ANAnimation* clock() const;

    // ---- window and views
    GVSpritesWindow* oSpritesWindow() const { return m_oSpritesWindow; }
    // The window's content (transport bar and split view); the grouped
    // layout moves it into its own pane.
    QWidget* oSpritesContentView() const { return m_oSpritesContentView; }
    ANSplitView* oSpriteSplitView() const { return m_oSpriteSplitView; }
    GVSpriteOutlineView* oSpritesOutlineView() const { return m_oSpritesOutlineView; }
    GVSpriteTreeModel* outlineModel() const { return mOutlineModel.get(); }
    GVSpritesView* oSpritesView() const { return m_oSpritesView; }
    // The scroll view around the score canvas: the score view scrolls
    // itself.
    GVSpritesView* oSpritesScrollView() const { return m_oSpritesView; }
    // A bar of the score is being dragged (undo registration is held until
    // the release registers the drag's step).
    bool barDragInProgress() const;
    QLabel* oSpritesZoomViewField() const { return m_oSpritesZoomViewField; }
    ANAnimationButton* oAnimCtrlPlayBtn() const { return m_oAnimCtrlPlayBtn; }
    ANAnimationButton* oAnimCtrlLoopBtn() const { return m_oAnimCtrlLoopBtn; }
    ANDisplayCounterFrameImageView* oDisplayCounterCenter() const { return m_oDisplayCounterCenter; }
    QLabel* oXSpeedField() const { return m_oXSpeedField; }
    std::int64_t mEndSpritesViewWidth() const { return m_mEndSpritesViewWidth; }
    void setMEndSpritesViewWidth(std::int64_t width) { m_mEndSpritesViewWidth = width; }
    GVSpriteToolTipWindow* mSpriteToolTipWindow() const { return m_mSpriteToolTipWindow; }
    GVSpriteToolTipWindow* mSpriteInsertFramesToolTipWindow() const { return m_mSpriteInsertFramesToolTipWindow; }
    // The bar tooltip's view and its fields (start, end, duration).
    QWidget* mSpriteToolTipView() const;
    QLabel* mSpriteToolTipStartField() const;
    QLabel* mSpriteToolTipEndField() const;
    QLabel* mSpriteToolTipDurationField() const;
    // The insert-frames tooltip's view and its fields: the bar before the
    // insertion (B) and after it (A), the insertion point and the count.
    QWidget* insertFramesToolTipView() const;
    QLabel* insertFramesBStart() const;
    QLabel* insertFramesBEnd() const;
    QLabel* insertFramesBDuration() const;
    QLabel* insertFramesAStart() const;
    QLabel* insertFramesAEnd() const;
    QLabel* insertFramesADuration() const;
    QLabel* insertFramesInsertionPoint() const;
    QLabel* insertFramesInserted() const;
    GVSnapLineWindow* mSnapLineWindowLeft() const { return m_mSnapLineWindowLeft; }
    GVSnapLineWindow* mSnapLineWindowRight() const { return m_mSnapLineWindowRight; }
    // Where audio files dropped on sound bars go (none: refused).
    // The sound objects' own sink unless another was set.
    ANSoundDropSink* soundDropSink() const;
    void setSoundDropSink(ANSoundDropSink* sink) { mSoundDropSink = sink; }
    // The outline's most recently selected row, -1 when none.
    int selectedOutlineRow() const;

    // ---- the sprite tree
    GVTreeNode* mRootNode() const override { return m_mRootNode.get(); }
    // Takes the tree of a document (or none); the outline is reloaded.
    void setMRootNode(std::unique_ptr<GVTreeNode> root);
    bool LoadSpritesDict(const platform::Dict& dict) override;
    bool LoadSpritesDict(const platform::Dict& dict, int objectVersion) override;
    std::optional<platform::Dict> GetSpritesDict() const override;
    void ReleaseRootNode() override;
    void PostNotificationNewRootNode(GVTreeNode* root);
    void LinkedOwnersToSprites();

    // ---- selection
    std::vector<GVSprite*> AllSelectedSpritesSortedBySelection() const override;
    // The selected sprites in outline order.
    std::vector<GVSprite*> AllSelectedSprites() const;
    std::vector<GVSprite*> GetMultiSelectionSpritesWithUniqueSprite() const;
    void SelectSprite(GVSprite* sprite, bool byExtendingSelection) override;
    // Expands the folders that hold the sprites, then selects their rows;
    // when extending, a sprite already selected is deselected instead.
    void SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection) override;
    // Whether a change of the outline's selection reaches the sprites'
    // flags now (not in the player, nor while its notice is held back).
    bool selectionChangesReachSprites() const;
    // Selects the sprite alone (or nothing) after a command cleared the
    // flags of the selected sprites in `cleared` (SetSelectedFlags(false))
    // while it had them at hand: they leave the selection without being
    // visited again, and the score is asked to redraw once for them.
    void SelectSpriteAfterClearing(GVSprite* sprite, const std::vector<GVSprite*>& cleared);
    // Selects the sprites (not extending) after a command gave those in
    // `flagged` the flags of a selected sprite (SetSelectedMultiSprite(true)
    // then SetSelectedFlags(true)) while it had them at hand: the selection
    // change leaves them be, takes the flags off any that did not end up
    // selected, and the score is asked to redraw once for them.
    void SelectSpritesFlaggedAhead(const std::vector<GVSprite*>& sprites, const std::vector<GVSprite*>& flagged);
    // Takes the selection from the outline's selected rows.
    void outlineViewSelectionDidChange();
    void UpdateAllWindowsWithSelectedSprite();
    void SetContentsWithSelectedSprite();
    void RefreshKeyFramesMarkersInRulerView() override { SetContentsWithSelectedSprite(); }
    void DeselectAllSprites();
    void DeselectAllSpritesOfItem(GVTreeNode* node);
    void selectAll(QObject* sender = nullptr);
    void ChooseSelectAllBrothers(QObject* sender = nullptr);
    void MoveSelectionRowTo(int step);
    std::vector<GVTreeNode*> selectedNodes() const;
    void SetTimeMarkerToStartSelectedSprite();
    void ScrollOutlineSpritesViewToSeeRow(int row);
    bool mBlockOutlineSelectionNotification() const { return m_mBlockOutlineSelectionNotification; }
    void setMBlockOutlineSelectionNotification(bool on) { m_mBlockOutlineSelectionNotification = on; }

    // ---- outline rows
    // Redraws the outline and drops what refers to nodes that are gone.
    void reloadData() override;
    int reloadCount() const { return mReloadCount; }
    int numberOfRows() const;
    // -1 when the item is not shown.
    int rowForItem(const GVTreeNode* item) const override;
    // The smallest row of the given items, or -1 when none has a row.
    int firstRowOfItems(const std::vector<GVTreeNode*>& items) const;
    GVTreeNode* itemAtRow(int row) const;
    // How often the row table was rebuilt.
    int rowTableBuilds() const { return mRowTableBuilds; }
    bool IsItemExpanded(const GVTreeNode* item) const;
    void ExpandItem(GVTreeNode* item) override;
    void CollapseItem(GVTreeNode* item) override;
    void ExpandItems(GVTreeNode* item) override;
    void CollapseAllItems();
    void RefreshRowsFromRow(int row) override;
    int lastRefreshedFromRow() const { return mLastRefreshedFromRow; }
    void SetVisibilityOfSubItems(const GVTreeNode* item, bool visible);
    // What the outline was told to do with groups, oldest first.
    struct OutlineChange {
        const GVTreeNode* item = nullptr;
        bool expanded = false;
    };
    const std::vector<OutlineChange>& outlineChanges() const { return mOutlineChanges; }
    void clearOutlineChanges() { mOutlineChanges.clear(); }
    // The outline view expanded or collapsed an item itself.
    void outlineViewItemDidExpand(GVTreeNode* item);
    void outlineViewItemDidCollapse(GVTreeNode* item);

    // ---- outline cells
    static QString IconNameForSpriteKind(int kind);
    static const QImage& IconForSpriteKind(int kind);
    void SetSpriteOnOffFromCheckBox(int row);
    void ToggleSpriteLock(int row);
    void ChooseToggleSpriteLock(QObject* sender = nullptr);
    // A rename from the outline, with undo.
    void SetItemName(GVTreeNode* item, const QString& name);

    // ---- score
    void SetScoreViewHeightForRows() override;
    float scoreViewHeight() const;
    void SetScoreViewNeedsDisplay() override;
    int scoreDisplayRequests() const { return mScoreDisplayRequests; }

    // ---- playback
    void GoToTheBeginning(QObject* sender = nullptr);
    void GoToTheEnd(QObject* sender = nullptr);
    void GoFastRewindForward(float frames);
    void ChoosePlayInLoop(QObject* sender = nullptr);
    void SetPlayInLoop(bool loop) override;
    void UpdateWithPlayAnimation() override;
    void UpdateWithStopAnimation() override;
    void UpdateWhenPlayingAnimation(int frame, bool updateScroll) override;

    // ---- zoom and units
    // Tag 0: 1:1, 1: out, 2: in.
    void ChooseZoomSpriteViewOne(int tag);
    void SetZoomSpriteView();
    // 0 ticks, 1 seconds; anything else is stored and changes nothing.
    void SetSpriteRulerUnits(int units);
    int mSpriteRulerUnits() const;

    // ---- bar tooltips
    void UpdateSpriteToolTip(GVSprite* sprite, float currMousePos);
    void HideSpriteToolTip();
    void UpdateInsertFramesSpriteToolTip(GVSprite* sprite, float currMousePos, const QRectF& insertingFrame);
    void HideInsertFramesSpriteToolTip();

    // ---- window
    void OpenSpritesWindow(QObject* sender = nullptr) override;
    bool isWindowVisible() const override;
    void CloseSpritesWindow() override;
    void windowDidResize();
    void RefreshHRuler();

    // ---- loading
    void ShowLoadingFileWindow(const platform::Dict& treeDict) override;
    void UpdateLoadingFileWindow();
    void CloseLoadingFileWindow() override;
    static int CountChildren(const platform::Array& items);
    // The loading window, its label and its bar (built on first use).
    QDialog* loadFileWindow();
    QLabel* loadFileField();
    QProgressBar* loadFileProgressBar();
    int mTotSpritesInFile() const { return m_mTotSpritesInFile; }
    int mCurrentSpriteIndexLoading() const { return m_mCurrentSpriteIndexLoading; }
    bool TreeEditsBlocked() const;

    // ---- item commands (GVSpritesEdit.cpp)
    GVTreeNode* AddNewDataToSelection(const platform::Dict& itemDict) override;
    // The same for a dictionary written at an older object version.
    GVTreeNode* AddNewDataToSelection(const platform::Dict& itemDict, int objectVersion);
    GVTreeNode* AddNewItemWithDict(const platform::Dict& itemDict, GVTreeNode* toParent, int index) override;
    void expandItem(GVTreeNode* item) override { ExpandItem(item ? item : m_mRootNode.get()); }
    void collapseItem(GVTreeNode* item) override { CollapseItem(item ? item : m_mRootNode.get()); }
    int NewSpriteDuration() const override;
    // The selected sprites in selection order without those that have an
    // ancestor in the selection.
    std::vector<GVSprite*> GetMultiSelectionSpritesWithoutAncestors() const;
    void DuplicateSprite(QObject* sender = nullptr);
    GVSprite* DuplicateSingleSprite(GVSprite* sprite);
    // Copies of each sprite standing before it, with graded start,
    // duration, values and curve offsets; totalSprites counts the source.
    // valueOffsets and curveOffsets map a channel to its step. Answers the
    // copies (empty when refused).
    std::vector<GVSprite*> DuplicateSpriteMultipleWith(int totalSprites, int startDelay, int durationDelay,
                                                        const std::vector<std::pair<int, float>>& valueOffsets,
                                                        const std::vector<std::pair<int, float>>& curveOffsets);
    void DeleteSelectedItems();
    void DeleteItem(GVTreeNode* item) override;
    void ChooseGroupSprites(QObject* sender = nullptr) override;
    void SetSprite(GVSprite* sprite, bool onOff) override;
    void UnlinkSpriteFromOwners(GVSprite* sprite);
    void UnlinkDeletedSpriteFromCastScripts(GVSprite* sprite);

    // ---- frame commands (GVSpritesFrames.cpp)
    void InsertFrames(int count, const platform::Dict& with);
    void DeleteFrames(int count, const platform::Dict& with);
    void DeleteInsertFrames(int count, const platform::Dict& with);
    // The frames dictionary of the selected sprites at the play head.
    platform::Dict FramesDictForSelection(bool changeDuration) const;
    void SetEndTime(float frames) override;
    // Clamps to 0 .. end time and moves the play head there.
    void GoToFrame(int frame);
    // The channels of the one-channel key-frame submenu, -1 standing for
    // a separator.
    static std::vector<int> KeyFrameSubMenuEntries(const std::vector<bool>& flags);
    // Applies a key-frame menu item to the selected sprites; false when
    // the tag does nothing.
    bool ChooseKeyFrameMenu(int tag, int superMenuTag);
    // The same for a chosen menu item: the action tag (-101 present value,
    // -102 previous key's, -103 next key's) is the tag of the item whose
    // submenu holds it, or of the item one level further up.
    bool ChooseKeyFrameMenu(QAction* item);
    // The channel name shown by the key-frame and flip submenus.
    static QString ChannelName(int channel);

    // ---- menu validation (GVSpritesMenus.cpp)
    // Whether the item of the tag is enabled; sets its title and check
    // mark where the item has them. Everything is off during an export.
    bool ValidateMenuTag(int tag, QString* title = nullptr, bool* checked = nullptr) const;
    // The channels of the flip submenu.
    std::vector<int> FlipSubMenuChannels() const;
    void ChooseShowSelectedSpriteOnly(QObject* sender = nullptr);
    // Menu items of the timeline's menus (GVSpritesMenus.cpp). The item
    // and, recursively, its submenu's items apply ChooseKeyFrameMenu when
    // chosen (separators excepted).
    void SetTargetAndActionToKeyFrameMenuItem(QAction* item);
    // The key-frame menu item ("Set Key Frame"): given by the menus once
    // they are built, and wired as SetTargetAndActionToKeyFrameMenuItem
    // wires an item.
    QAction* menuItemCreateKeyFrame() const { return m_menuItemCreateKeyFrame; }
    void setMenuItemCreateKeyFrame(QAction* item);
    // Gives the item a submenu of the current sprite's channels (separated
    // by groups), tagged by channel; false without a current sprite.
    bool CreateKeyFrameParameterSubMenu(QAction* item);
    // Refills the flip submenu of the item (channel tags); false when it
    // is left empty.
    bool RebuildFlipSubMenu(QAction* item);

    // ---- export (GVSpritesExport.cpp)
    // The camera filming the current frame: none, one, or several (after
    // the alert that lets the user select the last of them).
    FirstCamera GetFirstCameraSprite() override;
    // A sound source of the exported movie: a sound sprite's cast or one
    // movie texture of a cast.
    struct SoundTrackedSprite {
        GVSprite* sprite = nullptr;
        GVGLObject* songObj = nullptr;
        GVGLTexture* movieObj = nullptr;
    };
    std::vector<SoundTrackedSprite> GetMoviesAndSongsSprites() const;
    // Switched-off items are skipped with their subtrees; tree order.
    void AddSoundTrackedSpriteTo(std::vector<SoundTrackedSprite>& array, const GVTreeNode* fromItem) const;
    void ResampleForExportingMovie(float factor, bool resampleBack);
    // Prepares the document for an export (stops playback, clears the
    // selection, stops the clock's rendering, turns media animation on,
    // high-resolution movies in) or puts it back (playback stays stopped).
    void SetStatusExportMovie(bool on);
    // Raises texture filtering of the bound textures of the current GL
    // context to its maximum, and puts the old value back on those same
    // textures (whatever is bound by then). Nothing on a renderer where it
    // is not worth it (AnisotropyIsUsable).
    void SetAnisotropy(bool on);
    // SetAnisotropy with the renderer's answer given.
    void ApplyAnisotropy(bool on, bool usable);
    float mWasAnisotropy() const { return m_mWasAnisotropy; }
    // Whether an export should raise texture anisotropy on a renderer with
    // this GL_RENDERER string. Not on Mesa's software rasterizers: their
    // anisotropic sampler walks every texel of a footprint without bound,
    // so a picture seen edge-on, or a face whose texture coordinates hardly
    // change across it, costs seconds to minutes a frame.
    static bool AnisotropyIsUsable(bool hasExtension, const QByteArray& renderer);
    // Per-frame volume tables of the movie's sound sources, with the
    // master volume at 255 meanwhile.
    void SetVolumeArrayForExportingMovie(bool on);
    bool mWasAnimateMediaOn() const { return m_mWasAnimateMediaOn; }
    float mWasMasterVolume() const { return m_mWasMasterVolume; }

    // ---- sprite archives (GVSpritesClipboard.cpp)
    // The archive put on the clipboard; empty when refused.
    QByteArray CopySprite();
    // The last node added, or null.
    GVTreeNode* PasteSprite(const QByteArray& data) override;
    bool SaveSprite(GVSprite* sprite, const QString& toFile, bool includeTextures);
    static platform::Array GetUsedCastFilesContents(const QStringList& paths);
    // The sprite-link drag payload: this process and a serial of the
    // sprite that is never reused within the run. Reading it answers a
    // live sprite of the tree, or null for data of another process, an
    // unknown or gone sprite and anything unreadable.
    QByteArray SpriteLinkData(const GVSprite* sprite);
    GVSprite* SpriteFromLinkData(const QByteArray& data) const;
    QStringList CopyCastFileBeforePaste(const QStringList& paths, const QString& toFolder) const;

    // ---- dialogs (GVSpritesDialogs.cpp). Each Apply answers the code the
    // dialog ends with, or -1 when it stays open after an alert.
    void DuplicateSpriteMultiple(QObject* sender = nullptr);
    int DuplicateMultipleApply(int tag);
    QDialog* duplicateMWindow();
    QTabWidget* duplicateMTabView() const { return m_duplicateMTabView; }
    QLineEdit* duplicateMTotSpritesField() const { return m_duplicateMTotSpritesField; }
    QLineEdit* duplicateMDelaySpriteStartField() const { return m_duplicateMDelaySpriteStartField; }
    QLineEdit* duplicateMDelaySpriteDurationField() const { return m_duplicateMDelaySpriteDurationField; }
    // Page 0: value offsets, page 1: curve offsets; tag k is channel k.
    QLineEdit* duplicateMField(int page, int tag) const;

    void ChooseGoToFrame(QObject* sender = nullptr);
    int ApplyGoToFrame(int tag);
    QDialog* goToFrameWindow();
    QLineEdit* goToFrameField() const { return m_goToFrameField; }

    void ChooseCopySpriteValues(QObject* sender = nullptr);
    void ChoosePasteSpriteValues(QObject* sender = nullptr);
    int ApplyPasteSpriteValuesOption(int tag);
    QDialog* pasteSpriteValuesOptionsWindow();
    QCheckBox* pasteSpriteValuesOptionsSpriteStartCheck() const { return m_pasteValuesStartCheck; }
    QCheckBox* pasteSpriteValuesOptionsSpriteDurationCheck() const { return m_pasteValuesDurationCheck; }
    QCheckBox* pasteSpriteValuesOptionsSpriteResampleCheck() const { return m_pasteValuesResampleCheck; }
    QPushButton* pasteSpriteValuesOptionsOk() const { return m_pasteValuesOk; }
    QPushButton* pasteSpriteValuesOptionsCancel() const { return m_pasteValuesCancel; }
    // The channel boxes while the dialog runs (removed when it ends).
    const std::vector<QCheckBox*>& pasteSpriteValuesChannelBoxes() const { return mPasteValuesBoxes; }

    // Mirrors (tag) or flips (channel tag) the selected sprites' curves.
    void ChooseInvertAnimation(int tag, const QString& title);
    void ChooseFlipParameter(int tag, const QString& submenuTitle, const QString& itemTitle);
    void ChooseCopyFrameValues(QObject* sender = nullptr);
    void ChoosePasteFrameValues(QObject* sender = nullptr);

    // The Edit command: the media options of a movie face or a sound; the
    // 3D text, 2D text and 2D counter editors for kinds 10, 12 and 19; the
    // curve editor for the other kinds.
    void EditBehaviour(QObject* sender = nullptr);
    // The surfaces selected in the inspector's surface list leave the
    // current 3DS sprite for a new sprite (GVSpritesMenus.cpp).
    void ChooseSurfaceToSprite(QObject* sender = nullptr);
    void MediaOptionsOpenWindow();
    void MediaOptionsOpenWindowFromInspector(int face);
    int MediaOptionsApply(int tag);
    QDialog* mediaOptionsWindow();
    QLineEdit* mediaStartAtField() const { return m_mediaStartAtField; }
    QCheckBox* mediaAutoRepeatCheckBox() const { return m_mediaAutoRepeatCheckBox; }
    QCheckBox* mediaDontRestartCheckBox() const { return m_mediaDontRestartCheckBox; }
    QLineEdit* mediaPath() const { return m_mediaPath; }
    // Radio ids: 1 the path as it is, 0 placed for the document.
    QButtonGroup* mediaPathCopyOrAbsoluteRadio() const { return m_mediaPathRadio; }
    QLineEdit* mediaHRPath() const { return m_mediaHRPath; }
    QButtonGroup* mediaHRPathCopyOrAbsoluteRadio() const { return m_mediaHRPathRadio; }
    QPushButton* mediaOptionsOk() const { return m_mediaOptionsOk; }
    QPushButton* mediaOptionsCancel() const { return m_mediaOptionsCancel; }
    // The sound cast or the movie texture being edited (null when none)
    // and the face of the movie.
    GVGLObject* mMediaSoundInEdiding() const { return mMediaSoundInEditing; }
    GVGLTexture* mMediaMovieInEdiding() const { return mMediaMovieInEditing; }
    int mMediaFaceInEdiding() const { return mMediaFaceInEditing; }

    // ---- drags of outline rows (GVSpritesDrags.cpp)
    // The data of a drag of the given rows (null when refused): the sprite
    // payload, the link payload naming the first row's sprite and, with a
    // current sprite, the promised sprite file.
    QMimeData* outlineViewWriteItems(const std::vector<GVTreeNode*>& items);
    // Whether a drop at (item, childIndex) is accepted; childIndex -1 is
    // a drop onto the item.
    bool outlineViewValidateDrop(const QMimeData* data, GVTreeNode* item, int childIndex) const;
    bool outlineViewAcceptDrop(const QMimeData* data, GVTreeNode* item, int childIndex, bool option);
    // The outline's own drag has ended, wherever it was dropped.
    void outlineDragEnded() { m_mDraggedNodes.clear(); }
    // The modifiers of the drop being performed on the outline.
    Qt::KeyboardModifiers dropModifiers() const { return mDropModifiers; }
    void setDropModifiers(Qt::KeyboardModifiers mods) { mDropModifiers = mods; }
    const std::vector<GVTreeNode*>& mDraggedNodes() const { return m_mDraggedNodes; }
    // Writes the current sprite as a sprite file into the folder (a drag
    // to a file manager); the path written, or empty.
    QString WritePromisedSpriteFile(const QString& folder, bool includeTextures);

    // ---- GVTreeObserver
    void treeWillInsert(GVTreeNode* parent, int first, int last) override;
    void treeDidInsert() override;
    void treeWillRemove(GVTreeNode* parent, int first, int last) override;
    void treeDidRemove() override;

private:
    void buildWindow();
    void ensureRowTable() const;
    void invalidateRows();
    void setExpanded(GVTreeNode* item, bool expanded);
    void expandAncestors(const GVTreeNode* item);
    void expandItemsOf(const std::vector<GVTreeNode*>& items);
    void updateRowsOf(const std::vector<GVTreeNode*>& nodes, bool setVisible);
    void forgetNodes(const std::vector<const GVTreeNode*>& nodes);
    // The gestures that hold sprites (a bar drag, an inspector slider's)
    // let go of these before they are destroyed (null: every sprite).
    void spritesWillGo(const std::unordered_set<const GVSprite*>* sprites);
    void setCurrent(GVSprite* current);
    void placeToolTip(QWidget* tip, GVSprite* sprite, float mouseX);
    void updateSnapLines(GVSprite* sprite);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Builds and inserts one item; the row refresh is the caller's.
    GVTreeNode* insertItemDict(const platform::Dict& itemDict, GVTreeNode* parent, int index,
                               int objectVersion = GVTreeNode::kCurrentObjectVersion);
    // Where AddNewDataToSelection puts an item of a kind.
    void placeForNewItem(int kind, GVTreeNode** parent, int* index) const;
    // Switches the on/off state (or the lock) of the row's item, or of the
    // whole selection when the row is selected; one undo registration per
    // changed item. Answers how many changed, the new state and the last
    // changed item's name.
    int ToggleItemsFromRow(int row, bool lock, bool* target, QString* name);
    // Outline reload, bars from the row, score height and redraw.
    void rowRefresh(int fromRow);
    // The undo step of inserting or deleting frames (GVSpritesFrames.cpp).
    struct FramesUndoRecord;
    void registerFramesUndo(std::shared_ptr<const FramesUndoRecord> record);
    void restoreFrames(const FramesUndoRecord& record);

    ANDocumentHost* m_mMainObj = nullptr;
    ANInspectorSink* m_mInspectorObj = nullptr;
    ANCurveEditorSink* m_mBeziersObj = nullptr;
    std::unique_ptr<GVTreeNode> m_mRootNode;
    std::unique_ptr<GVSpriteTreeModel> mOutlineModel;

    GVSpritesWindow* m_oSpritesWindow = nullptr;
    QWidget* m_oSpritesContentView = nullptr;
    ANSplitView* m_oSpriteSplitView = nullptr;
    GVSpriteOutlineView* m_oSpritesOutlineView = nullptr;
    GVSpritesView* m_oSpritesView = nullptr;
    QLabel* m_oSpritesZoomViewField = nullptr;
    ANAnimationButton* m_oAnimCtrlPlayBtn = nullptr;
    ANAnimationButton* m_oAnimCtrlLoopBtn = nullptr;
    ANDisplayCounterFrameImageView* m_oDisplayCounterCenter = nullptr;
    QLabel* m_oXSpeedField = nullptr;
    GVSpriteToolTipWindow* m_mSpriteToolTipWindow = nullptr;
    GVSpriteToolTipWindow* m_mSpriteInsertFramesToolTipWindow = nullptr;
    GVSnapLineWindow* m_mSnapLineWindowLeft = nullptr;
    GVSnapLineWindow* m_mSnapLineWindowRight = nullptr;

    std::set<const GVTreeNode*> mExpandedItems;
    std::vector<OutlineChange> mOutlineChanges;
    mutable std::vector<GVTreeNode*> mRows;
    // Made from mRows when first asked for after a change.
    mutable GVPointerIndex<GVTreeNode> mRowOf;
    mutable bool mRowsDirty = true;
    mutable bool mRowOfDirty = true;
    mutable int mRowTableBuilds = 0;
    bool m_mBlockOutlineSelectionNotification = false;
    bool mSyncingExpansion = false;
    // The sprites flagged ahead of the selection change under way.
    struct FlaggedAhead {
        const std::vector<GVSprite*>* list = nullptr;
        const GVPointerSet<GVSprite>* set = nullptr;
    };
    FlaggedAhead mFlaggedAhead;
    bool mBulkExpanding = false;
    bool mRemovedSelected = false;
    std::unordered_map<const GVSprite*, std::uint64_t> mLinkSerials;
    std::uint64_t mNextLinkSerial = 1;
    // Set while a command adds many items: one row refresh and the undo
    // registrations at its end.
    bool mBatchInsert = false;
    // The anchor of AddNewDataToSelection during a batch: the selection
    // does not change while a paste adds its items, and asking the outline
    // for it after each insertion would rebuild the row table every time.
    GVTreeNode* mBatchAnchor = nullptr;
    bool mBatchAnchorKnown = false;
    // Where the batch anchor was last found among its siblings: checked
    // before use, so a paste of many items does not search for it each time.
    mutable int mBatchAnchorIndex = -1;
    // The last sprite archive pasted, as read: the same clipboard pasted
    // again (one copy pasted several times, a sprite file dropped twice)
    // is not decoded again.
    QByteArray mLastPastedData;
    std::shared_ptr<const GVSpriteArchive> mLastPastedArchive;
    ANSoundDropSink* mSoundDropSink = nullptr;
    QWidget* mOutlineBottomSpacer = nullptr;
    std::int64_t m_mEndSpritesViewWidth = 900;
    int mReloadCount = 0;
    int mLastRefreshedFromRow = -1;
    int mScoreDisplayRequests = 0;
    void buildLoadFileWindow();
    QDialog* m_loadFileWindow = nullptr;
    QLabel* m_loadFileField = nullptr;
    QProgressBar* m_loadFileProgressBar = nullptr;
    QPointer<QAction> m_menuItemCreateKeyFrame;
    std::vector<GVTreeNode*> m_mDraggedNodes;
    Qt::KeyboardModifiers mDropModifiers = Qt::NoModifier;
    float m_mWasAnisotropy = -1.0f;
    // The textures SetAnisotropy raised (2D, rectangle).
    unsigned mAnisotropyTexture2D = 0;
    unsigned mAnisotropyTextureRectangle = 0;
    bool m_mWasAnimateMediaOn = true;
    float m_mWasMasterVolume = 255.0f;
    // Dialogs, built on first use.
    std::unique_ptr<QDialog> m_duplicateMWindow;
    QTabWidget* m_duplicateMTabView = nullptr;
    QLineEdit* m_duplicateMTotSpritesField = nullptr;
    QLineEdit* m_duplicateMDelaySpriteStartField = nullptr;
    QLineEdit* m_duplicateMDelaySpriteDurationField = nullptr;
    std::vector<QLineEdit*> mDuplicateMFields[2];
    std::unique_ptr<QDialog> m_goToFrameWindow;
    QLineEdit* m_goToFrameField = nullptr;
    std::unique_ptr<QDialog> m_pasteValuesWindow;
    QCheckBox* m_pasteValuesStartCheck = nullptr;
    QCheckBox* m_pasteValuesDurationCheck = nullptr;
    QCheckBox* m_pasteValuesResampleCheck = nullptr;
    QPushButton* m_pasteValuesOk = nullptr;
    QPushButton* m_pasteValuesCancel = nullptr;
    std::vector<QCheckBox*> mPasteValuesBoxes;
    std::unique_ptr<QDialog> m_mediaOptionsWindow;
    QLineEdit* m_mediaStartAtField = nullptr;
    QCheckBox* m_mediaAutoRepeatCheckBox = nullptr;
    QCheckBox* m_mediaDontRestartCheckBox = nullptr;
    QLineEdit* m_mediaPath = nullptr;
    QButtonGroup* m_mediaPathRadio = nullptr;
    QLineEdit* m_mediaHRPath = nullptr;
    QButtonGroup* m_mediaHRPathRadio = nullptr;
    QPushButton* m_mediaOptionsOk = nullptr;
    QPushButton* m_mediaOptionsCancel = nullptr;
    GVGLObject* mMediaSoundInEditing = nullptr;
    GVGLTexture* mMediaMovieInEditing = nullptr;
    int mMediaFaceInEditing = -1;
    int m_mTotSpritesInFile = 0;
    int m_mCurrentSpriteIndexLoading = 0;
};
