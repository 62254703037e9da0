// Stand-ins for what surrounds the document model, so its tests run
// without the shell and without widgets: a host that keeps the controllers
// it is handed (under the application controller's setter names) and
// records what the model asks of it, a timeline that owns a sprite tree and
// a selection, and recording inspector, curve editor, fixed lights and
// options window.
#pragma once

#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANFixedLightsSink.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/ANTexturesOptionsSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Platform/NotificationCenter.h"

#include <QSizeF>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace modeltest {

// Holds plain pointers to the controllers a test wires in and hands them back to the model, which
// reaches this object through ANDocumentHost::setShared. Most other requests just change a public
// counter, flag or list, which a test reads afterwards to see what the model asked for. The
// document path, the camera dictionaries and the tool are real state that the model can read back.
class TestDocumentHost : public ANDocumentHost {
public:
    // Like the application controller, the host of the process while it
    // lives.
    TestDocumentHost() { ANDocumentHost::setShared(this); }

    // None of these pointers is owned. Each reads null until its setter has been called, and
    // whoever sets one has to keep the object alive for as long as the model may ask for it.
    GVGLManager* mDocObj() const override { return mDoc; }
    void setMDocObj(GVGLManager* o) { mDoc = o; }
    ANUtilities* mANUtilObj() const override { return mANUtil; }
    void setMANUtilObj(ANUtilities* o) { mANUtil = o; }
    GVUtilities* mGVUtilObj() const override { return mGVUtil; }
    void setMGVUtilObj(GVUtilities* o) { mGVUtil = o; }
    GVPreferences* oPrefObj() const override { return mPrefs; }
    void setOPrefObj(GVPreferences* o) { mPrefs = o; }
    ANBackground* oBackgroundObj() const override { return mBackground; }
    void setOBackgroundObj(ANBackground* o) { mBackground = o; }
    ANUndo* mANUndoObj() const override { return mUndo; }
    void setMANUndoObj(ANUndo* o) { mUndo = o; }
    ANTimelineSink* oSpritesObj() const override { return mSprites; }
    void setOSpritesObj(ANTimelineSink* o) { mSprites = o; }
    ANInspectorSink* mInspectorObj() const override { return mInspector; }
    void setMInspectorObj(ANInspectorSink* o) { mInspector = o; }
    ANCurveEditorSink* mBeziersObj() const override { return mBeziers; }
    void setMBeziersObj(ANCurveEditorSink* o) { mBeziers = o; }
    ANTexturesOptionsSink* mTexturesOptionsObj() const override { return mTexturesOptions; }
    void setMTexturesOptionsObj(ANTexturesOptionsSink* o) { mTexturesOptions = o; }
    ANFixedLightsSink* mStaticLightsObj() const override { return mLights; }
    void setMStaticLightsObj(ANFixedLightsSink* o) { mLights = o; }

    // The document state the file commands keep.
    void SetDocumentState(const QString& path, bool open)
    {
        // Path and flag are stored independently, so a test can have a path with no open document,
        // or an open document with no path yet.
        mDocumentFile = path;
        mDocumentOpen = open;
    }
    QString DocumentFile() const override { return mDocumentFile; }
    QString DocumentFolder() const override
    {
        // "/a/b/film" gives "/a/b". "/film" has its only slash at 0, where left(0) would be empty,
        // so the root is returned explicitly. A bare "film" has no slash and gives an empty
        // string.
        const int slash = mDocumentFile.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : mDocumentFile.left(slash);
    }
    bool isDocumentOpen() const override { return mDocumentOpen; }

    // Stage views of the four slots (none unless a test sets them).
    ANStageView* views[4]{};
    // A slot outside 0 to 3 answers null, the same as a slot without a view, so callers need only
    // the one check.
    ANStageView* stageViewSlot(int slot) const override { return slot >= 0 && slot < 4 ? views[slot] : nullptr; }
    // As the application controller does: four dictionaries, the views'
    // own where there are views.
    platform::Array Collect4ViewsDicts() override
    {
        // Pads with empty dictionaries so the indexing below stays in range. A longer array handed
        // to Set4ViewsDicts is not cut down.
        while (m4ViewsDicts.size() < 4)
            m4ViewsDicts.push_back(platform::Dict());
        // With the four-view layout off only slot 0 is refreshed. Slots 1 to 3 then keep what was
        // last stored, so their cameras survive while a single view is in use.
        for (int i = 0; i < (gFourViewsLayout ? 4 : 1); ++i) {
            // A slot without a view keeps its stored dictionary, which lets a test without views
            // get back exactly what it set.
            if (views[i])
                m4ViewsDicts[size_t(i)] = views[i]->GetCamerasDict();
        }
        return m4ViewsDicts;
    }
    // Only the stored copy changes; the views are not given their cameras. For a slot that has a
    // view, the next Collect4ViewsDicts overwrites the entry with that view's own dictionary.
    void Set4ViewsDicts(const platform::Array& dicts) override { m4ViewsDicts = dicts; }
    // Reads the stored array without collecting first, so it can hold fewer than four entries and
    // may lag behind the views.
    const platform::Array& Get4ViewsDicts() const { return m4ViewsDicts; }
    void Choose4Views(QObject*) override { ++layoutSwitches; }
    void SetNextWorkingView(int step) override { workingViewSteps.push_back(step); }
    void SetInspectorStageSize() override { ++inspectorStageSizeUpdates; }
    void setMSelector(int tool) override { selector = tool; }
    // Not set yet (-1) reads as the arrow.
    int mSelector() const override { return selector < 0 ? 0 : selector; }
    bool mAnimateMediaOn() const override { return animateMedia; }
    void setMAnimateMediaOn(bool on) override { animateMedia = on; }

    void HideStageWindow() override { stageWindowVisible = false; }
    void ShowStageWindow() override { stageWindowVisible = true; }
    void RedisplayStageWindows() override { ++redisplays; }

    // A test sets modifierFlags to act as if keys were held down; nothing is read from the
    // keyboard.
    unsigned currentModifierFlags() const override { return modifierFlags; }
    void SystemBeep() override { ++beeps; }
    // Alerts are kept as title and message pairs, in order, instead of being shown, so no dialog
    // can block a test run.
    void AlertUser(const QString& title, const QString& message) override { alerts.push_back({title, message}); }
    // The text windows asked for: the object and the kind of window (10 the
    // 3D-text window, 19 the counter's editor).
    GVTreeNode* New3DText(GVGLObject* sender) override
    {
        // The request is recorded and null returned: no text node is created, so the caller sees
        // the outcome of a window that produced nothing.
        textWindows.push_back({sender, 10});
        return nullptr;
    }
    void Edit2DCounter(GVGLObject* sender) override { textWindows.push_back({sender, 19}); }

    platform::Array m4ViewsDicts;
    int layoutSwitches = 0;
    int inspectorStageSizeUpdates = 0;
    // The raw value stays -1 until a tool is set, so a test can tell "never set" from tool 0,
    // although mSelector() reports 0 for both.
    int selector = -1;
    bool animateMedia = true;
    std::vector<int> workingViewSteps;
    bool stageWindowVisible = true;
    int redisplays = 0;
    unsigned modifierFlags = 0;
    int beeps = 0;
    std::vector<std::pair<QString, QString>> alerts;
    std::vector<std::pair<GVGLObject*, int>> textWindows;

private:
    GVGLManager* mDoc = nullptr;
    ANUtilities* mANUtil = nullptr;
    GVUtilities* mGVUtil = nullptr;
    GVPreferences* mPrefs = nullptr;
    ANBackground* mBackground = nullptr;
    ANUndo* mUndo = nullptr;
    ANTimelineSink* mSprites = nullptr;
    ANInspectorSink* mInspector = nullptr;
    ANCurveEditorSink* mBeziers = nullptr;
    ANTexturesOptionsSink* mTexturesOptions = nullptr;
    ANFixedLightsSink* mLights = nullptr;
    QString mDocumentFile;
    bool mDocumentOpen = false;
};

// A timeline without a window: it owns the tree, builds it from its
// dictionary form with the host as main object, announces it, and keeps a
// selection. Window calls are counted.
class TestTimeline : public ANTimelineSink {
public:
    // The host is not owned. It is passed to each tree built here, so it has to outlive the
    // timeline's loads.
    explicit TestTimeline(ANDocumentHost* host) : mHost(host) {}
    // Goes through the setter so the sprites are deselected, and the global gSpritesSelectedSprite
    // cleared, while the tree still exists. Plain member destruction would leave that global
    // pointing at a freed sprite.
    ~TestTimeline() override { setMRootNode(nullptr); }

    GVTreeNode* mRootNode() const override { return mRoot.get(); }
    void setMRootNode(std::unique_ptr<GVTreeNode> root)
    {
        // Must come before the old tree is replaced, because deselecting calls into its sprites.
        // No notification is posted here; LoadSpritesDict and ReleaseRootNode do that themselves.
        deselectAll();
        mRoot = std::move(root);
    }
    bool LoadSpritesDict(const platform::Dict& dict) override
    {
        // Without a stated version the dictionary is taken to be in the current object format.
        return LoadSpritesDict(dict, GVTreeNode::kCurrentObjectVersion);
    }
    bool LoadSpritesDict(const platform::Dict& dict, int objectVersion) override
    {
        GVTreeNode::LoadOptions options;
        options.objectVersion = objectVersion;
        // Called as sprites are built; false asks the build to stop. With stopAfter 3 the first
        // two calls answer true and the third false. spritesLoaded is not reset between loads, so
        // a later load on the same timeline goes on counting from there.
        options.spriteLoaded = [this] {
            ++spritesLoaded;
            return !stopAfter || spritesLoaded < stopAfter;
        };
        // Built into a local first: if no tree comes back, the present tree and its selection stay
        // as they were and nothing is announced.
        std::unique_ptr<GVTreeNode> root = GVTreeNode::TreeFromDictionary(dict, mHost, options);
        if (!root)
            return false;
        // The tree is installed before the notification goes out, so an observer that asks for
        // mRootNode() gets the new one. After the move the local pointer is empty, hence
        // mRoot.get() below.
        setMRootNode(std::move(root));
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("LoadedNewDocument"),
                                                                           mRoot.get());
        return true;
    }
    std::optional<platform::Dict> GetSpritesDict() const override
    {
        // No tree answers nullopt, which a caller can tell apart from the dictionary of a tree
        // that is merely empty.
        if (!mRoot)
            return std::nullopt;
        return mRoot->GetDict();
    }
    void ReleaseRootNode() override
    {
        // The order matters: deselect while the sprites exist, announce null so observers can drop
        // their pointers, and only then free the tree. During the notification mRootNode() still
        // returns the old root.
        deselectAll();
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("LoadedNewDocument"),
                                                                           nullptr);
        mRoot.reset();
    }

    std::vector<GVSprite*> AllSelectedSpritesSortedBySelection() const override { return mSelected; }
    void SelectSprite(GVSprite* sprite, bool byExtendingSelection) override
    {
        // A null sprite means a click on nothing: it clears the selection, unless the selection is
        // being extended, when it changes nothing.
        if (!sprite) {
            if (!byExtendingSelection)
                deselectAll();
            return;
        }
        SelectSprites({sprite}, byExtendingSelection);
    }
    void SelectSprites(const std::vector<GVSprite*>& sprites, bool byExtendingSelection) override
    {
        // An empty list leaves the selection alone even when not extending. To clear it, call
        // SelectSprite with null and no extending.
        if (sprites.empty())
            return;
        if (!byExtendingSelection)
            deselectAll();
        for (GVSprite* s : sprites) {
            // Null entries and sprites outside this tree are skipped. If that happens to the whole
            // list and the selection is not being extended, the selection ends up empty.
            if (!s || !belongsToTree(s->mItem()))
                continue;
            // Extending {A, B} with {B, C} removes B, appends C and leaves {A, C}. Without
            // extending, a sprite listed twice is found here the second time and left selected
            // once.
            auto at = std::find(mSelected.begin(), mSelected.end(), s);
            if (at == mSelected.end()) {
                mSelected.push_back(s);
                s->SetSelected(true);
            } else if (byExtendingSelection) {
                // Like the timeline: extending toggles.
                s->SetSelected(false);
                mSelected.erase(at);
            }
        }
        // The current sprite is the one added last. When that one is toggled off, the role falls
        // to the one selected before it, or to null if none is left.
        gSpritesSelectedSprite = mSelected.empty() ? nullptr : mSelected.back();
    }

    void reloadData() override { ++reloads; }
    // There are no rows without a window, so every item reports -1, and the row and expansion
    // calls below do nothing.
    int rowForItem(const GVTreeNode*) const override { return -1; }
    void ExpandItem(GVTreeNode*) override {}
    void CollapseItem(GVTreeNode*) override {}
    void ExpandItems(GVTreeNode*) override {}
    void RefreshRowsFromRow(int) override {}
    void SetScoreViewHeightForRows() override {}
    void SetScoreViewNeedsDisplay() override { ++scoreRedraws; }

    void OpenSpritesWindow(QObject*) override { ++windowOpens; }
    void SetPlayInLoop(bool loop) override { playInLoop = loop; }
    void UpdateWithPlayAnimation() override { ++playUpdates; }
    void UpdateWithStopAnimation() override { ++stopUpdates; }
    void UpdateWhenPlayingAnimation(int frame, bool) override { lastPlayedFrame = frame; }
    void ShowLoadingFileWindow(const platform::Dict&) override { loadingWindowShown = true; }
    void CloseLoadingFileWindow() override { loadingWindowShown = false; }

    // Runs on across all loads of this timeline; a test that wants a count per load sets it back
    // to 0 itself.
    int spritesLoaded = 0;
    // Answer false to the build's progress report after this many sprites
    // (0: never), as a cancelled loading window does.
    int stopAfter = 0;
    int reloads = 0;
    int scoreRedraws = 0;
    int windowOpens = 0;
    bool playInLoop = false;
    int playUpdates = 0;
    int stopUpdates = 0;
    // Stays -1 until playback reports a frame, so frame 0 can be told from no playback at all.
    int lastPlayedFrame = -1;
    bool loadingWindowShown = false;

private:
    void deselectAll()
    {
        // mItem() is called on each entry, so a selected sprite must still exist here even if it
        // has left the tree. One that has left is dropped from the list without its selected flag
        // being touched.
        for (GVSprite* s : mSelected) {
            if (belongsToTree(s->mItem()))
                s->SetSelected(false);
        }
        mSelected.clear();
        gSpritesSelectedSprite = nullptr;
    }

    ANDocumentHost* mHost = nullptr;
    std::unique_ptr<GVTreeNode> mRoot;
    // Not owned: these point at sprites of the tree in mRoot, in the order they were selected, and
    // are cleared before that tree is replaced or released.
    std::vector<GVSprite*> mSelected;
};

// Keeps what the model shows in the inspector's fields.
class TestInspector : public ANInspectorSink {
public:
    void SetShowTVSafeArea(bool show) override { mShowTVSafeArea = show; }
    bool showTVSafeArea() const { return mShowTVSafeArea; }
    void SetStageTVAreaFields(const QSizeF& size) override { tvAreaFields = size; }
    void SetBackgroundImageField(const QString& path) override { backgroundImageField = path; }
    void SetStageBackgroundOutlets(ANBackground* background) override { backgroundShown = background; }
    void EnableOutlets() override { ++outletEnables; }
    void UpdateSpriteNameAfterRenameSprite() override { ++nameUpdates; }
    // Each call is appended rather than overwriting the last, so a test can check the order of
    // updates as well as the final value.
    void SetTimingField(int code, float to) override { timingFields.push_back({code, to}); }
    void ActiveParameterOutlets_UpdateToCurrentTime() override { ++parameterRefreshes; }
    void SetCurrentValueToParameterOutletWithTag(int tag) override { refreshedTags.push_back(tag); }
    void EnabledScriptOutlets(GVSprite* sprite) override { scriptOutletsFor = sprite; }
    void SetPositionsSpriteLinkOutlets(GVSprite* sprite) override { linkOutletsFor = sprite; }
    void SetCounterParameterSpriteLinkOutlets(GVSprite* sprite) override { counterLinks.push_back(sprite); }
    bool isWindowVisible() const override { return windowVisible; }
    void OpenInspectorWindow(QObject*) override { windowVisible = true; }
    void CloseInspectorWindow() override { windowVisible = false; }

    bool mShowTVSafeArea = false;
    QSizeF tvAreaFields;
    QString backgroundImageField;
    ANBackground* backgroundShown = nullptr;
    int outletEnables = 0;
    int nameUpdates = 0;
    std::vector<std::pair<int, float>> timingFields;
    int parameterRefreshes = 0;
    std::vector<int> refreshedTags;
    // The last sprite passed in. Null means either that no call came or that the model passed null
    // to empty the outlets.
    GVSprite* scriptOutletsFor = nullptr;
    GVSprite* linkOutletsFor = nullptr;
    // Every sprite shown in the counter's link field, in order.
    std::vector<GVSprite*> counterLinks;
    bool windowVisible = false;
};

// Keeps the selections the curve editor would show and counts redraws.
class TestCurveEditor : public ANCurveEditorSink {
public:
    void SetContentsWithSelectedSprite() override { ++contentReloads; }
    const std::vector<int>& mSelectedBezierPaths() const override { return selectedCurves; }
    platform::Array SelectedBezierPathsIndexesArray() const override
    {
        // An empty selection gives an empty array here, unlike the spots below, which answer
        // nullopt.
        platform::Array out;
        for (int c : selectedCurves)
            out.push_back(c);
        return out;
    }
    void SelectBezierPathFromIndexesArray(const platform::Array& indexes) override
    {
        // Replaces the selection instead of adding to it. Order is kept, so an array from
        // SelectedBezierPathsIndexesArray restores the same list.
        selectedCurves.clear();
        for (const platform::Value& v : indexes)
            selectedCurves.push_back(v.intValue());
    }
    std::optional<platform::Array> SelectedSpotsIndexesArray() const override
    {
        // No selected spots is reported as nullopt, not as an empty array, so callers have to
        // check before using the result.
        if (selectedSpots.empty())
            return std::nullopt;
        platform::Array out;
        // The "axis" and "elem" keys must match those read in SelectSpotsFromIndexesArray, or a
        // saved selection would not come back.
        for (const Spot& s : selectedSpots)
            out.push_back(platform::Dict{{QStringLiteral("axis"), platform::Value(s.axis)},
                                         {QStringLiteral("elem"), platform::Value(s.elem)}});
        return out;
    }
    void SelectSpotsFromIndexesArray(const platform::Array& indexes) override
    {
        // Cleared first, so an empty array deselects every spot.
        selectedSpots.clear();
        for (const platform::Value& v : indexes)
            selectedSpots.push_back({v[QStringLiteral("axis")].intValue(), v[QStringLiteral("elem")].intValue()});
    }
    const std::vector<Spot>& mSelectedSpots() const override { return selectedSpots; }
    void AdjustWidthAndOrigin() override { ++widthAdjustments; }
    void UpdateAllSpotPositions() override { ++spotUpdates; }
    void UpdateHandlesOfSpot(int key, int ofCurve) override { handleUpdates.push_back({key, ofCurve}); }
    void setWindowTitle(const QString& title) override { windowTitle = title; }
    bool isWindowVisible() const override { return windowVisible; }
    void OpenBezierWindow(QObject*) override { windowVisible = true; }
    void CloseBeziersWindow() override { windowVisible = false; }

    std::vector<int> selectedCurves;
    std::vector<Spot> selectedSpots;
    int contentReloads = 0;
    int widthAdjustments = 0;
    int spotUpdates = 0;
    std::vector<std::pair<int, int>> handleUpdates;
    QString windowTitle;
    bool windowVisible = false;
};

// Keeps the document's fixed lights and ambient colour as given.
class TestFixedLights : public ANFixedLightsSink {
public:
    platform::Array GetStaticLights() const override { return lights; }
    bool SetStaticLightsFromDocumentFile(const platform::Array& l) override
    {
        // Taken as given, without checking the entries, and always reported as accepted.
        lights = l;
        return true;
    }
    // The controller keeps the table until it has light records to make
    // defaults from; the call is counted.
    void SetDefaultLights() override { ++defaultsApplied; }
    // Only the lights go; the ambient colour keeps its value until it is set or reset separately.
    void ReleaseAllStaticLights() override { lights.clear(); }
    QString GetColorGlobalAmbient() const override { return ambient; }
    void SetColorGlobalAmbient(const QString& color) override { ambient = color; }
    void SetDefaultColorGlobalAmbient() override { ambient = DefaultColorGlobalAmbient(); }

    platform::Array lights;
    // Starts at the same default that SetDefaultColorGlobalAmbient restores, so a fresh object and
    // a reset one read alike.
    QString ambient = DefaultColorGlobalAmbient();
    int defaultsApplied = 0;
};

// Tracks only whether the options window would be open. It starts closed, and opening it twice is
// the same as opening it once.
class TestTexturesOptions : public ANTexturesOptionsSink {
public:
    bool isWindowVisible() const override { return windowVisible; }
    void OpenTexturesOptionsWindow(QObject*) override { windowVisible = true; }
    void CloseTexturesOptionsWindow() override { windowVisible = false; }
    bool windowVisible = false;
};

// A stage view without GL: a view state and an origin in its window.
class TestStageView : public ANStageView {
public:
    // Returns the dictionary last set. Once the view is placed in a host slot, Collect4ViewsDicts
    // reads the slot's cameras from here.
    platform::Dict GetCamerasDict() const override { return cameras; }
    void SetCamerasDict(const platform::Dict& dict) override { cameras = dict; }
    // A plain shift, with no scaling or flipping: window point (30, 20) with origin (10, 5)
    // becomes (20, 15). With the default origin the point comes back unchanged.
    QPointF MapFromWindow(const QPointF& windowPoint) const override { return windowPoint - origin; }
    platform::Dict cameras;
    QPointF origin;
};

} // namespace modeltest
