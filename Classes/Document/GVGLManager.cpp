/*
 * Sets up and takes down the controller of one document, and keeps its stage size, window states
 * and playing clock. The constructor reads the preferences first, then prepares the view, the
 * clock and the OpenGL resources; the destructor lets go of the selection and the sprite tree
 * before the media they may use. Timeline, inspector, undo and preferences are reached through the
 * host object m_mMainObj, which may be null, so the accessors return null and their callers skip
 * the step. Stage size changes go out as notifications and as calls to the host, and requests for
 * new objects are passed to the object factory.
 */
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Platform/NotificationCenter.h"

#include "Classes/Document/ANObjectFactorySink.h"
#include "Classes/Document/GVLightUnits.h"
#include "Classes/Document/GVSprite.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANTexturesOptionsSink.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Objects/GVCastClasses.h"

// When false, CloseWindowsBeforeClosingFile and ReopenWindowsAfterOpeningFile both do nothing, and
// the recorded window states stay as they were.
bool gManageDocumentWindows = true;
int gCurrentObjectVersion = GVGLManager::kFileVersion;
int gDefaultSpriteDuration = 800;
float gMultiSelectionColor[4] = {0.0f, 1.0f, 0.2f, 1.0f};
float gFolderSelectionColor[4] = {0.0f, 0.2f, 1.0f, 1.0f};

GVGLManager::GVGLManager(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
    // Documents can only create casts of registered classes: the object
    // kinds here; the path kinds and the stage's camera and light are
    // registered by their own folders (at launch, and by each stage view).
    RegisterObjectCastClasses();
    // Settings the preferences carry for every new document.
    if (const platform::Dict* prefs = Preferences()) {
        const platform::Value& stage = platform::dictGet(*prefs, ANKeys::gCurrDocStageSize);
        if (stage.isString()) {
            const QSizeF size = AnimoraAdditions::SizeFromString(stage.toString());
            // Both sides must be above zero and at most kMaxStageSide; otherwise the whole size is
            // ignored and the member keeps its initial value.
            if (size.width() > 0.0 && size.height() > 0.0 && size.width() <= kMaxStageSide
                && size.height() <= kMaxStageSide)
                m_mDocStageSize = size;
        }
        // Unlike the size, these two flags are assigned whenever there are preferences, without a
        // check on the type of the value.
        m_mShowCameraIcon = platform::dictGet(*prefs, QStringLiteral("gShowCameraIcon")).boolValue();
        m_mStageTVOn = platform::dictGet(*prefs, QStringLiteral("mStageTVOn")).boolValue();
    }
    // Selected objects are outlined in the user's colour, orange without one.
    const platform::Value* selection =
        Preferences() ? &platform::dictGet(*Preferences(), QStringLiteral("genSelectionColorStr")) : nullptr;
    if (selection && selection->isString()) {
        AnimoraAdditions::SetFloat4(selection->toString(), gSelectionColor);
    } else {
        const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        std::copy(orange, orange + 4, gSelectionColor);
    }
    // Copied only after the preferences were read, so both sizes start out equal.
    m_mAnwStageSize = m_mDocStageSize;
    if (m_mMainObj)
        m_mMainObj->setMSelector(0);
    // The pen and zoom cursors belong to the stage view, which sets them.

    InitGLView();
    // MakeClock hands over m_mView as it stands at that moment, so it has to run after InitGLView.
    MakeClock();
    InitOpenGLResources();
}

void GVGLManager::LetGoOfWindows()
{
    if (mLetGoOfWindows)
        return;
    // Set before the work, and even without a timeline, so the steps run once. The destructor
    // calls this method again after any earlier call.
    mLetGoOfWindows = true;
    if (ANTimelineSink* sprites = mSpritesObj()) {
        // The selection is cleared first, while the sprites it refers to still exist.
        sprites->SelectSprite(nullptr, false);
        // A tree whose casts hold this document's textures goes before the
        // registry that owns them (a document dropped without a close).
        if (TreeUsesThisDocument(sprites))
            sprites->ReleaseRootNode();
    }
}

// The order matters: rendering stops first, then the selection and the tree go, then the
// background and the media registry, then the view pointers and OpenGL resources. The clock and
// the host's link to this controller come last.
GVGLManager::~GVGLManager()
{
    GVLightUnits::Forget(this);
    if (m_mAnimationObj)
        m_mAnimationObj->ReleaseRender();
    LetGoOfWindows();
    // The background belongs to the host and may by now serve another document, so it is emptied
    // only if it still points to this one.
    if (ANBackground* background = m_mMainObj ? m_mMainObj->oBackgroundObj() : nullptr;
        background && background->mDocObj() == this)
        background->EmptyBackground();
    EmptyMediaRegistry();
    m_mGLViewsArray.clear();
    // The slots are only set to null, here and in the next line; this destructor deletes no stage
    // view through them.
    for (ANStageView*& slot : m_mGLViews)
        slot = nullptr;
    m_mView = m_mDrawingGLView = m_mWorkingGLView = nullptr;
    ReleaseOpenGLResources();
    // The clock holds pointers to members and callbacks that capture this, so it is destroyed
    // while those members still exist.
    m_mAnimationObj.reset();
    if (m_mMainObj)
        m_mMainObj->ForgetDocumentController(this);
}

bool GVGLManager::TreeUsesThisDocument(const ANTimelineSink* sprites) const
{
    // One sprite whose cast belongs to this document is enough. The timeline is reached through
    // the host and its tree may already be another document's, which must not be released from
    // here.
    for (const GVSprite* sprite : sprites->SpritesDescendentOfItem(sprites->mRootNode()))
        if (sprite && sprite->mCastOfSprite() && sprite->mCastOfSprite()->mDocObj() == this)
            return true;
    return false;
}

void GVGLManager::MakeClock()
{
    ANAnimation::Links links;
    // The clock gets addresses, not copies, so a later change to the end time, full screen or loop
    // setting reaches it without another call.
    links.mEndTimePtr = &m_mEndTime;
    links.mFullScreenPtr = &m_mFullScreen;
    links.mPlayInLoopPtr = &m_mPlayInLoop;
    links.allowInteractivity = [this] { return m_mAllowInteractivity; };
    // Drops the pending key, the mouse state and the clicked sprite together, so that no input
    // from before carries over.
    links.clearInteractionState = [this] {
        m_mCharForScript = 0;
        m_mUserPressedMouse = false;
        m_mInteractivitySpriteClicked = nullptr;
    };
    links.playedToTheEnd = [this] {
        if (m_mMainObj)
            m_mMainObj->ShowPlayedToTheEnd();
    };
    links.hasDocument = [this] {
        const ANTimelineSink* sprites = mSpritesObj();
        // With no timeline at all the answer is true; with one, it depends on whether the tree has
        // a root node.
        return !sprites || sprites->mRootNode();
    };
    // The clock draws only once there is a main view; until the stage view
    // exists it advances nothing.
    links.mView = m_mView;
    links.drawViews = [this] { DrawAllGLViews(); };
    m_mAnimationObj = std::make_unique<ANAnimation>(this, std::move(links));
    // Connects only a timeline that the host already has when the clock is made.
    if (ANTimelineSink* sprites = mSpritesObj())
        m_mAnimationObj->ConnectTimeline(sprites);
}

// ---- neighbours ---------------------------------------------------------------

ANTimelineSink* GVGLManager::mSpritesObj() const
{
    return m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
}

ANUndo* GVGLManager::mANUndoObj() const
{
    return m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
}

ANUtilities* GVGLManager::mANUtilObj() const
{
    return m_mMainObj ? m_mMainObj->mANUtilObj() : nullptr;
}

ANInspectorSink* GVGLManager::mInspectorObj() const
{
    return m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr;
}

const platform::Dict* GVGLManager::Preferences() const
{
    // Returns a pointer into the preferences object, not a copy, so it must not be kept beyond
    // that object's life.
    if (m_mMainObj && m_mMainObj->oPrefObj())
        return &m_mMainObj->oPrefObj()->mPrefDict();
    return nullptr;
}

void GVGLManager::SystemBeep() const
{
    if (m_mMainObj)
        m_mMainObj->SystemBeep();
}

void GVGLManager::deselectAll()
{
    if (ANTimelineSink* sprites = mSpritesObj())
        sprites->SelectSprite(nullptr, false);
}

// ---- stage settings ------------------------------------------------------------

void GVGLManager::SetStageWindowSize(const QSizeF& size)
{
    // A size with a side of zero or less is dropped without a notification, and the old size
    // stays.
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return;
    // Compared before the assignment. Setting 640 by 480 twice on a stage of another size posts
    // one notification, but the host is asked to follow both times.
    const bool changed = m_mDocStageSize != size;
    m_mDocStageSize = size;
    if (changed)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            ANNotificationNames::ResizeCameraWithStageSize, this,
            platform::Dict{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    // A stage window not made yet takes the size when it is.
    if (m_mMainObj)
        m_mMainObj->FollowStageSize();
}

void GVGLManager::SetRenderViewSize(const QSizeF& size)
{
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return;
    // Differs from SetStageWindowSize in three ways: the notification goes out even for an
    // unchanged size, it comes after the host has followed, and in the four-view layout the host
    // is not asked to follow.
    m_mDocStageSize = size;
    if (m_mMainObj && !gFourViewsLayout)
        m_mMainObj->FollowStageSize();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ANNotificationNames::ResizeCameraWithStageSize, this,
        platform::Dict{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
}

void GVGLManager::SetAnwVariablesWithDict(const platform::Dict* dict)
{
    // Null puts all six settings back to their defaults, with the size taken from the current
    // document stage. A dictionary only overrides: what it lacks keeps its present value.
    if (!dict) {
        m_mAnwStageSize = m_mDocStageSize;
        m_mAnwStageProportional = true;
        m_mAnwAutoPlay = false;
        m_mAnwCanStop = true;
        m_mAnwShowControls = false;
        m_mAnwCanMoveCamera = false;
        return;
    }
    const platform::Value& size = platform::dictGet(*dict, QStringLiteral("mAnwStageSize"));
    if (size.isString()) {
        const QSizeF s = AnimoraAdditions::SizeFromString(size.toString());
        // Zero is accepted here, unlike in the constructor: 0 by 0 replaces the size, while a
        // negative side or one above kMaxStageSide leaves it alone.
        if (s.width() >= 0.0 && s.height() >= 0.0 && s.width() <= kMaxStageSide && s.height() <= kMaxStageSide)
            m_mAnwStageSize = s;
    }
    const auto flag = [dict](const char* key, bool& into) {
        const platform::Value& v = platform::dictGet(*dict, QString::fromLatin1(key));
        // A value that is not a number leaves the flag untouched, so text such as "yes" has no
        // effect.
        if (v.isNumber())
            into = v.boolValue();
    };
    flag("mAnwStageProportional", m_mAnwStageProportional);
    flag("mAnwAutoPlay", m_mAnwAutoPlay);
    flag("mAnwCanStop", m_mAnwCanStop);
    flag("mAnwShowControls", m_mAnwShowControls);
    flag("mAnwCanMoveCamera", m_mAnwCanMoveCamera);
}

// ---- windows around a document change ---------------------------------------------

void GVGLManager::SetDefaultWindowsOpenStatus(const platform::Dict& prefs)
{
    auto read = [&prefs](const char* key, bool& flag) {
        const platform::Value& v = platform::dictGet(prefs, QString::fromLatin1(key));
        // Looser than the flags of SetAnwVariablesWithDict: any value that is not null is
        // converted, not just numbers.
        if (!v.isNull())
            flag = v.boolValue();
    };
    read("spritesWindowOpen", m_mSpritesWindowWasOpen);
    read("inspectorWindowOpen", m_mInspectorWindowWasOpen);
    // The textures options window has no key here; its state is recorded only by
    // CloseWindowsBeforeClosingFile.
    read("beziersWindowOpen", m_mBeziersWindowWasOpen);
}

void GVGLManager::CloseWindowsBeforeClosingFile()
{
    if (!gManageDocumentWindows || !m_mMainObj)
        return;
    // The working view goes back to the main view before the stage window is hidden.
    m_mWorkingGLView = m_mView;
    m_mMainObj->HideStageWindow();
    // The player stops after the stage window; the flags for the editing windows are neither read
    // nor changed.
    if (platform::isPlayer())
        return;
    ANTimelineSink* timeline = m_mMainObj->oSpritesObj();
    ANInspectorSink* inspector = m_mMainObj->mInspectorObj();
    ANCurveEditorSink* beziers = m_mMainObj->mBeziersObj();
    // The visibility of all four windows is recorded before the first one is closed, so closing
    // one cannot alter what is noted for another. A window object that is absent leaves its flag
    // as it was.
    if (timeline)
        m_mSpritesWindowWasOpen = timeline->isWindowVisible();
    if (inspector)
        m_mInspectorWindowWasOpen = inspector->isWindowVisible();
    if (beziers)
        m_mBeziersWindowWasOpen = beziers->isWindowVisible();
    ANTexturesOptionsSink* options = m_mMainObj->mTexturesOptionsObj();
    if (options)
        m_mTexturesOptionsWindowWasOpen = options->isWindowVisible();
    if (timeline)
        timeline->CloseSpritesWindow();
    if (inspector)
        inspector->CloseInspectorWindow();
    if (beziers)
        beziers->CloseBeziersWindow();
    if (options)
        options->CloseTexturesOptionsWindow();
}

void GVGLManager::ReopenWindowsAfterOpeningFile()
{
    if (!gManageDocumentWindows || !m_mMainObj)
        return;
    // The player's launch shows the stage window itself.
    if (platform::isPlayer()) {
        m_mMainObj->RedisplayStageWindows();
        return;
    }
    // Each window needs both its recorded flag and an existing object. The flags are not cleared,
    // so a second call opens the same windows again.
    if (m_mBeziersWindowWasOpen && m_mMainObj->mBeziersObj())
        m_mMainObj->mBeziersObj()->OpenBezierWindow(nullptr);
    if (m_mSpritesWindowWasOpen && m_mMainObj->oSpritesObj())
        m_mMainObj->oSpritesObj()->OpenSpritesWindow(nullptr);
    if (m_mInspectorWindowWasOpen && m_mMainObj->mInspectorObj())
        m_mMainObj->mInspectorObj()->OpenInspectorWindow(nullptr);
    if (m_mTexturesOptionsWindowWasOpen && m_mMainObj->mTexturesOptionsObj())
        m_mMainObj->mTexturesOptionsObj()->OpenTexturesOptionsWindow(nullptr);
    // The stage window is shown after the others and then redrawn.
    m_mMainObj->ShowStageWindow();
    m_mMainObj->RedisplayStageWindows();
}

// ---- object factory ----------------------------------------------------------------------

GVTreeNode* GVGLManager::NewGroup()
{
    // Like the other New methods below, this only forwards to the factory and adds nothing to the
    // tree itself. Without a factory the result is null, which callers have to expect.
    return m_mObjectFactory ? m_mObjectFactory->NewGroup() : nullptr;
}

GVTreeNode* GVGLManager::NewCamera()
{
    return m_mObjectFactory ? m_mObjectFactory->NewCamera() : nullptr;
}

GVTreeNode* GVGLManager::NewCube()
{
    return m_mObjectFactory ? m_mObjectFactory->NewCube() : nullptr;
}

GVTreeNode* GVGLManager::NewCylinder()
{
    return m_mObjectFactory ? m_mObjectFactory->NewCylinder() : nullptr;
}

GVTreeNode* GVGLManager::NewTube()
{
    return m_mObjectFactory ? m_mObjectFactory->NewTube() : nullptr;
}

GVTreeNode* GVGLManager::NewCake()
{
    return m_mObjectFactory ? m_mObjectFactory->NewCake() : nullptr;
}

GVTreeNode* GVGLManager::NewCone()
{
    return m_mObjectFactory ? m_mObjectFactory->NewCone() : nullptr;
}

GVTreeNode* GVGLManager::CreateNewTextWithData(const QByteArray& data, const QString& spriteName, const QRectF& andRect)
{
    // The data, name and rectangle are passed on unchecked, so null can mean that there is no
    // factory or be the factory's own answer.
    return m_mObjectFactory ? m_mObjectFactory->CreateNewTextWithData(data, spriteName, andRect) : nullptr;
}
