/*
 * Builds the inspector's camera, light and counter panes and the position link controls, and turns
 * their clicks into changes of the selected sprites. A link button opens a modal menu made from
 * the timeline's tree; the picked item goes through LinkHandleFromPopUp to a setter, and the
 * setters here refuse links that would close a cycle. Light colour and kind record their undo
 * themselves, while the camera, link and counter choosers hand a per-sprite function to
 * RunChooser. EnableChooserOutlets writes the current sprite's state back into the controls, whose
 * link rows are kept in mLinkOutlets by tag.
 */
#include "Classes/Inspector/GVInspectorLinksPage.h"

#include "Classes/Inspector/ANLightColorWell.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"
#include "Platform/UndoManager.h"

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

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Sprite kinds as mSpriteKind() reports them. The light colour and kind choosers further down
// compare with the plain number 21, so a change of kLightKind has to be made there too.
constexpr int kCameraKind = 18;
constexpr int kCounterKind = 19;
constexpr int kLightKind = 21;
// Serves as the key of the counter's row in mLinkOutlets and, in
// SetCounterParameterSpriteLinkOutlets, also as a channel number: a counter may show channel 64 of
// its own sprite.
constexpr int kCounterLinkTag = 64;
// The script's sprite to go to (the script code).
constexpr int kScriptLinkTag = 200;
const QString kNoLinkIcon = QStringLiteral("icn_link_sprite_menu");
// Put before a linked sprite's name in the read-only field. SetPositionsSpriteLinkOutlets spells
// out the same five spaces, so both have to change together.
const QString kLinkedNameIndent = QStringLiteral("     ");

QIcon chooserCastIcon(GVSprite* sprite)
{
    if (!sprite)
        return QIcon();
    return QIcon(QPixmap::fromImage(GVSprites::IconForSpriteKind(sprite->mSpriteKind())));
}

// Gives null for no sprite, for a sprite without a cast object and for a cast of another class, as
// dynamic_cast on null yields null. The choosers lean on this to skip the sprites of a mixed
// selection that are not cameras; lightOf and counterOf work the same way.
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
    // A missing sprite counts as a cycle, so callers refuse the link instead of following a null
    // pointer.
    if (!target || !follower)
        return true;
    GVGLObject* cast = target->mCastOfSprite();
    // A sprite without a cast has no links to follow, so only the sprite itself is ruled out.
    // Example: if A already follows B, then B following A is refused, because A's chain reaches B.
    return target == follower || (cast && cast->IsCircularLinkedSprite(follower));
}

// A link row: the sprite menu button, the linked sprite's name and the
// unlink button, beside the caption but apart from the value columns (a
// text button there would widen every row's stepper column).
QHBoxLayout* linkRow(QWidget* menu, QWidget* name, QWidget* unlink)
{
    // The row has no parent yet; the grid it is added to takes ownership. The stretch of 1 lets
    // the name take the spare width while both buttons keep theirs.
    auto* row = new QHBoxLayout;
    row->addWidget(menu);
    row->addWidget(name, 1);
    row->addWidget(unlink);
    return row;
}

} // namespace

// ---- building the controls --------------------------------------------------------------

QWidget* GVInspectorLinksPage::BuildCameraPane(ANColorPanel* colorPanel)
{
    // Both pane builders store the panel, since eventFilter finds the colour dialog through it.
    // The pane returned below has no parent, so the caller takes it over.
    mColorPanel = colorPanel;
    // Camera page: channels 17-24 and 68, the viewport codes.
    auto* camera = new QWidget;
    auto* cgrid = new QGridLayout(camera);
    cgrid->setVerticalSpacing(1);
    int row = 0;
    for (int c : {17, 18, 19, 20, 21, 22, 23, 24, 68})
        mInspector->channelRows()->AddChannelRow(camera, cgrid, row++, c);
    const char* cameraCaptions[] = {"Distance", "Origin X", "Origin Y", "Width", "Height", "Border"};
    // The six codes from kCameraDistance on must be consecutive and in the order of the captions:
    // CameraFixedSlider turns a code back into an index by subtracting kCameraDistance, so Border,
    // at i = 5, is found as kCameraDistance + 5.
    for (int i = 0; i < 6; ++i)
        mCameraFixedSliders[size_t(i)] = AddSliderRow(
            camera, cgrid, row++, castparam::kCameraDistance + i, platform::localized(cameraCaptions[i]), false);
    // Nine channel rows and six fixed rows have been added, so row is 15 and row - 6 is 9, the
    // Distance row, whose caption sits in column 0. A row added between the loop and this call
    // would shift that, and another row's label would change to "Zoom".
    BuildCameraChooserControls(camera, cgrid, row, qobject_cast<QLabel*>(cgrid->itemAtPosition(row - 6, 0)->widget()),
                               colorPanel);
    cgrid->setRowStretch(row, 1);
    return camera;
}

QWidget* GVInspectorLinksPage::BuildLightPane(ANColorPanel* colorPanel)
{
    mColorPanel = colorPanel;
    // Light page: channels 25-33, the three colour wells (34-45).
    auto* light = new QWidget;
    auto* lgrid = new QGridLayout(light);
    lgrid->setVerticalSpacing(1);
    int row = 0;
    for (int c = 25; c <= 33; ++c)
        mInspector->channelRows()->AddChannelRow(light, lgrid, row++, c);
    mLightKindPopUp = new QComboBox(light);
    const char* kindTitles[] = {"Directional", "Point", "Spot"};
    // The item data is the kind's number: 0 directional, 1 point, 2 spot. ChooseSpriteLightKind
    // treats kind 2 apart from the others, so the order of the titles matters.
    for (int k = 0; k < 3; ++k)
        mLightKindPopUp->addItem(platform::localized(kindTitles[k]), k);
    mLightKindPopUp->setEnabled(false);
    // activated is sent for a choice of the user, not for setCurrentIndex, so a refresh of the
    // pop-up does not run the chooser and make an undo step.
    connect(mLightKindPopUp, &QComboBox::activated, this,
            [this](int index) { ChooseSpriteLightKind(mLightKindPopUp->itemData(index).toInt()); });
    lgrid->addWidget(new QLabel(platform::localized("Kind"), light), row, 0);
    lgrid->addWidget(mLightKindPopUp, row++, 1, 1, 6);
    const char* wellCaptions[] = {"Ambient", "Diffuse", "Specular"};
    for (int i = 0; i < 3; ++i) {
        // Each well covers four channels, red, green, blue and alpha: 34-37 ambient, 38-41
        // diffuse, 42-45 specular. FinishLightColorGesture tells the wells apart by these first
        // numbers.
        const int first = 34 + 4 * i;
        auto* well = new ANLightColorWell(mInspector, colorPanel, first, light);
        auto* kf = new ANKeyFrameButton(mInspector, first, light);
        well->setKf(kf);
        well->setEnabled(false);
        mLightWells[size_t(i)] = well;
        connect(well, &ANColorWell::colorChosen, this, [this, well] { ChooseSpriteLightColor(well); });
        // The filter sits on the application because the dialog is a window of its own, outside
        // this page. mWatchingColorDialog keeps it to one installation for the three wells, and
        // until the first click on a well the page does not watch the application's events.
        connect(well, &QPushButton::clicked, this, [this] {
            // Presses in the colour dialog end its gestures.
            if (!mWatchingColorDialog) {
                qApp->installEventFilter(this);
                mWatchingColorDialog = true;
            }
        });
        lgrid->addWidget(new QLabel(platform::localized(wellCaptions[i]), light), row, 0);
        lgrid->addWidget(well, row, 1, 1, 2);
        lgrid->addWidget(kf, row, 4);
        ++row;
        const auto components = well->GetColorComponents();
        for (int k = 0; k < 4; ++k)
            mInspector->channelRows()->SetParameterControl(first + k, components[size_t(k)]);
    }
    BuildLightChooserControls(light, lgrid, row);
    // The light's own values beside its channels: its size and the three
    // factors of its fall-off with the distance.
    const std::pair<int, const char*> fixedRows[] = {{castparam::kLightSize, "Light Size"},
                                                     {castparam::kLightDecayConstant, "Constant Decay"},
                                                     {castparam::kLightDecayLinear, "Linear Decay"},
                                                     {castparam::kLightDecayQuadratic, "Quadratic Decay"}};
    // fixedRows needs an entry for each slider of mLightFixedSliders, as the loop runs over that
    // array's size and not over the table. EnableChooserOutlets reads the codes back from the
    // sliders' tags.
    for (size_t i = 0; i < mLightFixedSliders.size(); ++i)
        mLightFixedSliders[i] = AddSliderRow(light, lgrid, row++, fixedRows[i].first,
                                             platform::localized(fixedRows[i].second), false);
    auto* onStage = new QCheckBox(platform::localized("On Stage"), light);
    onStage->setProperty("tag", castparam::kLightOnStage);
    onStage->setEnabled(false);
    connect(onStage, &QCheckBox::clicked, this, [this] { ChooseLightOnStage(); });
    lgrid->addWidget(onStage, row++, 0, 1, 4);
    mLightOnStageOn = onStage;
    lgrid->setRowStretch(row, 1);
    return light;
}

void GVInspectorLinksPage::BuildCameraChooserControls(QWidget* page, QGridLayout* grid, int& row, QLabel* distanceLabel,
                                                      ANColorPanel* colorPanel)
{
    // Makes one box, disabled at first, and moves row on. It listens to clicked rather than
    // toggled: setChecked in EnableChooserOutlets does not send clicked, so a refresh changes no
    // camera.
    auto addCheck = [&](const char* title, int tag, void (GVInspectorLinksPage::*chooser)(bool)) {
        auto* box = new QCheckBox(platform::localized(title), page);
        box->setProperty("tag", tag);
        box->setEnabled(false);
        connect(box, &QCheckBox::clicked, this, [this, chooser](bool on) { (this->*chooser)(on); });
        grid->addWidget(box, row++, 0, 1, 4);
        return box;
    };
    // The distance row is the first fixed-value row: its caption says
    // "Zoom" for an orthographic camera.
    mCameraDistanceZoomLabel = distanceLabel;
    mCameraOrtho = addCheck("Orthographic", castparam::kCameraOrtho, &GVInspectorLinksPage::ChooseCameraOrtho);
    mCameraDepth = addCheck("Depth Test", castparam::kCameraDepth, &GVInspectorLinksPage::ChooseCameraDepth);
    mCameraClearDepthBuffer =
        addCheck("Clear Depth Buffer", castparam::kCameraClearDepthBuffer, &GVInspectorLinksPage::ChooseCameraClearDepthBuffer);
    // The lock button is made by the geometry page, which therefore has to exist before this pane
    // is built.
    grid->addWidget(mInspector->geometryPage()->AddLockButton(page, castparam::kCameraWidth), row++, 0);
    mCameraBorderColor = new ANColorWell(colorPanel, page);
    mCameraBorderColor->setTag(castparam::kCameraBorderColor);
    mCameraBorderColor->setEnabled(false);
    connect(mCameraBorderColor, &ANColorWell::colorChosen, this,
            [this](ANColorWell* well) { ChooseCameraBorderColor(well->color()); });
    grid->addWidget(new QLabel(platform::localized("Border Color"), page), row, 0);
    grid->addWidget(mCameraBorderColor, row++, 1, 1, 2);
    const std::pair<int, const char*> links[] = {{castparam::kCameraEyeLink, "Eye"},
                                                 {castparam::kCameraTargetLink, "Target"}};
    for (const auto& [tag, title] : links) {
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
        // tag comes from a structured binding, which C++17 lambdas cannot capture by name. The
        // copy made by tag = tag also keeps its value after the loop.
        connect(unlink, &QToolButton::clicked, this, [this, tag = tag] { ChooseUnlinkSpriteCamera(tag); });
        grid->addWidget(new QLabel(platform::localized(title), page), row, 0);
        grid->addLayout(linkRow(linkBtn, name, unlink), row++, 1, 1, 6);
        o = LinkOutlets{linkBtn, name, unlink};
    }
}

void GVInspectorLinksPage::BuildLightChooserControls(QWidget* page, QGridLayout* grid, int& row)
{
    // Same layout as the camera's link rows. The accessors lightSourceLinkedSpriteName and
    // lightTargetLinkedSpriteName cast to GVLightLinkField, so the name fields stored here must be
    // of that class.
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

QWidget* GVInspectorLinksPage::BuildCounterPage()
{
    auto* page = new QWidget;
    page->setObjectName(QString::number(kCounterKind));
    auto* grid = new QGridLayout(page);
    int row = 0;
    mCounterParameterPopUp = new QComboBox(page);
    // The time sources; the channels of the source sprite follow them.
    const std::pair<int, const char*> sources[] = {{-1, "Seconds (Sprite)"},
                                                   {-2, "Minutes (Sprite)"},
                                                   {-3, "Seconds (Playback)"},
                                                   {-4, "Minutes (Playback)"}};
    // Sources have negative tags and channels start at 0, so one pop-up can hold both.
    // SetCounterParameterSpriteLinkOutlets removes and refills only tags from 0 up; these four
    // stay at indexes 0 to 3, and source -1 at index 0 is the fallback.
    for (const auto& [tag, title] : sources)
        mCounterParameterPopUp->addItem(platform::localized(title), tag);
    mCounterParameterPopUp->setEnabled(false);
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
    // What is shown: offset + the source's value x scale.
    mCounterScaleSlider = AddSliderRow(page, grid, row++, castparam::kCounterScale, platform::localized("Scale"), false);
    mCounterOffsetSlider =
        AddSliderRow(page, grid, row++, castparam::kCounterOffset, platform::localized("Offset"), false);
    grid->setRowStretch(row, 1);
    return page;
}

// Builds the link row and the two mode pop-ups for following another sprite's positions. This link
// is open to sprites of any kind, so its choosers test no kind, unlike those of the camera, light
// and counter links.
void GVInspectorLinksPage::BuildPositionLinkControls(QWidget* page, QVBoxLayout* layout)
{
    layout->addWidget(new QLabel(platform::localized("Position Link"), page));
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
    // The data runs from -1 to 5, one below the index: "Off" is -1, "X" 0, "-X" 1 and "-Z" 5. The
    // chooser passes this number to SetLookAhead, and the refresh finds the item again by it.
    for (int i = 0; i < 7; ++i)
        mLookAheadPopUp->addItem(platform::localized(sides[i]), i - 1);
    mLookAheadPopUp->setToolTip(platform::localized("Look Ahead"));
    mLoopModePopUp = new QComboBox(page);
    mLoopModePopUp->setProperty("tag", castparam::kLinkedSpriteLoopMode);
    mLoopModePopUp->setToolTip(platform::localized("Loop Mode"));
    const char* loops[] = {"No Loop", "Loop", "Ping-Pong"};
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
    mLinkOutlets[castparam::kLinkedPosSprite] = LinkOutlets{linkBtn, mPositionsLinkedSpriteName, mPositionsUnlinkSpriteBtn};
}

// Returns null for a tag whose pane has not been built, and uses find rather than operator[] so
// that asking does not add an empty entry. Callers test for null, which lets a refresh run while
// some panes are missing.
GVInspectorLinksPage::LinkOutlets* GVInspectorLinksPage::LinkOutletsFor(int linkTag)
{
    const auto it = mLinkOutlets.find(linkTag);
    return it == mLinkOutlets.end() ? nullptr : &it->second;
}

const GVInspectorLinksPage::LinkOutlets* GVInspectorLinksPage::LinkOutletsFor(int linkTag) const
{
    const auto it = mLinkOutlets.find(linkTag);
    return it == mLinkOutlets.end() ? nullptr : &it->second;
}

QAbstractButton* GVInspectorLinksPage::LinkButton(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->link : nullptr;
}

QAbstractButton* GVInspectorLinksPage::UnlinkButton(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->unlink : nullptr;
}

QLineEdit* GVInspectorLinksPage::LinkedSpriteName(int linkTag) const
{
    const LinkOutlets* o = LinkOutletsFor(linkTag);
    return o ? o->name : nullptr;
}

// The static_cast holds because BuildCameraChooserControls puts a GVCameraLinkField under this
// tag; LinkedSpriteName only knows it as a QLineEdit. Before the pane is built the result is null.
// The accessors below rest on their builders in the same way.
GVCameraLinkField* GVInspectorLinksPage::cameraEyeLinkedSpriteName() const
{
    return static_cast<GVCameraLinkField*>(LinkedSpriteName(castparam::kCameraEyeLink));
}

GVCameraLinkField* GVInspectorLinksPage::cameraTargetLinkedSpriteName() const
{
    return static_cast<GVCameraLinkField*>(LinkedSpriteName(castparam::kCameraTargetLink));
}

GVLightLinkField* GVInspectorLinksPage::lightSourceLinkedSpriteName() const
{
    return static_cast<GVLightLinkField*>(LinkedSpriteName(castparam::kLightSourceLink));
}

GVLightLinkField* GVInspectorLinksPage::lightTargetLinkedSpriteName() const
{
    return static_cast<GVLightLinkField*>(LinkedSpriteName(castparam::kLightTargetLink));
}

GVCounterLinkField* GVInspectorLinksPage::counter2DParameterLinkedSpriteName() const
{
    return static_cast<GVCounterLinkField*>(LinkedSpriteName(kCounterLinkTag));
}

// Index 0 is the distance, 1 to 4 the viewport and 5 the border. A code outside this range gives
// null, so callers test the result.
ANSlider* GVInspectorLinksPage::CameraFixedSlider(int code) const
{
    const int i = code - castparam::kCameraDistance;
    return i >= 0 && i < 6 ? mCameraFixedSliders[size_t(i)] : nullptr;
}

// ---- sprite menus ---------------------------------------------------------------------------

void GVInspectorLinksPage::PutSpriteHierarchyFromItem(GVTreeNode* item, QMenu* menu, int linkTag, bool filterAncestors)
{
    // Adds the item and, by recursion, its children as a submenu. An item without a sprite is
    // dropped with everything below it.
    GVSprite* sprite = item ? item->mSpriteOfItem() : nullptr;
    if (!sprite || !menu)
        return;
    QAction* action = menu->addAction(chooserCastIcon(sprite), item->name());
    if (filterAncestors) {
        // One selected sprite that would close a cycle is enough to grey the item out. Example:
        // with A and B selected, A cannot be picked as target, even if B alone could follow it.
        // Without the filter the items stay enabled and the setters do the test.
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
    if (item->numberOfChildren() > 0) {
        // The submenu's parent is the menu above it, so the whole tree of menus goes when the top
        // one is deleted.
        auto* sub = new QMenu(item->name(), menu);
        action->setMenu(sub);
        for (int i = 0; i < item->numberOfChildren(); ++i)
            PutSpriteHierarchyFromItem(item->childAtIndex(i), sub, linkTag, filterAncestors);
    }
}

// Returns null when there is no current sprite or its kind does not fit the tag, which
// popUpLinkMenu takes as nothing to show. kScriptLinkTag falls under default too. The caller owns
// the menu.
std::unique_ptr<QMenu> GVInspectorLinksPage::SpriteLinkMenu(int linkTag)
{
    GVSprite* s = currentSprite();
    if (!s)
        return nullptr;
    switch (linkTag) {
    case castparam::kCameraEyeLink:
    case castparam::kCameraTargetLink:
        if (CurrentSpriteKind() != kCameraKind)
            return nullptr;
        break;
    case castparam::kLightSourceLink:
    case castparam::kLightTargetLink:
        if (CurrentSpriteKind() != kLightKind)
            return nullptr;
        break;
    case kCounterLinkTag:
        if (CurrentSpriteKind() != kCounterKind)
            return nullptr;
        break;
    case castparam::kLinkedPosSprite: break;
    default: return nullptr;
    }
    // Without a timeline or a root the menu stays empty but is still returned. The root itself is
    // not offered, only what lies below it.
    ANTimelineSink* timeline = mainObj() ? mainObj()->oSpritesObj() : nullptr;
    GVTreeNode* root = timeline ? timeline->mRootNode() : nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setTitle(QStringLiteral("ContextSprites"));
    menu->setObjectName(QStringLiteral("ContextSprites"));
    if (root)
        for (int i = 0; i < root->numberOfChildren(); ++i)
            PutSpriteHierarchyFromItem(root->childAtIndex(i), menu.get(), linkTag, true);
    return menu;
}

namespace {

// Takes over the menu and deletes it on return. exec blocks until the menu closes, and the picked
// item's handler runs inside that call, while the menu and its actions still exist.
void popUpLinkMenu(std::unique_ptr<QMenu> menu, QAbstractButton* sender)
{
    if (!menu)
        return;
    // The point (0, height) is the button's lower left corner, so the menu opens just below it;
    // without a button it opens at the mouse.
    const QPoint at = sender ? sender->mapToGlobal(QPoint(0, sender->height())) : QCursor::pos();
    menu->exec(at);
}

// A missing sender, or one without the property, gives 0. The camera, light and counter choosers
// below compare the result with the tags of their own rows before they open a menu.
int senderTag(QAbstractButton* sender)
{
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

void GVInspectorLinksPage::ChooseLinkSpriteCamera(QAbstractButton* sender)
{
    const int tag = senderTag(sender);
    if (tag == castparam::kCameraEyeLink || tag == castparam::kCameraTargetLink)
        popUpLinkMenu(SpriteLinkMenu(tag), sender);
}

void GVInspectorLinksPage::ChooseLinkSpriteLight(QAbstractButton* sender)
{
    const int tag = senderTag(sender);
    if (tag == castparam::kLightSourceLink || tag == castparam::kLightTargetLink)
        popUpLinkMenu(SpriteLinkMenu(tag), sender);
}

void GVInspectorLinksPage::ChooseLinkSpritePositions(QAbstractButton* sender)
{
    popUpLinkMenu(SpriteLinkMenu(castparam::kLinkedPosSprite), sender);
}

void GVInspectorLinksPage::ChooseLinkSpriteCounter(QAbstractButton* sender)
{
    if (senderTag(sender) == kCounterLinkTag)
        popUpLinkMenu(SpriteLinkMenu(kCounterLinkTag), sender);
}

// The link menus all end here: each item carries its row's tag, and the tag picks the setter. A
// row with a new tag needs a case here as well as in SpriteLinkMenu; a tag without a case is
// ignored. The script's link belongs to the inspector and not to this page.
void GVInspectorLinksPage::LinkHandleFromPopUp(int linkTag, GVSprite* target)
{
    switch (linkTag) {
    case castparam::kCameraEyeLink: SetLinkCameraEyeToSpriteFromPopUp(target); break;
    case castparam::kCameraTargetLink: SetLinkCameraTargetToSpriteFromPopUp(target); break;
    case castparam::kLightSourceLink: SetLinkLightSourceToSpriteFromPopUp(target); break;
    case castparam::kLightTargetLink: SetLinkLightTargetToSpriteFromPopUp(target); break;
    case castparam::kLinkedPosSprite: SetLinkPositionsToSpriteFromPopUp(target); break;
    case kCounterLinkTag: SetLinkCounterToSpriteFromPopUp(target); break;
    case kScriptLinkTag: mInspector->SetLinkScriptToSpriteFromPopUp(target); break;
    default: break;
    }
}

// ---- camera choosers ------------------------------------------------------------------------

void GVInspectorLinksPage::ChooseCameraBorderColor(const QColor& color)
{
    // This tests the current sprite only. The sprites handed to the function below may be of other
    // kinds, so it tests each one again through cameraOf and returns false for those it leaves
    // alone. The other kind-bound choosers run through RunChooser follow the same pattern.
    if (CurrentSpriteKind() != kCameraKind)
        return;
    const QColor rgb = color.toRgb();
    // The function captures rgb by reference, so it is valid only while this method runs;
    // RunChooser must not keep it for later.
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

void GVInspectorLinksPage::ChooseCameraOrtho(bool on)
{
    if (CurrentSpriteKind() != kCameraKind)
        return;
    GVSprite* current = currentSprite();
    RunChooser(
        castparam::kCameraOrtho, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            if (!cam)
                return false;
            cam->SetOrtho(on);
            // Has to come before the field is filled: the distance is read back after the camera
            // has taken in the switch.
            cam->CameraUpdateValues();
            // Only the current sprite is shown in the controls; other cameras change without
            // touching the label or the field.
            if (s == current) {
                SetCameraDistanceField(s->GetTimeParameter(castparam::kCameraDistance));
                if (mCameraDistanceZoomLabel)
                    mCameraDistanceZoomLabel->setText(platform::localized(on ? "Zoom" : "Distance"));
            }
            return true;
        },
        "Set Camera Ortho", "Set Cameras Ortho");
}

void GVInspectorLinksPage::ChooseCameraDepth(bool on)
{
    if (CurrentSpriteKind() != kCameraKind)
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

void GVInspectorLinksPage::ChooseCameraClearDepthBuffer(bool on)
{
    if (CurrentSpriteKind() != kCameraKind)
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

void GVInspectorLinksPage::SetLinkCameraEyeToSpriteFromPopUp(GVSprite* target)
{
    if (CurrentSpriteKind() != kCameraKind || !target)
        return;
    RunChooser(
        castparam::kCameraEyeLink, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
            // The menu already greys such targets out, but this setter can also be reached through
            // GVInspector without a menu. The test is made for each sprite, so in a selection some
            // cameras can take the link while others keep what they had.
            if (!cam || closesCycle(target, s))
                return false;
            cam->LinkEyeToSprite(target);
            return true;
        },
        "Link Camera Eye", "Link Cameras Eye");
    // Refreshed even if no camera took the link, so name, icon and unlink button show the link
    // that really holds.
    EnableChooserOutlets(currentSprite(), currentSprite() ? currentSprite()->mCastOfSprite() : nullptr);
}

void GVInspectorLinksPage::SetLinkCameraTargetToSpriteFromPopUp(GVSprite* target)
{
    if (CurrentSpriteKind() != kCameraKind || !target)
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

void GVInspectorLinksPage::ChooseUnlinkSpriteCamera(int tag)
{
    if (CurrentSpriteKind() != kCameraKind
        || (tag != castparam::kCameraEyeLink && tag != castparam::kCameraTargetLink))
        return;
    // One method serves both ends of the camera: eye picks the link that is tested, the link that
    // is cleared and the titles. A camera without a link at that end is left alone.
    const bool eye = tag == castparam::kCameraEyeLink;
    RunChooser(
        tag, {},
        [&](GVSprite* s) {
            GVGLCamera* cam = cameraOf(s);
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

void GVInspectorLinksPage::SetLinkLightSourceToSpriteFromPopUp(GVSprite* target)
{
    // Works as the camera's eye link does, but passes the refresh to RunChooser as its last
    // argument instead of calling it afterwards.
    if (CurrentSpriteKind() != kLightKind || !target)
        return;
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

void GVInspectorLinksPage::SetLinkLightTargetToSpriteFromPopUp(GVSprite* target)
{
    if (CurrentSpriteKind() != kLightKind || !target)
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

void GVInspectorLinksPage::ChooseUnlinkSpriteLight(int tag)
{
    if (CurrentSpriteKind() != kLightKind
        || (tag != castparam::kLightSourceLink && tag != castparam::kLightTargetLink))
        return;
    const bool source = tag == castparam::kLightSourceLink;
    RunChooser(
        tag, {},
        [&](GVSprite* s) {
            GVGLLight* light = lightOf(s);
            // The two ends are tested apart: a light with only a source link ignores an unlink of
            // its target.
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

void GVInspectorLinksPage::SetLinkPositionsToSpriteFromPopUp(GVSprite* target)
{
    if (!target)
        return;
    RunChooser(
        castparam::kLinkedPosSprite, {},
        [&](GVSprite* s) {
            // The test is for a cast at all, not for a class, because the position link is part of
            // GVGLObject itself.
            GVGLObject* cast = s->mCastOfSprite();
            if (!cast || closesCycle(target, s))
                return false;
            cast->LinkPositionsToSprite(target);
            return true;
        },
        "Link Sprite", "Link Sprites");
    EnableOutlets();
}

void GVInspectorLinksPage::ChooseUnlinkSpritePositions()
{
    RunChooser(
        castparam::kLinkedPosSprite, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            // Sprites that follow nothing are left alone; the others are released by linking to
            // null.
            if (!cast || !cast->mLinkedSprite())
                return false;
            cast->LinkPositionsToSprite(nullptr);
            return true;
        },
        "Unlink Sprite", "Unlink Sprites", [this] { EnableOutlets(); });
}

void GVInspectorLinksPage::ChooseLookAhead(int side)
{
    RunChooser(
        castparam::kLookAhead, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            // A sprite already set to this side returns false, so choosing the shown item again
            // changes nothing. The loop mode below keeps the same rule, while the camera switches
            // write in any case.
            if (!cast || cast->mLookAhead() == side)
                return false;
            cast->SetLookAhead(side);
            return true;
        },
        "Set Link Sprite Side", "Set Link Sprites Side");
}

void GVInspectorLinksPage::ChooseLinkedSpriteLoopMode(int mode)
{
    RunChooser(
        castparam::kLinkedSpriteLoopMode, {},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            if (!cast || cast->mLinkedSpriteLoopMode() == mode)
                return false;
            cast->SetLinkedSpriteLoopMode(mode);
            return true;
        },
        "Set Link Sprite Loop Mode", "Set Link Sprites Loop Mode");
}

// ---- counter --------------------------------------------------------------------------------

void GVInspectorLinksPage::Choose2DCounterParameterPopUp(int source)
{
    if (CurrentSpriteKind() != kCounterKind)
        return;
    RunChooser(
        castparam::kCounterSource, {QStringLiteral("gParameter")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            if (!counter)
                return false;
            // Fixed parameters are floats, so the tag is stored as one, -3 as -3.0, and
            // SetCounterParameterSpriteLinkOutlets truncates it back to an int. Negative values
            // are time sources, values from 0 up are channels.
            counter->SetFixedParameter(castparam::kCounterSource, float(source));
            return true;
        },
        "Set Counter Parameter", "Set Counter Parameter");
    EnableOutlets();
}

void GVInspectorLinksPage::SetLinkCounterToSpriteFromPopUp(GVSprite* target)
{
    if (CurrentSpriteKind() != kCounterKind || !target)
        return;
    RunChooser(
        kCounterLinkTag, {QStringLiteral("parameterSpriteHierarchicalIndex")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            // The counter reads a value from the target, so a target whose chain leads back to the
            // counter is refused.
            if (!counter || closesCycle(target, s))
                return false;
            counter->LinkParameterToSprite(target);
            return true;
        },
        "Link Sprite Counter", "Link Sprites Counter", [this] { EnableOutlets(); });
}

void GVInspectorLinksPage::ChooseUnlinkSpriteCounter()
{
    if (CurrentSpriteKind() != kCounterKind)
        return;
    RunChooser(
        kCounterLinkTag, {QStringLiteral("parameterSpriteHierarchicalIndex")},
        [&](GVSprite* s) {
            GVGL2DCounter* counter = counterOf(s);
            if (!counter || !counter->GetParameterLinkedSprite())
                return false;
            // With the link gone, the refresh shows the name as "me" and fills the source pop-up
            // from the channel rows' flags instead of the linked sprite's.
            counter->LinkParameterToSprite(nullptr);
            return true;
        },
        "Unlink Sprite Counter", "Unlink Sprites Counter", [this] { EnableOutlets(); });
}

// ---- link displays --------------------------------------------------------------------------

namespace {

// Each control may be null and is then left alone. EnableChooserOutlets uses this for the position
// link, where the unlink button also depends on the lock and is set separately.
void showLink(QAbstractButton* link, QLineEdit* name, QAbstractButton* unlink, GVSprite* sprite)
{
    if (name)
        name->setText(sprite ? kLinkedNameIndent + sprite->name() : QString());
    if (link)
        link->setIcon(sprite ? chooserCastIcon(sprite) : inspectorpictures::icon(kNoLinkIcon));
    if (unlink)
        unlink->setEnabled(sprite != nullptr);
}

} // namespace

void GVInspectorLinksPage::SetCameraSpriteLinkOutlets(GVSprite* sprite, int field)
{
    if (field != castparam::kCameraEyeLink && field != castparam::kCameraTargetLink)
        return;
    if (LinkOutlets* o = LinkOutletsFor(field))
        showLink(o->link, o->name, o->unlink, sprite);
}

void GVInspectorLinksPage::SetLightSpriteLinkOutlets(GVSprite* sprite, int field)
{
    // Only the light's two tags pass, so another link row cannot be overwritten. The state given
    // to the unlink button here stands, while for cameras EnableChooserOutlets sets it again with
    // the lock.
    if (field != castparam::kLightSourceLink && field != castparam::kLightTargetLink)
        return;
    if (LinkOutlets* o = LinkOutletsFor(field))
        showLink(o->link, o->name, o->unlink, sprite);
}

// Shows the counter's link and rebuilds the channel part of the source pop-up for the sprite it
// reads from. It may also write: a stored source that the new list lacks is replaced in the cast.
// sprite is null when the counter reads from its own sprite.
void GVInspectorLinksPage::SetCounterParameterSpriteLinkOutlets(GVSprite* sprite)
{
    LinkOutlets* o = LinkOutletsFor(kCounterLinkTag);
    if (!o || !mCounterParameterPopUp)
        return;
    const QString name = sprite ? sprite->name() : platform::localized("me");
    // The caller has to enable or disable the field before this call; while it is disabled its
    // text is kept empty.
    o->name->setText(o->name->isEnabled() ? kLinkedNameIndent + name : QString());
    o->unlink->setEnabled(sprite != nullptr);
    o->link->setIcon(sprite ? chooserCastIcon(sprite) : inspectorpictures::icon(kNoLinkIcon));

    // A linked sprite offers its own channels; without a link the flags come from the channel
    // rows.
    const GVParameterFlags flags = sprite ? sprite->GetParametersFlags() : mInspector->channelRows()->parametersFlags();
    // Runs from the end because removeItem shifts the later items down; counting up would skip the
    // item after each removed one. The sources -1 to -4 fail the test and stay.
    for (int i = mCounterParameterPopUp->count() - 1; i >= 0; --i) {
        const int tag = mCounterParameterPopUp->itemData(i).toInt();
        if (tag >= 0 && tag < kGVParameterCount)
            mCounterParameterPopUp->removeItem(i);
    }
    // Only flagged channels are offered. The channel number is the item data, so it still names
    // the channel when the list has gaps. A channel beyond the list of names shows its number.
    for (int c = 0; c < kGVParameterCount; ++c)
        if (flags[size_t(c)]) {
            const QString title =
                c < gLocalizedParameterNames.size() ? gLocalizedParameterNames.at(c) : QString::number(c);
            mCounterParameterPopUp->addItem(title, c);
        }
    // An unknown tag gives index -1, which clears the pop-up's selection; the result says whether
    // the tag was found.
    auto select = [this](int tag) {
        const int index = mCounterParameterPopUp->findData(tag);
        mCounterParameterPopUp->setCurrentIndex(index);
        return index >= 0;
    };
    GVSprite* current = currentSprite();
    GVGLObject* cast = current ? current->mCastOfSprite() : nullptr;
    if (CurrentSpriteKind() != kCounterKind || !cast) {
        select(-1);
        return;
    }
    const int v = int(std::trunc(cast->GetFixedParameter(castparam::kCounterSource)));
    const bool found = select(v);
    if (!found) {
        // A source the linked sprite does not have falls back to the
        // sprite's own seconds.
        select(-1);
        // Written straight into the cast, not through RunChooser, so that the counter and the
        // pop-up agree. Example: with source 30 and a new link to a sprite without channel 30, the
        // first select fails and both go to -1.
        cast->SetFixedParameter(castparam::kCounterSource, -1.0f);
    }
    // The row of channel 64 is usable only while the counter shows channel 64 of its own sprite,
    // thus with no link. After a fallback, found is false and the row is disabled.
    if (ANParameterControl* own = mInspector->channelRows()->ParameterControl(kCounterLinkTag))
        own->SetParameterEnabled(found && v == kCounterLinkTag && !sprite);
}

void GVInspectorLinksPage::SetCameraDistanceField(float value)
{
    if (ANSlider* slider = CameraFixedSlider(castparam::kCameraDistance))
        slider->setFloatValue(value);
}

void GVInspectorLinksPage::SetCameraViewport(const QRectF& viewport)
{
    const double values[] = {viewport.x(), viewport.y(), viewport.width(), viewport.height()};
    // Origin X, origin Y, width and height need consecutive codes in this order, as the index is
    // added to kCameraOriginX.
    for (int i = 0; i < 4; ++i)
        if (ANSlider* slider = CameraFixedSlider(castparam::kCameraOriginX + i))
            slider->setFloatValue(float(values[i]));
}

void GVInspectorLinksPage::SetOutletCameraViewPointCurrentValue()
{
    GVSprite* s = currentSprite();
    if (!s || s->mSpriteKind() != kCameraKind)
        return;
    // Refreshes the four viewport sliders, up to and including kCameraHeight; distance and border
    // keep what they show.
    for (int code = castparam::kCameraOriginX; code <= castparam::kCameraHeight; ++code)
        if (ANSlider* slider = CameraFixedSlider(code))
            slider->setFloatValue(s->GetTimeParameter(code));
}

// ---- refresh --------------------------------------------------------------------------------

void GVInspectorLinksPage::EnableChooserOutlets(GVSprite* s, GVGLObject* cast)
{
    // Both s and cast may be null. The lock holds back the position modes, the unlink buttons of
    // position and camera and the camera's pane; the position's link button, the counter and the
    // light ignore it.
    const bool locked = s && s->GetLocked();
    // Position link.
    if (LinkOutlets* o = LinkOutletsFor(castparam::kLinkedPosSprite)) {
        GVSprite* linked = cast ? cast->mLinkedSprite() : nullptr;
        // Passing no unlink button leaves its state to the end of this block, where the lock is
        // added.
        showLink(o->link, o->name, nullptr, linked);
        o->link->setEnabled(s != nullptr);
        const bool editable = s && cast && !locked;
        if (mLookAheadPopUp && mLoopModePopUp) {
            // Without a cast, or with a value the list lacks, index 0 is shown: "Off" and "No
            // Loop".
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
    const bool counter = s && CurrentSpriteKind() == kCounterKind;
    if (LinkOutlets* o = LinkOutletsFor(kCounterLinkTag)) {
        o->link->setEnabled(counter);
        // Set before SetCounterParameterSpriteLinkOutlets is called, which reads this state to
        // decide whether to write a name.
        o->name->setEnabled(counter);
        if (mCounterParameterPopUp) {
            mCounterParameterPopUp->setEnabled(counter);
            GVGL2DCounter* c = counter ? dynamic_cast<GVGL2DCounter*>(cast) : nullptr;
            SetCounterParameterSpriteLinkOutlets(c ? c->GetParameterLinkedSprite() : nullptr);
            if (!counter)
                mCounterParameterPopUp->setCurrentIndex(0);
        }
    }
    const std::pair<ANSlider*, int> counterSliders[] = {{mCounterScaleSlider, castparam::kCounterScale},
                                                        {mCounterOffsetSlider, castparam::kCounterOffset}};
    for (const auto& [slider, code] : counterSliders) {
        if (!slider)
            continue;
        slider->setEnabled(counter && cast);
        if (counter && cast) {
            // The range comes first, so the value is set against the limits of its own code and
            // not against former ones.
            slider->SetMinMax(code);
            slider->setFloatValue(cast->GetFixedParameter(code));
        }
    }

    // Camera links and pane.
    GVGLCamera* cam = s && CurrentSpriteKind() == kCameraKind ? dynamic_cast<GVGLCamera*>(cast) : nullptr;
    // Called with null too, so the rows of a former camera are emptied when another kind is
    // current. This sets the unlink buttons by the link alone; the lock is added at the end of the
    // block below.
    SetCameraSpriteLinkOutlets(cam ? cam->mEyeSprite() : nullptr, castparam::kCameraEyeLink);
    SetCameraSpriteLinkOutlets(cam ? cam->mTargetSprite() : nullptr, castparam::kCameraTargetLink);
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
        if (mCameraOrtho)
            mCameraOrtho->setChecked(cam->GetOrtho());
        if (mCameraDepth)
            mCameraDepth->setChecked(cam->GetDepth());
        if (mCameraClearDepthBuffer)
            mCameraClearDepthBuffer->setChecked(cam->GetClearDepthBuffer());
        // Widgets that have not been built are null in the list and are skipped. The list type is
        // spelled out because the entries are pointers of different classes.
        for (QWidget* w : std::initializer_list<QWidget*>{mCameraBorderColor, mCameraOrtho, mCameraDepth,
                                                          mCameraClearDepthBuffer,
                                                          LinkButton(castparam::kCameraEyeLink),
                                                          LinkButton(castparam::kCameraTargetLink)})
            if (w)
                w->setEnabled(!locked);
        for (ANSlider* f : mCameraFixedSliders)
            if (f)
                f->setEnabled(!locked);
        // Has to follow SetCameraSpriteLinkOutlets above, which would otherwise switch the button
        // on again for a locked camera.
        if (QAbstractButton* b = UnlinkButton(castparam::kCameraEyeLink))
            b->setEnabled(!locked && cam->mEyeSprite());
        if (QAbstractButton* b = UnlinkButton(castparam::kCameraTargetLink))
            b->setEnabled(!locked && cam->mTargetSprite());
    }

    // Light kind.
    if (mLightKindPopUp) {
        const bool lightKind = s && CurrentSpriteKind() == kLightKind && cast;
        mLightKindPopUp->setEnabled(lightKind);
        // The kind is stored as a float: 2.0 gives kind 2, "Spot". For other sprites the pop-up
        // shows kind 0 and is disabled.
        const int kind = lightKind ? int(std::trunc(cast->GetFixedParameter(castparam::kLightKind))) : 0;
        const int index = mLightKindPopUp->findData(kind);
        mLightKindPopUp->setCurrentIndex(index < 0 ? 0 : index);
    }

    // Light links: the lock is not considered.
    GVGLLight* light = s && CurrentSpriteKind() == kLightKind ? dynamic_cast<GVGLLight*>(cast) : nullptr;
    SetLightSpriteLinkOutlets(light ? light->mSourceSprite() : nullptr, castparam::kLightSourceLink);
    SetLightSpriteLinkOutlets(light ? light->mTargetSprite() : nullptr, castparam::kLightTargetLink);
    for (int tag : {castparam::kLightSourceLink, castparam::kLightTargetLink})
        if (QAbstractButton* b = LinkButton(tag))
            b->setEnabled(light != nullptr);

    // The light's size, fall-off and stage switch: the lock is not
    // considered either (a locked light's values do not change).
    for (ANSlider* slider : mLightFixedSliders) {
        if (!slider)
            continue;
        slider->setEnabled(light != nullptr);
        if (light) {
            // The slider's tag is its parameter code, so one loop serves the size and the three
            // fall-off factors.
            slider->SetMinMax(slider->tag());
            slider->setFloatValue(light->GetFixedParameter(slider->tag()));
        }
    }
    if (mLightOnStageOn) {
        mLightOnStageOn->setEnabled(light != nullptr);
        mLightOnStageOn->setChecked(light && std::trunc(light->GetFixedParameter(castparam::kLightOnStage)) != 0.0f);
    }
}

void GVInspectorLinksPage::SetPositionsSpriteLinkOutlets(GVSprite* sprite)
{
    if (!mPositionsLinkedSpriteName)
        return;
    // Changes only the name and the unlink button; the link button's icon stays as it is. The lock
    // is not considered here, unlike in EnableChooserOutlets.
    mPositionsLinkedSpriteName->setText(sprite ? QStringLiteral("     ") + sprite->name() : QString());
    if (mPositionsUnlinkSpriteBtn)
        mPositionsUnlinkSpriteBtn->setEnabled(sprite != nullptr);
}

QAbstractButton* GVInspectorLinksPage::positionsUnlinkSpriteBtn() const
{
    return mPositionsUnlinkSpriteBtn;
}

// ---- light choosers -------------------------------------------------------------------

bool GVInspectorLinksPage::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the events of the whole application, so it sorts by type first and by window next. A
    // press in the colour dialog sets mLightColorMouseDown, which keeps ChooseSpriteLightColor
    // from closing the gesture; the release clears it and closes an open gesture.
    if (mWatchingColorDialog
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QColorDialog* dialog = mColorPanel ? mColorPanel->existingDialog() : nullptr;
        // window() gives the top-level widget, so presses on the controls inside the dialog count
        // too, not just those on the dialog itself.
        if (widget && dialog && widget->window() == dialog) {
            mLightColorMouseDown = event->type() == QEvent::MouseButtonPress;
            if (!mLightColorMouseDown && mLightColorGestureOpen)
                // After the release reached the dialog's own handling.
                QMetaObject::invokeMethod(this, [this] { FinishLightColorGesture(); }, Qt::QueuedConnection);
        }
    }
    // QObject::eventFilter returns false, so the event goes on to its receiver; the filter only
    // watches.
    return QObject::eventFilter(watched, event);
}

// Applies the well's colour to the selected lights. The first call of a gesture memorizes the old
// values, later calls while the button is down only write, and the undo step is registered once at
// the end. Dragging through 50 colours thus gives one undo step, not 50.
void GVInspectorLinksPage::ChooseSpriteLightColor(ANLightColorWell* well)
{
    ANUndo* registrar = undo();
    if (!well || !currentSprite() || CurrentSpriteKind() != 21 || !registrar)
        return;
    const int tag = well->tag();
    const std::vector<GVSprite*> sprites = selectedSprites();
    if (!mLightColorGestureOpen || mLightColorTag != tag) {
        // A gesture left open for another well is finished first, so its values are registered
        // under its own tag before mLightColorTag changes.
        if (mLightColorGestureOpen)
            FinishLightColorGesture();
        // Must come before the first SetTimeParameter, or the old colour would be lost to the
        // undo.
        registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, tag);
        mLightColorGestureOpen = true;
        mLightColorTag = tag;
    }
    const QColor c = well->color().toRgb();
    // The channels hold percent, while Qt gives 0 to 1: a red of 0.5 becomes 50. The order red,
    // green, blue, alpha matches the channels tag to tag + 3.
    const float values[] = {float(c.redF()) * 100.0f, float(c.greenF()) * 100.0f, float(c.blueF()) * 100.0f,
                            float(c.alphaF()) * 100.0f};
    int count = 0;
    for (GVSprite* s : sprites) {
        // Only lights are written and counted; the count later picks the singular or plural title.
        if (s->mSpriteKind() != 21)
            continue;
        for (int k = 0; k < 4; ++k)
            s->SetTimeParameter(tag + k, values[k]);
        ++count;
    }
    mLightColorCount = count;
    for (int k = 0; k < 4; ++k)
        mInspector->SetCurrentValueToParameterOutletWithTag(tag + k);
    // A colour that arrives with no button held in the dialog is a gesture of its own and ends at
    // once.
    if (!mLightColorMouseDown)
        FinishLightColorGesture();
}

void GVInspectorLinksPage::FinishLightColorGesture()
{
    if (!mLightColorGestureOpen)
        return;
    // Closed before anything else, so a second call finds nothing to do. That happens when a
    // colour arrives during the release: ChooseSpriteLightColor ends the gesture itself and the
    // queued call comes later.
    mLightColorGestureOpen = false;
    ANUndo* registrar = undo();
    if (!registrar)
        return;
    const char* which = mLightColorTag == 34 ? "Ambient" : mLightColorTag == 38 ? "Diffuse" : "Specular";
    // Two lights and tag 38 give "Set Lights Diffuse Color", with title and colour word localized
    // apart. If no light was written, the name stays empty.
    const QString name = mLightColorCount < 1
        ? QString()
        : platform::localized(mLightColorCount == 1 ? "Set Light %@ Color" : "Set Lights %@ Color")
              .replace(QStringLiteral("%@"), platform::localized(which));
    registrar->RegisterUndoSpritesOrCastsWithActionName(name, mLightColorTag);
}

// Changes the kind and then channel 31 of the selected lights, in two undo groups. Each group
// memorizes before it writes and registers after, both under the same title.
void GVInspectorLinksPage::ChooseSpriteLightKind(int kind)
{
    ANUndo* registrar = undo();
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    if (!currentSprite() || CurrentSpriteKind() != 21 || !registrar || !um)
        return;
    const std::vector<GVSprite*> sprites = selectedSprites();
    auto lightCount = [&sprites] {
        int n = 0;
        for (GVSprite* s : sprites)
            n += s->mSpriteKind() == 21;
        return n;
    };
    const int n = lightCount();
    const QString name = n < 1 ? QString() : platform::localized(n == 1 ? "Set Light Kind" : "Set Lights Kind");
    // Each change is its own step: the kind, then the spot angle.
    um->beginUndoGrouping();
    registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, castparam::kLightKind);
    for (GVSprite* s : sprites)
        if (s->mSpriteKind() == 21 && s->mCastOfSprite())
            s->mCastOfSprite()->SetFixedParameter(castparam::kLightKind, float(kind));
    registrar->RegisterUndoSpritesOrCastsWithActionName(name, castparam::kLightKind);
    um->endUndoGrouping();
    um->beginUndoGrouping();
    registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, 31);
    // Channel 31 becomes 60 for a spot (kind 2) and 360 for the other two. It is written on each
    // choice of a kind, so an angle set before is replaced.
    for (GVSprite* s : sprites)
        if (s->mSpriteKind() == 21)
            s->SetTimeParameter(31, kind == 2 ? 60.0f : 360.0f);
    EnableOutlets();
    registrar->RegisterUndoSpritesOrCastsWithActionName(name, 31);
    um->endUndoGrouping();
}

// ---- the inspector's entry points on this page ---------------------------------------------

void GVInspector::ChooseSpriteLightColor(ANLightColorWell* well)
{
    // The GVInspector methods from here on only pass the call to the page, so mLinksPage must be
    // set before they are used. The tests of kind and selection and the undo stay in the page's
    // methods.
    mLinksPage->ChooseSpriteLightColor(well);
}

void GVInspector::ChooseSpriteLightKind(int kind)
{
    mLinksPage->ChooseSpriteLightKind(kind);
}

void GVInspectorLinksPage::ChooseLightOnStage()
{
    GVGLLight* light = CurrentSpriteKind() == kLightKind ? lightOf(currentSprite()) : nullptr;
    if (mLightOnStageOn)
        mLightOnStageOn->setChecked(light && std::trunc(light->GetFixedParameter(castparam::kLightOnStage)) != 0.0f);
}

void GVInspector::ChooseLightOnStage(QObject*)
{
    mLinksPage->ChooseLightOnStage();
}

void GVInspector::PutSpriteHierarchyFromItem(GVTreeNode* item, QMenu* menu, int linkTag, bool filterAncestors)
{
    // Lets a menu be filled from outside this page. Its items come back through
    // LinkHandleFromPopUp, where kScriptLinkTag leads to the inspector again.
    mLinksPage->PutSpriteHierarchyFromItem(item, menu, linkTag, filterAncestors);
}

void GVInspector::ChooseLinkSpriteCamera(QAbstractButton* sender)
{
    mLinksPage->ChooseLinkSpriteCamera(sender);
}

void GVInspector::ChooseLinkSpriteLight(QAbstractButton* sender)
{
    mLinksPage->ChooseLinkSpriteLight(sender);
}

void GVInspector::ChooseLinkSpritePositions(QAbstractButton* sender)
{
    mLinksPage->ChooseLinkSpritePositions(sender);
}

void GVInspector::ChooseLinkSpriteCounter(QAbstractButton* sender)
{
    mLinksPage->ChooseLinkSpriteCounter(sender);
}

// This setter and the link setters below can be called without a menu, which is why the page's
// methods refuse a null target and test for cycles themselves.
void GVInspector::SetLinkCameraEyeToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkCameraEyeToSpriteFromPopUp(target);
}

void GVInspector::SetLinkCameraTargetToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkCameraTargetToSpriteFromPopUp(target);
}

void GVInspector::SetLinkLightSourceToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkLightSourceToSpriteFromPopUp(target);
}

void GVInspector::SetLinkLightTargetToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkLightTargetToSpriteFromPopUp(target);
}

void GVInspector::SetLinkPositionsToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkPositionsToSpriteFromPopUp(target);
}

void GVInspector::SetLinkCounterToSpriteFromPopUp(GVSprite* target)
{
    mLinksPage->SetLinkCounterToSpriteFromPopUp(target);
}

// Takes kCameraEyeLink or kCameraTargetLink; the page ignores other tags.
void GVInspector::ChooseUnlinkSpriteCamera(int tag)
{
    mLinksPage->ChooseUnlinkSpriteCamera(tag);
}

void GVInspector::ChooseUnlinkSpriteLight(int tag)
{
    mLinksPage->ChooseUnlinkSpriteLight(tag);
}

void GVInspector::ChooseUnlinkSpritePositions()
{
    mLinksPage->ChooseUnlinkSpritePositions();
}

void GVInspector::ChooseUnlinkSpriteCounter()
{
    mLinksPage->ChooseUnlinkSpriteCounter();
}

void GVInspector::ChooseCameraBorderColor(const QColor& color)
{
    mLinksPage->ChooseCameraBorderColor(color);
}

void GVInspector::ChooseCameraOrtho(bool on)
{
    mLinksPage->ChooseCameraOrtho(on);
}

void GVInspector::ChooseCameraDepth(bool on)
{
    mLinksPage->ChooseCameraDepth(on);
}

void GVInspector::ChooseCameraClearDepthBuffer(bool on)
{
    mLinksPage->ChooseCameraClearDepthBuffer(on);
}

void GVInspector::ChooseLookAhead(int side)
{
    mLinksPage->ChooseLookAhead(side);
}

void GVInspector::ChooseLinkedSpriteLoopMode(int mode)
{
    mLinksPage->ChooseLinkedSpriteLoopMode(mode);
}

// source is the data of a pop-up item: -1 to -4 for a time source, 0 and up for a channel.
void GVInspector::Choose2DCounterParameterPopUp(int source)
{
    mLinksPage->Choose2DCounterParameterPopUp(source);
}

// The methods from here on fill controls and make no undo step.
// SetCounterParameterSpriteLinkOutlets may also store source -1 in the counter's cast.
void GVInspector::SetCameraSpriteLinkOutlets(GVSprite* sprite, int field)
{
    mLinksPage->SetCameraSpriteLinkOutlets(sprite, field);
}

void GVInspector::SetLightSpriteLinkOutlets(GVSprite* sprite, int field)
{
    mLinksPage->SetLightSpriteLinkOutlets(sprite, field);
}

void GVInspector::SetCounterParameterSpriteLinkOutlets(GVSprite* sprite)
{
    mLinksPage->SetCounterParameterSpriteLinkOutlets(sprite);
}

void GVInspector::SetPositionsSpriteLinkOutlets(GVSprite* sprite)
{
    mLinksPage->SetPositionsSpriteLinkOutlets(sprite);
}

void GVInspector::SetCameraDistanceField(float value)
{
    mLinksPage->SetCameraDistanceField(value);
}

// The rectangle carries origin and size, so its last two values are width and height, not the
// right and bottom edges.
void GVInspector::SetCameraViewport(const QRectF& viewport)
{
    mLinksPage->SetCameraViewport(viewport);
}

// Does nothing unless the current sprite is a camera.
void GVInspector::SetOutletCameraViewPointCurrentValue()
{
    mLinksPage->SetOutletCameraViewPointCurrentValue();
}
