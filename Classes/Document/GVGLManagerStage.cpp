// The document controller's stage services: the stage keys, the stage
// icon textures and the making of stage views.
#include "Classes/Document/GVGLManager.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANStageKey.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/InputCodes.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"


namespace {

// One factory is shared by all managers. It is built on first use, so a setter running during
// static initialisation still finds it constructed, and it stays empty until set, which is why
// both users test it first.
GVGLManager::StageViewFactory& viewFactory()
{
    static GVGLManager::StageViewFactory factory;
    return factory;
}

// The range test relies on the arrow codes running without a gap from left to up.
bool isArrow(int code)
{
    return code >= platform::input::kKeyLeftArrow && code <= platform::input::kKeyUpArrow;
}

// Calling an empty std::function throws, so an action that was not linked is skipped.
void call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

// ---- views --------------------------------------------------------------------------

void GVGLManager::setStageViewFactory(StageViewFactory factory)
{
    viewFactory() = std::move(factory);
}

void GVGLManager::setMView(ANStageView* view)
{
    if (m_mView == view)
        return;
    // The old view has to leave the list before the pointer to it is overwritten.
    if (m_mView)
        RemoveGLViewFromList(m_mView);
    m_mView = view;
    m_mGLViews[0] = view;
    if (view) {
        // The list may be empty once the old view is removed, and front() on an empty vector is
        // undefined, hence the test.
        AddGLViewToListIfNotPresent(view, m_mGLViewsArray.empty() ? nullptr : m_mGLViewsArray.front());
        m_mWorkingGLView = view;
        m_mDrawingGLView = view;
    } else {
        // Without a main view, neither pointer may go on naming the old one.
        m_mWorkingGLView = m_mDrawingGLView = nullptr;
    }
    // The clock draws only once it knows the main view.
    if (m_mAnimationObj) {
        // The links are copied, changed in one place and set again, so the clock's other links
        // survive.
        ANAnimation::Links links = m_mAnimationObj->links();
        links.mView = view;
        m_mAnimationObj->setLinks(std::move(links));
    }
}

// An extra view joins the list but does not become the main, working or drawing view. The result
// is null when no factory is set or the factory makes nothing.
ANStageView* GVGLManager::NewExtraGLViewIn(QWidget* parent)
{
    if (!viewFactory())
        return nullptr;
    ANStageView* view = viewFactory()(this, true, parent);
    if (view)
        AddGLViewToListIfNotPresent(view, nullptr);
    return view;
}

void GVGLManager::InitGLView()
{
    if (!viewFactory())
        return;
    // If the factory returns null, the present main view is left as it was.
    if (ANStageView* view = viewFactory()(this, false, nullptr))
        setMView(view);
}

// ---- stage keys ---------------------------------------------------------------------

void GVGLManager::keyDown(const ANStageKey& key)
{
    namespace in = platform::input;
    const int code = key.keyCode;
    // Held arrows must pass so that a nudge or a time move keeps running. Other repeats stop here,
    // so holding 'g' toggles the grid once.
    if (key.isARepeat && !isArrow(code))
        return;
    const bool playing = m_mAnimationObj && m_mAnimationObj->mAnimationOn();
    StageKeyLinks& k = mStageKeyLinks;
    const char plain = key.charactersIgnoringModifiers;
    if (m_mAllowInteractivity && playing) {
        if (code == in::kKeySpace && k.spritesViewKeyDown)
            k.spritesViewKeyDown(key);
        // Interactive play-back hands every key to the action objects.
        m_mCharCurrentlyPressed = static_cast<signed char>(plain);
        return;
    }
    const bool player = platform::isPlayer();
    // Command combinations in the editor leave before the letter switch, so Command with 's' does
    // not change the camera view.
    if (!player && (key.modifierFlags & in::CommandKeyMask))
        return;

    bool handled = false;
    if (!player) {
        // A matched letter counts as handled even when its link is empty, which keeps it out of
        // the key code switch below. Only the default case clears the flag.
        handled = true;
        switch (plain) {
        case 'f': if (k.cameraSetView) k.cameraSetView(0); break;
        case 'k': if (k.cameraSetView) k.cameraSetView(1); break;
        case 'l': if (k.cameraSetView) k.cameraSetView(2); break;
        case 'r': if (k.cameraSetView) k.cameraSetView(3); break;
        case 't': if (k.cameraSetView) k.cameraSetView(4); break;
        case 'b': if (k.cameraSetView) k.cameraSetView(5); break;
        case 'w': if (k.cameraSetView) k.cameraSetView(6); break;
        case 'd': if (k.cameraSetView) k.cameraSetView(7); break;
        case 's': if (k.cameraSetView) k.cameraSetView(8); break;
        case 'o': call(k.cameraToggleOrthogonal); break;
        case 'a': if (k.setSelector) k.setSelector(0); break;
        case 'p': if (k.setSelector) k.setSelector(3); break;
        case 'i': if (k.setSelector) k.setSelector(4); break;
        case 'j': if (k.setSelector) k.setSelector(5); break;
        case 'g': call(k.toggleGrid); break;
        case '.': call(k.choosePolygonMode); break;
        case '/': call(k.choose4Views); break;
        case ',': call(k.chooseShowSelectedSpriteOnly); break;
        case '\'': call(k.chooseShowCameraIcon); break;
        default: handled = false; break;
        }
    }
    if (!handled) {
        // A missing link counts as windowed.
        const bool fullScreen = k.workingViewIsFullScreen && k.workingViewIsFullScreen();
        switch (code) {
        case in::kKeyTab:
        case in::kKeyDelete:
        case in::kKeyEnter:
        case in::kKeyHome:
        case in::kKeyEnd:
            if (!player && k.spritesViewKeyDown)
                k.spritesViewKeyDown(key);
            break;
        case in::kKeySpace:
            // Space with Control or Option is only recorded as the pressed character. It returns
            // early, so the sprites view does not get it.
            if (key.modifierFlags & (in::ControlKeyMask | in::AlternateKeyMask)) {
                m_mCharCurrentlyPressed = ' ';
                return;
            }
            if (k.spritesViewKeyDown)
                k.spritesViewKeyDown(key);
            break;
        case in::kKeyEscape:
            // Leaving full screen comes first, in player and editor alike. Only when windowed does
            // Escape enter full screen in the player or clear the selection in the editor.
            if (fullScreen)
                call(k.goWindowedScreen);
            else if (player)
                call(k.goFullScreen);
            else
                call(k.deselectAllSprites);
            break;
        case in::kKeyLeftArrow:
        case in::kKeyRightArrow:
        case in::kKeyDownArrow:
        case in::kKeyUpArrow:
            // In the player the left and right arrows move the play-back time, and up and down do
            // nothing.
            if (player) {
                if ((code == in::kKeyLeftArrow || code == in::kKeyRightArrow) && k.movePlayBackTime)
                    k.movePlayBackTime(key);
                break;
            }
            if (playing)
                break;
            if (k.hasCurrentSprite && k.hasCurrentSprite()) {
                // The nudge reads its modifiers and repeat flag through this pointer. It refers to
                // the caller's key, so it is set just for the call and cleared straight after;
                // kept longer, it could dangle.
                mNudgeKey = &key;
                if (k.moveSelectedObjectsToOnePixel)
                    k.moveSelectedObjectsToOnePixel(code);
                else
                    MoveSelectedObjectsToOnePixel(code);
                mNudgeKey = nullptr;
            } else if ((code == in::kKeyLeftArrow || code == in::kKeyRightArrow) && k.movePlayBackTime) {
                k.movePlayBackTime(key);
            }
            break;
        default:
            break;
        }
    }
    m_mCharCurrentlyPressed = static_cast<signed char>(key.characters);
}

// Releasing a key resets the pressed character to -1. While the animation runs, the released
// character is also kept for scripts, with space stored as 0: releasing 'x' stores 'x'.
void GVGLManager::keyUp(const ANStageKey& key)
{
    m_mCharCurrentlyPressed = -1;
    if (!m_mAnimationObj || !m_mAnimationObj->mAnimationOn())
        return;
    m_mCharForScript = key.characters == ' ' ? 0 : key.characters;
}

// ---- stage icons --------------------------------------------------------------------

namespace {

void loadIcons(std::vector<std::unique_ptr<GVGLTexImage>>& into, std::initializer_list<const char*> names,
               ANDocumentHost* mainObj)
{
    // A filled first slot marks the set as loaded, so repeated calls are cheap. If the first icon
    // is null, the whole set is built again.
    if (!into.empty() && into.front())
        return;
    // The player shows no editing icons.
    if (platform::isPlayer())
        return;
    // Emptying first keeps a second attempt from appending behind the earlier entries and shifting
    // the indices.
    into.clear();
    for (const char* name : names) {
        const QString path = platform::resourcesPath() + QLatin1Char('/') + QString::fromLatin1(name);
        // Each result is pushed as it comes, so an icon's index equals its name's place in the
        // list.
        into.push_back(GVGLTexImage::CreateTextureRectWithImagePath(path, mainObj));
    }
}

// An index outside the list gives null: with four light icons, 3 is valid while 4 and -1 are not.
// The pointer is borrowed, as the list keeps ownership.
GVGLTexImage* iconAt(const std::vector<std::unique_ptr<GVGLTexImage>>& icons, int index)
{
    return index >= 0 && index < static_cast<int>(icons.size()) ? icons[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace

// The order matches the numbers keyDown passes to cameraSetView: 'f' sends 0 for the front icon
// and 'w' sends 6 for the work icon. Reordering one means reordering the other.
void GVGLManager::LoadStageViewsIcons()
{
    loadIcons(m_mStageViewIcons,
              {"icn_StageViewFrontOn.png", "icn_StageViewBackOn.png", "icn_StageViewLeftOn.png",
               "icn_StageViewRightOn.png", "icn_StageViewTopOn.png", "icn_StageViewBottomOn.png",
               "icn_StageViewWorkOn.png", "icn_StageViewDefaultOn.png", "icn_StageViewSpriteOn.png"},
              m_mMainObj);
}

void GVGLManager::LoadCameraStageIcons()
{
    loadIcons(m_mCameraStageIconObj,
              {"icn_CameraStage_Eye.png", "icn_CameraStage_Target.png", "icnKeyFrameInspectorOn.png",
               "icn_draw_on_3d.png", "icn_spot_white.png"},
              m_mMainObj);
}

// The key frame icon sits at index 3 here but at index 2 in the camera set, so indices are not
// interchangeable between the sets.
void GVGLManager::LoadLightStageIcons()
{
    loadIcons(m_mLightStageIconObj,
              {"icn_light_sun.png", "icn_light_bulb_big.png", "icn_light_spot.png", "icnKeyFrameInspectorOn.png"},
              m_mMainObj);
}

// These return null until the matching load has run, and in the player, where the lists stay
// empty.
GVGLTexImage* GVGLManager::mStageViewIcon(int index) const { return iconAt(m_mStageViewIcons, index); }
GVGLTexImage* GVGLManager::mCameraStageIcon(int index) const { return iconAt(m_mCameraStageIconObj, index); }
GVGLTexImage* GVGLManager::mLightStageIcon(int index) const { return iconAt(m_mLightStageIconObj, index); }
