// The inspector's camera, light, position-link and counter choosers: the
// sprite menus of the link buttons, the link displays, and the action
// methods of the camera and counter pages. Every chooser brackets its
// change with the undo registrar and records no step when nothing changed.
#include "Classes/Inspector/GVInspector.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/InspectorPictures.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGL2DCounter.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "Classes/Timeline/GVCameraLinkField.h"
#include "Classes/Timeline/GVCounterLinkField.h"
#include "Classes/Timeline/GVLightLinkField.h"
#include "Classes/Timeline/GVPositionsLinkField.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The three kinds are compared with mCurrentSpriteKind, the kind of the current sprite. A method
// meant for one kind returns at once when the current sprite is of another, so a mixed selection
// is handled from the point of view of its current sprite.
constexpr int kCameraKind = 18;
constexpr int kCounterKind = 19;
constexpr int kLightKind = 21;
// One number with three uses: the key of the counter's row in mLinkOutlets, the tag its button and
// menu carry, and a source code that SetCounterParameterSpriteLinkOutlets compares with the
// counter's stored source. Changing it for one use changes the others.
constexpr int kCounterLinkTag = 64;
// The script's sprite to go to (the script code).
constexpr int kScriptLinkTag = 200;
const QString kNoLinkIcon = QStringLiteral("icn_link_sprite_menu");
// Stands before the name in a link field, so the text of a linked field is not the bare sprite
// name. Code that compares or reads back that text has to allow for the five spaces.
const QString kLinkedNameIndent = QStringLiteral("     ");

QIcon chooserCastIcon(GVSprite* sprite)
{
    if (!sprite)
        return QIcon();
    return QIcon(QPixmap::fromImage(GVSprites::IconForSpriteKind(sprite->mSpriteKind())));
}

// Picks the undo step's title from the number of sprites changed: 1 gives the singular text, 3 the
// plural one, and 0 an empty string, which is how RunChooser tells the registrar that nothing
// changed.
QString chooserName(int count, const char* one, const char* several)
{
    if (count < 1)
        return QString();
    return platform::localized(count == 1 ? one : several);
}

// Gives null for a null sprite, for a sprite without a cast and for a cast of another class. The
// change callbacks use that to skip the sprites of a multiple selection that are not cameras.
GVGLCamera* cameraOf(GVSprite* s)
{
    return s ? dynamic_cast<GVGLCamera*>(s->mCastOfSprite()) : nullptr;
}

GVGLLight* lightOf(GVSprite* s)
{
    return s ? dynamic_cast<GVGLLight*>(s->mCastOfSprite()) : nullptr;
}

GVGL2DCounter* counterOf(GVSprite* s)
{
    return s ? dynamic_cast<GVGL2DCounter*>(s->mCastOfSprite()) : nullptr;
}

// Whether `target`'s chain of links reaches `follower`: then `follower`
// following `target` would close a cycle (also when they are one sprite).
bool closesCycle(GVSprite* target, GVSprite* follower)
{
    // A missing sprite counts as a cycle, so callers can treat true as "do not link" without
    // testing for null themselves.
    if (!target || !follower)
        return true;
    // Suppose A already follows B and B is now asked to follow A. The target is A, the follower B,
    // and A's cast finds B in its chain, so the link is refused. A target without a cast has no
    // chain, and then only the identity test counts.
    GVGLObject* cast = target->mCastOfSprite();
    return target == follower || (cast && cast->IsCircularLinkedSprite(follower));
}

// A link row: the sprite menu button, the linked sprite's name and the
// unlink button, beside the caption but apart from the value columns (a
// text button there would widen every row's stepper column).
QHBoxLayout* linkRow(QWidget* menu, QWidget* name, QWidget* unlink)
{
    auto* row = new QHBoxLayout;
    row->addWidget(menu);
    // Only the name takes the spare width; both buttons keep their natural size however long the
    // sprite's name is.
    row->addWidget(name, 1);
    row->addWidget(unlink);
    return row;
}

} // namespace

// ---- building the controls --------------------------------------------------------------

void GVInspector::BuildCameraChooserControls(QWidget* page, QGridLayout* grid, int& row, QLabel* distanceLabel)
{
    // Adds one check box over four columns and moves `row` on. Since `row` is the caller's own
    // variable, the caller goes on below the last control added here. The member pointer lets one
    // lambda serve three choosers.
    auto addCheck = [&](const char* title, int tag, void (GVInspector::*chooser)(bool)) {
        auto* box = new QCheckBox(platform::localized(title), page);
        box->setProperty("tag", tag);
        box->setEnabled(false);
        // The signal is clicked, not toggled: EnableChooserOutlets calls setChecked on these boxes
        // during a refresh, and with toggled that would run the chooser and open an undo bracket.
        // The inner lambda copies `chooser`, because the parameter is gone once addCheck returns.
        connect(box, &QCheckBox::clicked, this, [this, chooser](bool on) { (this->*chooser)(on); });
        grid->addWidget(box, row++, 0, 1, 4);
        return box;
    };
    // The distance row is the first fixed-value row: its caption says
    // "Zoom" for an orthographic camera.
    mCameraDistanceZoomLabel = distanceLabel;
    mCameraOrtho = addCheck("Orthographic", castparam::kCameraOrtho, &GVInspector::ChooseCameraOrtho);
    mCameraDepth = addCheck("Depth Test", castparam::kCameraDepth, &GVInspector::ChooseCameraDepth);
    mCameraClearDepthBuffer =
        addCheck("Clear Depth Buffer", castparam::kCameraClearDepthBuffer, &GVInspector::ChooseCameraClearDepthBuffer);
    grid->addWidget(AddLockButton(page, castparam::kCameraWidth), row++, 0);
    // The well borrows the colour panel through a plain pointer; ownership stays with mColorPanel,
    // which therefore has to outlive the well's use of it.
    mCameraBorderColor = new ANColorWell(mColorPanel.get(), page);
    mCameraBorderColor->setTag(castparam::kCameraBorderColor);
    mCameraBorderColor->setEnabled(false);
    connect(mCameraBorderColor, &ANColorWell::colorChosen, this,
            [this](ANColorWell* well) { ChooseCameraBorderColor(well->color()); });
    grid->addWidget(new QLabel(platform::localized("Border Color"), page), row, 0);
    grid->addWidget(mCameraBorderColor, row++, 1, 1, 2);
    const std::pair<int, const char*> links[] = {{castparam::kCameraEyeLink, "Eye"},
                                                 {castparam::kCameraTargetLink, "Target"}};
    for (const auto& [tag, title] : links) {
        // Indexing creates the entry for this tag with the reference bound to it; it is filled at
        // the end of the pass, once its three widgets exist.
        LinkOutlets& o = mLinkOutlets[tag];
        auto* linkBtn = new QToolButton(page);
        linkBtn->setProperty("tag", tag);
        linkBtn->setToolTip(platform::localized(title));
        linkBtn->setIcon(inspectorpictures::icon(kNoLinkIcon));
        connect(linkBtn, &QToolButton::clicked, this, [this, linkBtn] { ChooseLinkSpriteCamera(linkBtn); });
        // A row dropped on the name links too: 17 the eye, 20 the target.
        auto* name = new GVCameraLinkField(page);
        name->setTag(tag == castparam::kCameraEyeLink ? 17 : 20);
        name->setReadOnly(true);
        auto* unlink = new QToolButton(page);
        unlink->setText(platform::localized("Unlink"));
        unlink->setEnabled(false);
        // The init-capture copies the structured binding into an ordinary variable. A plain
        // capture of a binding is not allowed in C++17, and capturing by reference would leave the
        // slot reading a loop variable that no longer exists when the button is pressed.
        connect(unlink, &QToolButton::clicked, this, [this, tag = tag] { ChooseUnlinkSpriteCamera(tag); });
        grid->addWidget(new QLabel(platform::localized(title), page), row, 0);
        // The caption and the row of controls share one grid row, so `row` moves on only with the
        // second call. Incrementing it at the caption too would put the caption one line above its
        // controls.
        grid->addLayout(linkRow(linkBtn, name, unlink), row++, 1, 1, 6);
        o = LinkOutlets{linkBtn, name, unlink};
    }
}

void GVInspector::BuildLightChooserControls(QWidget* page, QGridLayout* grid, int& row)
{
    // Same build as the camera's links, but under the light tags and with the light's own field
    // class and choosers. The link buttons start disabled; EnableChooserOutlets turns them on when
    // the current cast is a light.
    const std::pair<int, const char*> links[] = {{castparam::kLightSourceLink, "Source"},
                                                 {castparam::kLightTargetLink, "Target"}};
    for (const auto& [tag, title] : links) {
        auto* linkBtn = new QToolButton(page);
        linkBtn->setProperty("tag", tag);
        linkBtn->setToolTip(platform::localized(title));
        linkBtn->setIcon(inspectorpictures::icon(kNoLinkIcon));
        linkBtn->setEnabled(false);
        connect(linkBtn, &QToolButton::clicked, this, [this, linkBtn] { ChooseLinkSpriteLight(linkBtn); });
        // 25 the source, 28 the target.
        auto* name = new GVLightLinkField(page);
        name->setTag(tag == castparam::kLightSourceLink ? 25 : 28);
        name->setReadOnly(true);
        auto* unlink = new QToolButton(page);
        unlink->setText(platform::localized("Unlink"));
        unlink->setEnabled(false);
        connect(unlink, &QToolButton::clicked, this, [this, tag = tag] { ChooseUnlinkSpriteLight(tag); });
        grid->addWidget(new QLabel(platform::localized(title), page), row, 0);
        grid->addLayout(linkRow(linkBtn, name, unlink), row++, 1, 1, 6);
        mLinkOutlets[tag] = LinkOutlets{linkBtn, name, unlink};
    }
}

QWidget* GVInspector::BuildCounterPage()
{
    // The page is created without a parent, so whoever receives it must put it in a widget that
    // will own it. Its children do belong to it and go with it.
    auto* page = new QWidget;
    // The page carries its sprite kind as object name, here the text "19".
    page->setObjectName(QString::number(kCounterKind));
    auto* grid = new QGridLayout(page);
    int row = 0;
    mCounterParameterPopUp = new QComboBox(page);
    // The time sources; the channels of the source sprite follow them.
    const std::pair<int, const char*> sources[] = {{-1, "Seconds (Sprite)"},
                                                   {-2, "Minutes (Sprite)"},
                                                   {-3, "Seconds (Playback)"},
                                                   {-4, "Minutes (Playback)"}};
    // Time sources have negative item data, so they cannot collide with the channel codes, which
    // run from 0 to kGVParameterCount - 1. SetCounterParameterSpriteLinkOutlets relies on this
    // sign when it throws out the channels and keeps these four.
    for (const auto& [tag, title] : sources)
        mCounterParameterPopUp->addItem(platform::localized(title), tag);
    mCounterParameterPopUp->setEnabled(false);
    // activated comes from the user's choice and not from setCurrentIndex, so refreshing the popup
    // does not run the chooser. The item's data is passed on instead of its index, because the
    // channels listed after the fourth row differ from sprite to sprite.
    connect(mCounterParameterPopUp, &QComboBox::activated, this, [this](int index) {
        Choose2DCounterParameterPopUp(mCounterParameterPopUp->itemData(index).toInt());
    });
    grid->addWidget(new QLabel(platform::localized("Value"), page), row, 0);
    grid->addWidget(mCounterParameterPopUp, row++, 1, 1, 3);
    auto* linkBtn = new QToolButton(page);
    linkBtn->setProperty("tag", kCounterLinkTag);
    linkBtn->setIcon(inspectorpictures::icon(kNoLinkIcon));
    linkBtn->setEnabled(false);
    connect(linkBtn, &QToolButton::clicked, this, [this, linkBtn] { ChooseLinkSpriteCounter(linkBtn); });
    auto* name = new GVCounterLinkField(page);
    name->setReadOnly(true);
    name->setEnabled(false);
    auto* unlink = new QToolButton(page);
    unlink->setText(platform::localized("Unlink"));
    unlink->setEnabled(false);
    connect(unlink, &QToolButton::clicked, this, [this] { ChooseUnlinkSpriteCounter(); });
    grid->addWidget(new QLabel(platform::localized("Sprite"), page), row, 0);
    grid->addLayout(linkRow(linkBtn, name, unlink), row++, 1, 1, 3);
    mLinkOutlets[kCounterLinkTag] = LinkOutlets{linkBtn, name, unlink};
    // The empty row below the last control takes the spare height and keeps the controls together
    // at the top.
    grid->setRowStretch(row, 1);
    return page;
}

void GVInspector::BuildPositionLinkControls(QWidget* page, QVBoxLayout* layout)
{
    auto* link = new QHBoxLayout;
    auto* linkBtn = new QToolButton(page);
    linkBtn->setProperty("tag", castparam::kLinkedPosSprite);
    linkBtn->setIcon(inspectorpictures::icon(kNoLinkIcon));
    linkBtn->setEnabled(false);
    connect(linkBtn, &QToolButton::clicked, this, [this, linkBtn] { ChooseLinkSpritePositions(linkBtn); });
    auto* positionsField = new GVPositionsLinkField(page);
    positionsField->setTag(0);
    mPositionsLinkedSpriteName = positionsField;
    mPositionsLinkedSpriteName->setReadOnly(true);
    mPositionsUnlinkSpriteBtn = new QToolButton(page);
    mPositionsUnlinkSpriteBtn->setText(platform::localized("Unlink"));
    mPositionsUnlinkSpriteBtn->setEnabled(false);
    connect(mPositionsUnlinkSpriteBtn, &QToolButton::clicked, this, [this] { ChooseUnlinkSpritePositions(); });
    link->addWidget(linkBtn);
    link->addWidget(mPositionsLinkedSpriteName);
    link->addWidget(mPositionsUnlinkSpriteBtn);
    layout->addLayout(link);
    auto* modes = new QHBoxLayout;
    mLookAheadPopUp = new QComboBox(page);
    mLookAheadPopUp->setProperty("tag", castparam::kLookAhead);
    const char* sides[] = {"Off", "X", "-X", "Y", "-Y", "Z", "-Z"};
    // The stored side is the list position less one: "Off" is -1, "X" is 0, "-X" is 1, and so on
    // up to "-Z" with 5. ChooseLookAhead hands that value to the cast and the refresh looks it up
    // with findData, so the order of the texts is part of the data.
    for (int i = 0; i < 7; ++i)
        mLookAheadPopUp->addItem(platform::localized(sides[i]), i - 1);
    mLoopModePopUp = new QComboBox(page);
    mLoopModePopUp->setProperty("tag", castparam::kLinkedSpriteLoopMode);
    const char* loops[] = {"No Loop", "Loop", "Ping-Pong"};
    // Here the stored value equals the position: 0 for no loop, 1 for loop, 2 for ping-pong.
    // Inserting a text in the middle would change the meaning of the modes already held by casts.
    for (int i = 0; i < 3; ++i)
        mLoopModePopUp->addItem(platform::localized(loops[i]), i);
    mLookAheadPopUp->setEnabled(false);
    mLoopModePopUp->setEnabled(false);
    connect(mLookAheadPopUp, &QComboBox::activated, this,
            [this](int index) { ChooseLookAhead(mLookAheadPopUp->itemData(index).toInt()); });
    connect(mLoopModePopUp, &QComboBox::activated, this,
            [this](int index) { ChooseLinkedSpriteLoopMode(mLoopModePopUp->itemData(index).toInt()); });
    modes->addWidget(mLookAheadPopUp);
    modes->addWidget(mLoopModePopUp);
    layout->addLayout(modes);
    // The same widgets are also kept in their own members. Filing them under the link tag lets
    // LinkOutletsFor and the accessors built on it treat this row like the camera, light and
    // counter rows.
    mLinkOutlets[castparam::kLinkedPosSprite] = LinkOutlets{linkBtn, mPositionsLinkedSpriteName, mPositionsUnlinkSpriteBtn};
}

GVInspector::LinkOutlets* GVInspector::LinkOutletsFor(int linkTag)
{
    // A tag whose controls have not been built gives null and, unlike indexing, adds no empty
    // entry. Callers have to test the result, which also makes a refresh possible before all the
    // pages exist.
    const auto it = mLinkOutlets.find(linkTag);
    return it == mLinkOutlets.end() ? nullptr : &it->second;
}

const GVInspector::LinkOutlets* GVInspector::LinkOutletsFor(int linkTag) const
{
    const auto it = mLinkOutlets.find(linkTag);
    return it == mLinkOutlets.end() ? nullptr : &it->second;
}

QAbstractButton* GVInspector::LinkButton(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->link : nullptr;
}

QAbstractButton* GVInspector::UnlinkButton(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->unlink : nullptr;
}

QLineEdit* GVInspector::LinkedSpriteName(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->name : nullptr;
}

ANSlider* GVInspector::CameraFixedSlider(int code) const
{
    // The six sliders are stored by their distance from kCameraDistance: that code itself is slot
    // 0 and the code two above it slot 2. The range test comes before the cast to size_t, so a
    // smaller code such as kCameraDistance - 1 gives null and not a huge index. A slot may itself
    // be null, so callers test the pointer.
    const int i = code - castparam::kCameraDistance;
    return i >= 0 && i < 6 ? mCameraFixedSliders[size_t(i)] : nullptr;
}

// ---- the chooser bracket --------------------------------------------------------------------

int GVInspector::RunChooser(int tag, const QStringList& keys, const std::function<bool(GVSprite*)>& change,
                            const char* one, const char* several, const std::function<void()>& beforeRegister)
{
    // The common path of the choosers: memorize the old values, change the selected sprites one by
    // one, then register the step. Without a registrar or a current sprite it returns 0 before any
    // sprite is touched, so no change is made that could not be undone.
    ANUndo* registrar = undo();
    if (!registrar || !currentSprite())
        return 0;
    const std::vector<GVSprite*> sprites = selectedSprites();
    // Without keys the old values are memorized by tag; with keys they are memorized by the casts'
    // keys, and the tag plays no part. The old values must be taken before the loop, since the
    // callbacks overwrite them. The test on `keys` is repeated below so that both halves of the
    // bracket use the same form.
    if (keys.isEmpty())
        registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, tag);
    else
        registrar->MemorizeValuesForUndoWithCasts(sprites, keys);
    int count = 0;
    // The callback does the change and answers whether it made one. A sprite of another class, or
    // one that would close a cycle, answers false: it is left as it was while the rest of the
    // selection goes on, and it does not count towards the step's title.
    for (GVSprite* s : sprites)
        if (s && change(s))
            ++count;
    // Runs after the last change and before the step is registered, and it runs even when no
    // sprite changed. Most link and unlink choosers refresh the pane here.
    if (beforeRegister)
        beforeRegister();
    // Registration is also reached with a count of 0, with the empty name, so a memorize call is
    // not left without its closing half.
    const QString name = chooserName(count, one, several);
    if (keys.isEmpty())
        registrar->RegisterUndoSpritesOrCastsWithActionName(name, tag);
    else
        registrar->RegisterUndoCastsWithActionName(name, keys);
    return count;
}

// ---- sprite menus ---------------------------------------------------------------------------

void GVInspector::PutSpriteHierarchyFromItem(GVTreeNode* item, QMenu* menu, int linkTag, bool filterAncestors)
{
    // Adds one tree item and, by recursion, everything below it. An item without a sprite is left
    // out together with its children.
    GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
    if (!sprite || !menu)
        return;
    QAction* action = menu->addAction(chooserCastIcon(sprite), item->name());
    // One selected sprite that would end in a cycle is enough to disable the entry. With A and B
    // selected, the entry for B is disabled because B would follow itself, although A could follow
    // it. The entry stays visible, so the menu keeps the shape of the tree.
    if (filterAncestors) {
        const std::vector<GVSprite*> selected = selectedSprites();
        for (GVSprite* follower : selected)
            if (closesCycle(sprite, follower)) {
                action->setEnabled(false);
                break;
            }
    }
    // The item names its sprite by pointer only while the modal menu is
    // up: the tree cannot change under it.
    connect(action, &QAction::triggered, this, [this, linkTag, sprite] { LinkHandleFromPopUp(linkTag, sprite); });
    // The submenu is a child of the menu it hangs from, so destroying the top menu frees the whole
    // hierarchy. The filter flag is handed down, and so the cycle test applies at each depth.
    if (item->numberOfChildren() > 0) {
        auto* sub = new QMenu(item->name(), menu);
        action->setMenu(sub);
        for (int i = 0; i < item->numberOfChildren(); ++i)
            PutSpriteHierarchyFromItem(item->childAtIndex(i), sub, linkTag, filterAncestors);
    }
}

std::unique_ptr<QMenu> GVInspector::SpriteLinkMenu(int linkTag)
{
    // Builds the menu afresh for each request from the present tree and selection. Null means that
    // no menu should open: there is no current sprite, the tag is not served here, or it does not
    // fit the kind of the current sprite.
    GVSprite* s = currentSprite();
    if (!s)
        return nullptr;
    switch (linkTag) {
    case castparam::kCameraEyeLink:
    case castparam::kCameraTargetLink:
        if (mCurrentSpriteKind != kCameraKind)
            return nullptr;
        break;
    case castparam::kLightSourceLink:
    case castparam::kLightTargetLink:
        if (mCurrentSpriteKind != kLightKind)
            return nullptr;
        break;
    case kCounterLinkTag:
        if (mCurrentSpriteKind != kCounterKind)
            return nullptr;
        break;
    // The position link has no test of the kind, because it is held by the cast's base class and
    // not by a camera, light or counter.
    case castparam::kLinkedPosSprite: break;
    default: return nullptr;
    }
    // With no main object or no timeline the result is an empty menu, not null.
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    GVTreeNode* root = timeline ? timeline->mRootNode() : nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setTitle(QStringLiteral("ContextSprites"));
    menu->setObjectName(QStringLiteral("ContextSprites"));
    // The root only holds the top level and is not offered itself; its children become the first
    // entries of the menu.
    if (root)
        for (int i = 0; i < root->numberOfChildren(); ++i)
            PutSpriteHierarchyFromItem(root->childAtIndex(i), menu.get(), linkTag, true);
    return menu;
}

namespace {

void popUpLinkMenu(std::unique_ptr<QMenu> menu, QAbstractButton* sender)
{
    // Takes the menu over and destroys it on return. exec blocks until the menu closes, and the
    // chosen entry's handler runs during that time, so the menu and the sprite pointers its
    // entries hold last long enough.
    if (!menu)
        return;
    // Opens at the button's lower left corner in screen coordinates, or at the mouse pointer when
    // there is no button.
    const QPoint at = sender ? sender->mapToGlobal(QPoint(0, sender->height())) : QCursor::pos();
    menu->exec(at);
}

int senderTag(QAbstractButton* sender)
{
    // A button without the property gives the same 0 as a missing button, because an invalid
    // QVariant converts to 0.
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

void GVInspector::ChooseLinkSpriteCamera(QAbstractButton* sender)
{
    // The button's tag says which end is to be linked. Tags of other pages are turned away here,
    // before SpriteLinkMenu tests the sprite's kind.
    const int tag = senderTag(sender);
    if (tag == castparam::kCameraEyeLink || tag == castparam::kCameraTargetLink)
        popUpLinkMenu(SpriteLinkMenu(tag), sender);
}

void GVInspector::ChooseLinkSpriteLight(QAbstractButton* sender)
{
    const int tag = senderTag(sender);
    if (tag == castparam::kLightSourceLink || tag == castparam::kLightTargetLink)
        popUpLinkMenu(SpriteLinkMenu(tag), sender);
}

void GVInspector::ChooseLinkSpritePositions(QAbstractButton* sender)
{
    // The sender only gives the place of the menu; its tag is not read, as this pane has a single
    // link.
    popUpLinkMenu(SpriteLinkMenu(castparam::kLinkedPosSprite), sender);
}

void GVInspector::ChooseLinkSpriteCounter(QAbstractButton* sender)
{
    if (senderTag(sender) == kCounterLinkTag)
        popUpLinkMenu(SpriteLinkMenu(kCounterLinkTag), sender);
}

void GVInspector::LinkHandleFromPopUp(int linkTag, GVSprite* target)
{
    // Ends the path from button to menu to sprite: the tag captured by the menu entry picks the
    // setter that brackets the change. A tag without a setter does nothing.
    switch (linkTag) {
    case castparam::kCameraEyeLink: SetLinkCameraEyeToSpriteFromPopUp(target); break;
    case castparam::kCameraTargetLink: SetLinkCameraTargetToSpriteFromPopUp(target); break;
    case castparam::kLightSourceLink: SetLinkLightSourceToSpriteFromPopUp(target); break;
    case castparam::kLightTargetLink: SetLinkLightTargetToSpriteFromPopUp(target); break;
    case castparam::kLinkedPosSprite: SetLinkPositionsToSpriteFromPopUp(target); break;
    case kCounterLinkTag: SetLinkCounterToSpriteFromPopUp(target); break;
    case kScriptLinkTag: SetLinkScriptToSpriteFromPopUp(target); break;
    default: break;
    }
}

// ---- camera choosers ------------------------------------------------------------------------

void GVInspector::ChooseCameraBorderColor(const QColor& color)
{
    if (mCurrentSpriteKind != kCameraKind)
        return;
    // The colour may arrive in another model such as HSV; it is converted once, and all the
    // selected cameras get the same RGB value.
    const QColor rgb = color.toRgb();
    RunChooser(
        castparam::kCameraBorderColor, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam)
                return false;
            cam->SetBorderColor(rgb);
            return true;
        },
        "Set Camera Border Color", "Set Cameras Border Color");
}

void GVInspector::ChooseCameraOrtho(bool on)
{
    if (mCurrentSpriteKind != kCameraKind)
        return;
    // Kept so that the callback can tell the sprite on display from the rest of the selection: all
    // selected cameras change, but only the current one may write to the distance field and its
    // caption.
    GVSprite* current = currentSprite();
    RunChooser(
        castparam::kCameraOrtho, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam)
                return false;
            cam->SetOrtho(on);
            // Follows SetOrtho and comes before the distance is read below, so the field shows the
            // value the camera gives after the switch and not the one before it.
            cam->CameraUpdateValues();
            if (s == current) {
                SetCameraDistanceField(s->GetTimeParameter(castparam::kCameraDistance));
                if (mCameraDistanceZoomLabel)
                    mCameraDistanceZoomLabel->setText(platform::localized(on ? "Zoom" : "Distance"));
            }
            return true;
        },
        "Set Camera Ortho", "Set Cameras Ortho");
}

void GVInspector::ChooseCameraDepth(bool on)
{
    if (mCurrentSpriteKind != kCameraKind)
        return;
    RunChooser(
        castparam::kCameraDepth, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam)
                return false;
            cam->SetDepth(on);
            return true;
        },
        "Set Camera Depth", "Set Cameras Depth");
}

void GVInspector::ChooseCameraClearDepthBuffer(bool on)
{
    if (mCurrentSpriteKind != kCameraKind)
        return;
    RunChooser(
        castparam::kCameraClearDepthBuffer, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam)
                return false;
            cam->SetClearDepthBuffer(on);
            return true;
        },
        "Set Camera Clear Buffer", "Set Cameras Clear Buffer");
}

void GVInspector::SetLinkCameraEyeToSpriteFromPopUp(GVSprite* target)
{
    // The target was picked for the whole selection, but the cycle test is made again for each
    // sprite. With three cameras selected and one of them as target, that one is skipped, the
    // other two are linked, and the step is titled "Link Cameras Eye".
    if (mCurrentSpriteKind != kCameraKind || !target)
        return;
    RunChooser(
        castparam::kCameraEyeLink, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam || closesCycle(target, s))
                return false;
            cam->LinkEyeToSprite(target);
            return true;
        },
        "Link Camera Eye", "Link Cameras Eye");
    // The refresh comes after the step is registered and covers only the chooser controls. The
    // current sprite may be missing, in which case both arguments are null and the method shows
    // the empty state.
    EnableChooserOutlets(currentSprite(), currentSprite() ? currentSprite()->mCastOfSprite() : nullptr);
}

void GVInspector::SetLinkCameraTargetToSpriteFromPopUp(GVSprite* target)
{
    if (mCurrentSpriteKind != kCameraKind || !target)
        return;
    RunChooser(
        castparam::kCameraTargetLink, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam || closesCycle(target, s))
                return false;
            cam->LinkTargetToSprite(target);
            return true;
        },
        "Link Camera Target", "Link Cameras Target");
    EnableChooserOutlets(currentSprite(), currentSprite() ? currentSprite()->mCastOfSprite() : nullptr);
}

void GVInspector::ChooseUnlinkSpriteCamera(int tag)
{
    if (mCurrentSpriteKind != kCameraKind
        || (tag != castparam::kCameraEyeLink && tag != castparam::kCameraTargetLink))
        return;
    // One method serves both ends: the flag chooses which link is tested, which is cleared and
    // which titles are used. The tag goes on to RunChooser unchanged, so unlinking is recorded
    // under the same tag as linking.
    const bool eye = tag == castparam::kCameraEyeLink;
    RunChooser(
        tag, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            // A camera whose end is already free answers false. If none of the selected cameras is
            // linked, the count stays 0 and no title is given.
            if (!cam || !(eye ? cam->mEyeSprite() : cam->mTargetSprite()))
                return false;
            if (eye)
                cam->LinkEyeToSprite(nullptr);
            else
                cam->LinkTargetToSprite(nullptr);
            return true;
        },
        eye ? "Unlink Camera Eye" : "Unlink Camera Target", eye ? "Unlink Cameras Eye" : "Unlink Cameras Target",
        [this] { EnableOutlets(); });
}

// ---- light links ----------------------------------------------------------------------------

void GVInspector::SetLinkLightSourceToSpriteFromPopUp(GVSprite* target)
{
    if (mCurrentSpriteKind != kLightKind || !target)
        return;
    // Works like the camera's eye link, with the refresh of all outlets inside the bracket, before
    // the step is registered.
    RunChooser(
        castparam::kLightSourceLink, {},
        [&](GVSprite* s) {
            GVGLLight* light = lightOf(s);
            if (!light || closesCycle(target, s))
                return false;
            light->LinkSourceToSprite(target);
            return true;
        },
        "Link Light Source", "Link Lights Source", [this] { EnableOutlets(); });
}

void GVInspector::SetLinkLightTargetToSpriteFromPopUp(GVSprite* target)
{
    if (mCurrentSpriteKind != kLightKind || !target)
        return;
    RunChooser(
        castparam::kLightTargetLink, {},
        [&](GVSprite* s) {
            GVGLLight* light = lightOf(s);
            if (!light || closesCycle(target, s))
                return false;
            light->LinkTargetToSprite(target);
            return true;
        },
        "Link Light Target", "Link Lights Target", [this] { EnableOutlets(); });
}

void GVInspector::ChooseUnlinkSpriteLight(int tag)
{
    if (mCurrentSpriteKind != kLightKind
        || (tag != castparam::kLightSourceLink && tag != castparam::kLightTargetLink))
        return;
    const bool source = tag == castparam::kLightSourceLink;
    RunChooser(
        tag, {},
        [&](GVSprite* s) {
            GVGLLight* light = lightOf(s);
            // Only lights that do have this link are counted, so with two lights selected and one
            // linked the step takes the singular title.
            if (!light || !(source ? light->mSourceSprite() : light->mTargetSprite()))
                return false;
            if (source)
                light->LinkSourceToSprite(nullptr);
            else
                light->LinkTargetToSprite(nullptr);
            return true;
        },
        source ? "Unlink Light Source" : "Unlink Light Target", source ? "Unlink Lights Source" : "Unlink Lights Target",
        [this] { EnableOutlets(); });
}

// ---- position link --------------------------------------------------------------------------

void GVInspector::SetLinkPositionsToSpriteFromPopUp(GVSprite* target)
{
    if (!target)
        return;
    RunChooser(
        castparam::kLinkedPosSprite, {},
        [&](GVSprite* s) {
            // Any kind of sprite can follow another, so the base class is enough and no
            // dynamic_cast is made. A sprite without a cast has nowhere to keep the link and is
            // skipped.
            GVGLObject* cast = s->mCastOfSprite();
            if (!cast || closesCycle(target, s))
                return false;
            cast->LinkPositionsToSprite(target);
            return true;
        },
        "Link Sprite", "Link Sprites");
    EnableOutlets();
}

void GVInspector::ChooseUnlinkSpritePositions()
{
    RunChooser(
        castparam::kLinkedPosSprite, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            // Tests the link before clearing it, so sprites that follow nothing do not add to the
            // count.
            if (!cast || !cast->mLinkedSprite())
                return false;
            cast->LinkPositionsToSprite(nullptr);
            return true;
        },
        "Unlink Sprite", "Unlink Sprites", [this] { EnableOutlets(); });
}

void GVInspector::ChooseLookAhead(int side)
{
    RunChooser(
        castparam::kLookAhead, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            // Choosing the value already set is no change. If three sprites hold 0, 0 and 2 and
            // the user picks "X", which is 0, only the third changes and the step is titled "Set
            // Link Sprite Side".
            if (!cast || cast->mLookAhead() == side)
                return false;
            cast->SetLookAhead(side);
            return true;
        },
        "Set Link Sprite Side", "Set Link Sprites Side");
}

void GVInspector::ChooseLinkedSpriteLoopMode(int mode)
{
    RunChooser(
        castparam::kLinkedSpriteLoopMode, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            // As with the side, an equal mode answers false; this matters because the popup also
            // reports a choice of the entry already shown.
            if (!cast || cast->mLinkedSpriteLoopMode() == mode)
                return false;
            cast->SetLinkedSpriteLoopMode(mode);
            return true;
        },
        "Set Link Sprite Loop Mode", "Set Link Sprites Loop Mode");
}

// ---- counter --------------------------------------------------------------------------------

void GVInspector::Choose2DCounterParameterPopUp(int source)
{
    if (mCurrentSpriteKind != kCounterKind)
        return;
    RunChooser(
        castparam::kCounterSource, {QStringLiteral("gParameter")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            if (!counter)
                return false;
            // The source travels as a float, as other fixed parameters do: "Seconds (Playback)" is
            // stored as -3.0. SetCounterParameterSpriteLinkOutlets turns it back into a whole
            // number to find the popup entry.
            counter->SetFixedParameter(castparam::kCounterSource, float(source));
            return true;
        },
        "Set Counter Parameter", "Set Counter Parameter");
    EnableOutlets();
}

void GVInspector::SetLinkCounterToSpriteFromPopUp(GVSprite* target)
{
    if (mCurrentSpriteKind != kCounterKind || !target)
        return;
    // The undo values are taken by the cast's key here, and the unlink method uses the same key,
    // so linking and unlinking restore the same value.
    RunChooser(
        kCounterLinkTag, {QStringLiteral("parameterSpriteHierarchicalIndex")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            if (!counter || closesCycle(target, s))
                return false;
            counter->LinkParameterToSprite(target);
            return true;
        },
        "Link Sprite Counter", "Link Sprites Counter", [this] { EnableOutlets(); });
}

void GVInspector::ChooseUnlinkSpriteCounter()
{
    if (mCurrentSpriteKind != kCounterKind)
        return;
    RunChooser(
        kCounterLinkTag, {QStringLiteral("parameterSpriteHierarchicalIndex")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            if (!counter || !counter->GetParameterLinkedSprite())
                return false;
            counter->LinkParameterToSprite(nullptr);
            return true;
        },
        "Unlink Sprite Counter", "Unlink Sprites Counter", [this] { EnableOutlets(); });
}

// ---- link displays --------------------------------------------------------------------------

namespace {

void showLink(QAbstractButton* link, QLineEdit* name, QAbstractButton* unlink, GVSprite* sprite)
{
    // A null sprite shows the unlinked state: empty text, the neutral icon and no unlink button.
    // Each widget may be null and is then left alone; the position row uses that to set its unlink
    // button by a stricter rule.
    if (name)
        name->setText(sprite ? kLinkedNameIndent + sprite->name() : QString());
    if (link)
        link->setIcon(sprite ? chooserCastIcon(sprite) : inspectorpictures::icon(kNoLinkIcon));
    if (unlink)
        unlink->setEnabled(sprite != nullptr);
}

} // namespace

void GVInspector::SetCameraSpriteLinkOutlets(GVSprite* sprite, int field)
{
    // Accepts only the two camera tags, so a wrong field cannot overwrite the display of a light,
    // counter or position row.
    if (field != castparam::kCameraEyeLink && field != castparam::kCameraTargetLink)
        return;
    if (LinkOutlets* o = LinkOutletsFor(field))
        showLink(o->link, o->name, o->unlink, sprite);
}

void GVInspector::SetLightSpriteLinkOutlets(GVSprite* sprite, int field)
{
    if (field != castparam::kLightSourceLink && field != castparam::kLightTargetLink)
        return;
    if (LinkOutlets* o = LinkOutletsFor(field))
        showLink(o->link, o->name, o->unlink, sprite);
}

void GVInspector::SetCounterParameterSpriteLinkOutlets(GVSprite* sprite)
{
    LinkOutlets* o = LinkOutletsFor(kCounterLinkTag);
    if (!o || !mCounterParameterPopUp)
        return;
    // An unlinked counter reads its own sprite, shown as "me". The text is written only while the
    // field is enabled, so EnableChooserOutlets has to set the enabled state before it calls this
    // method.
    const QString name = sprite ? sprite->name() : platform::localized("me");
    o->name->setText(o->name->isEnabled() ? kLinkedNameIndent + name : QString());
    o->unlink->setEnabled(sprite != nullptr);
    o->link->setIcon(sprite ? chooserCastIcon(sprite) : inspectorpictures::icon(kNoLinkIcon));

    // The channels offered are those of the sprite being read: the linked one, or without a link
    // the flags the inspector holds in mParametersFlags.
    const GVParameterFlags flags = sprite ? sprite->GetParametersFlags() : mParametersFlags;
    // Goes backwards because removing a row moves the later ones up. Going forwards, removing row
    // 4 would bring row 5 to place 4 and the loop would step over it. Rows with negative data are
    // the time sources and stay.
    for (int i = mCounterParameterPopUp->count() - 1; i >= 0; --i) {
        const int tag = mCounterParameterPopUp->itemData(i).toInt();
        if (tag >= 0 && tag < kGVParameterCount)
            mCounterParameterPopUp->removeItem(i);
    }
    // Channels follow the time sources in the order of their codes. With only 0 and 3 flagged, row
    // 4 holds code 0 and row 5 code 3, which is why the popup is searched by data and not by
    // position. A code beyond the list of names is shown as its number.
    for (int c = 0; c < kGVParameterCount; ++c)
        if (flags[size_t(c)]) {
            const QString title =
                c < gLocalizedParameterNames.size() ? gLocalizedParameterNames.at(c) : QString::number(c);
            mCounterParameterPopUp->addItem(title, c);
        }
    // findData gives -1 for a missing code; setCurrentIndex then leaves the popup with nothing
    // selected, and the false result lets the caller choose a fallback.
    auto select = [this](int tag) {
        const int index = mCounterParameterPopUp->findData(tag);
        mCounterParameterPopUp->setCurrentIndex(index);
        return index >= 0;
    };
    GVSprite* current = currentSprite();
    GVGLObject* cast = current ? current->mCastOfSprite() : nullptr;
    // When the current sprite is not a counter the popup only shows its first source, and the
    // method leaves before the part that can write to a cast.
    if (mCurrentSpriteKind != kCounterKind || !cast) {
        select(-1);
        return;
    }
    const int v = int(std::trunc(cast->GetFixedParameter(castparam::kCounterSource)));
    const bool found = select(v);
    if (!found) {
        // A source the linked sprite does not have falls back to the
        // sprite's own seconds.
        select(-1);
        // This refresh also writes to the cast, not just to the popup. If the counter reads
        // channel 12 and the sprite has no such channel, the popup goes to "Seconds (Sprite)" and
        // the stored source becomes -1. Only the current sprite's cast is adjusted.
        cast->SetFixedParameter(castparam::kCounterSource, -1.0f);
    }
    // The counter's own control is usable only when three things hold: the stored source was in
    // the popup, it is this very code, and no other sprite supplies the value.
    if (ANParameterControl* own = ParameterControl(kCounterLinkTag))
        own->SetParameterEnabled(found && v == kCounterLinkTag && !sprite);
}

void GVInspector::SetCameraDistanceField(float value)
{
    if (ANSlider* slider = CameraFixedSlider(castparam::kCameraDistance))
        slider->setFloatValue(value);
}

void GVInspector::SetCameraViewport(const QRectF& viewport)
{
    // The order x, y, width, height has to match four consecutive codes starting at
    // kCameraOriginX, because the loop finds each slider by adding its index to that code.
    const double values[] = {viewport.x(), viewport.y(), viewport.width(), viewport.height()};
    for (int i = 0; i < 4; ++i)
        if (ANSlider* slider = CameraFixedSlider(castparam::kCameraOriginX + i))
            slider->setFloatValue(float(values[i]));
}

// ---- refresh --------------------------------------------------------------------------------

void GVInspector::EnableChooserOutlets(GVSprite* s, GVGLObject* cast)
{
    // Brings the controls in line with the given sprite. Both arguments may be null, and a missing
    // sprite counts as not locked, so the tests below have to check the sprite itself as well.
    const bool locked = s && s->GetLocked();
    // Position link.
    if (LinkOutlets* o = LinkOutletsFor(castparam::kLinkedPosSprite)) {
        GVSprite* linked = cast ? cast->mLinkedSprite() : nullptr;
        // The unlink button is withheld from showLink, which would enable it for any link; here it
        // also depends on the lock and is set at the end of the block.
        showLink(o->link, o->name, nullptr, linked);
        o->link->setEnabled(s != nullptr);
        const bool editable = s && cast && !locked;
        if (mLookAheadPopUp && mLoopModePopUp) {
            // Without a cast, or with a value the popup does not list, the index is -1 and the
            // first entry is shown instead: "Off" for the side and "No Loop" for the mode. The
            // cast is not changed by this.
            const int side = cast ? mLookAheadPopUp->findData(cast->mLookAhead()) : -1;
            const int loop = cast ? mLoopModePopUp->findData(cast->mLinkedSpriteLoopMode()) : -1;
            mLookAheadPopUp->setCurrentIndex(side < 0 ? 0 : side);
            mLoopModePopUp->setCurrentIndex(loop < 0 ? 0 : loop);
            mLookAheadPopUp->setEnabled(editable);
            mLoopModePopUp->setEnabled(editable);
        }
        o->unlink->setEnabled(editable && linked);
    }

    // Counter pane.
    const bool counter = s && mCurrentSpriteKind == kCounterKind;
    if (LinkOutlets* o = LinkOutletsFor(kCounterLinkTag)) {
        o->link->setEnabled(counter);
        // Must come before SetCounterParameterSpriteLinkOutlets, which looks at the name field's
        // enabled state to decide whether to write a name at all.
        o->name->setEnabled(counter);
        if (mCounterParameterPopUp) {
            mCounterParameterPopUp->setEnabled(counter);
            // The kind alone is not relied on: a cast of another class gives null, and the row is
            // then shown as unlinked.
            GVGL2DCounter* c = counter ? dynamic_cast<GVGL2DCounter*>(cast) : nullptr;
            SetCounterParameterSpriteLinkOutlets(c ? c->GetParameterLinkedSprite() : nullptr);
            if (!counter)
                mCounterParameterPopUp->setCurrentIndex(0);
        }
    }

    // Camera links and pane.
    GVGLCamera* cam = s && mCurrentSpriteKind == kCameraKind ? dynamic_cast<GVGLCamera*>(cast) : nullptr;
    // Called for other kinds as well, with null, so that the link of a camera shown earlier is
    // cleared from both rows.
    SetCameraSpriteLinkOutlets(cam ? cam->mEyeSprite() : nullptr, castparam::kCameraEyeLink);
    SetCameraSpriteLinkOutlets(cam ? cam->mTargetSprite() : nullptr, castparam::kCameraTargetLink);
    // The values and switches below are written only for a camera; for another kind they keep
    // their last state.
    if (cam) {
        SetCameraDistanceField(s->GetTimeParameter(castparam::kCameraDistance));
        const QRectF viewport(s->GetTimeParameter(castparam::kCameraOriginX),
                              s->GetTimeParameter(castparam::kCameraOriginY),
                              s->GetTimeParameter(castparam::kCameraWidth), s->GetTimeParameter(castparam::kCameraHeight));
        SetCameraViewport(viewport);
        if (ANSlider* border = CameraFixedSlider(castparam::kCameraBorder))
            border->setFloatValue(s->GetTimeParameter(castparam::kCameraBorder));
        if (mCameraBorderColor)
            mCameraBorderColor->setColor(cam->GetBorderColor());
        if (mCameraDistanceZoomLabel)
            mCameraDistanceZoomLabel->setText(platform::localized(cam->GetOrtho() ? "Zoom" : "Distance"));
        // setChecked does not emit clicked, so showing the camera's state does not start a chooser
        // or an undo step.
        if (mCameraOrtho)
            mCameraOrtho->setChecked(cam->GetOrtho());
        if (mCameraDepth)
            mCameraDepth->setChecked(cam->GetDepth());
        if (mCameraClearDepthBuffer)
            mCameraClearDepthBuffer->setChecked(cam->GetClearDepthBuffer());
        // The explicit list type turns the different widget classes into QWidget pointers. The
        // link buttons come from lookups and may be null, hence the test before use.
        for (QWidget* w : std::initializer_list<QWidget*>{mCameraBorderColor, mCameraOrtho, mCameraDepth,
                                                          mCameraClearDepthBuffer,
                                                          LinkButton(castparam::kCameraEyeLink),
                                                          LinkButton(castparam::kCameraTargetLink)})
            if (w)
                w->setEnabled(!locked);
        for (ANSlider* f : mCameraFixedSliders)
            if (f)
                f->setEnabled(!locked);
        // Has to follow SetCameraSpriteLinkOutlets, which enabled the button for any linked
        // sprite. This narrows it to cameras that are not locked.
        if (QAbstractButton* b = UnlinkButton(castparam::kCameraEyeLink))
            b->setEnabled(!locked && cam->mEyeSprite());
        if (QAbstractButton* b = UnlinkButton(castparam::kCameraTargetLink))
            b->setEnabled(!locked && cam->mTargetSprite());
    }

    // Light links: the lock is not considered.
    GVGLLight* light = s && mCurrentSpriteKind == kLightKind ? dynamic_cast<GVGLLight*>(cast) : nullptr;
    // As with the camera, null clears the rows for other kinds. The unlink buttons get their state
    // from showLink, on when the end is linked and off otherwise.
    SetLightSpriteLinkOutlets(light ? light->mSourceSprite() : nullptr, castparam::kLightSourceLink);
    SetLightSpriteLinkOutlets(light ? light->mTargetSprite() : nullptr, castparam::kLightTargetLink);
    for (int tag : {castparam::kLightSourceLink, castparam::kLightTargetLink})
        if (QAbstractButton* b = LinkButton(tag))
            b->setEnabled(light != nullptr);
}
