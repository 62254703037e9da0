#include "Classes/Inspector/GVInspectorGeometryPage.h"

#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Inspector/InspectorFit.h"
#include "Classes/Inspector/InspectorPictures.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"
#include "Platform/UndoManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPathKind = 23;
constexpr int kTextKind = 12;

GVGLPath* pathOf(GVSprite* s)
{
    return s ? dynamic_cast<GVGLPath*>(s->mCastOfSprite()) : nullptr;
}

// The extent of one sprite along an axis: position, size and anchor in
// percent of the size.
struct AlignExtent {
    float p = 0;
    float s = 0;
    float r = 0;
    float low() const { return p - s * r / 100.0f; }
    float high() const { return p + s * (100.0f - r) / 100.0f; }
    float centre() const { return p - s * (r - 50.0f) / 100.0f; }
};

// A position plus a size times a percentage, the product scaled in double
// precision.
float alignOffset(float base, float size, float percent)
{
    return float(double(base) + double(size * percent) * 0.01);
}

} // namespace

// ---- pages ------------------------------------------------------------------------------------

QWidget* GVInspectorGeometryPage::BuildAlignmentPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // One row of buttons per axis, a column per mode; tag = 4 x axis + mode.
    const auto alignGroup = [this, page](const char* title, std::initializer_list<const char*> modes,
                                         void (GVInspectorGeometryPage::*choose)(int), std::array<QAbstractButton*, 12>& buttons) {
        const char* axes[] = {"X", "Y", "Z"};
        auto* group = new QGroupBox(platform::localized(title), page);
        auto* grid = new QGridLayout(group);
        for (int axis = 0; axis < 3; ++axis) {
            int mode = 0;
            for (const char* modeName : modes) {
                const int tag = 4 * axis + mode;
                auto* b = new QToolButton(group);
                b->setText(platform::localized(modeName) + QLatin1Char(' ') + QLatin1String(axes[axis]));
                b->setProperty("tag", tag);
                b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                connect(b, &QToolButton::clicked, this, [this, choose, tag] { (this->*choose)(tag); });
                // The wide distribute buttons go under the three aligning
                // columns, one row an axis: four in a row are wider than the
                // palette.
                if (mode == 3)
                    grid->addWidget(b, 3 + axis, 0, 1, 3);
                else
                    grid->addWidget(b, axis, mode);
                buttons[size_t(tag)] = b;
                ++mode;
            }
        }
        return group;
    };
    auto* positions = alignGroup("Align Positions", {"Low", "Centre", "High", "Distribute"},
                                 &GVInspectorGeometryPage::ChooseAlignPositions, mAlignPositionButtons);
    auto* anchors = alignGroup("Align Anchors", {"Low", "Centre", "High"}, &GVInspectorGeometryPage::ChooseAlignAnchors,
                               mAlignAnchorButtons);
    layout->addWidget(positions);
    layout->addWidget(anchors);
    layout->addStretch(1);
    positions->setEnabled(false);
    anchors->setEnabled(false);
    mAlignPositionsBtn = positions;
    mAlignAnchorsBtn = anchors;
    return page;
}

QAbstractButton* GVInspectorGeometryPage::AlignButton(bool positions, int tag) const
{
    if (tag < 0 || tag >= 12)
        return nullptr;
    return positions ? mAlignPositionButtons[size_t(tag)] : mAlignAnchorButtons[size_t(tag)];
}

void GVInspectorGeometryPage::BuildPathChooserControls(QWidget* page, QGridLayout* grid, int& row)
{
    auto* close = new QCheckBox(platform::localized("Closed"), page);
    close->setEnabled(false);
    connect(close, &QCheckBox::clicked, this, [this](bool on) { ChooseClose3DPath(on); });
    grid->addWidget(close, row++, 0, 1, 4);
    mPathCloseCheckBox = close;
    mPathProfilePopUp = new QComboBox(page);
    const char* profiles[] = {"None", "Strip", "Pipe"};
    for (int k = 0; k < 3; ++k)
        mPathProfilePopUp->addItem(platform::localized(profiles[k]), k);
    mPathProfilePopUp->setEnabled(false);
    connect(mPathProfilePopUp, &QComboBox::activated, this,
            [this](int index) { ChoosePathProfile(mPathProfilePopUp->itemData(index).toInt()); });
    grid->addWidget(new QLabel(platform::localized("Profile"), page), row, 0);
    grid->addWidget(mPathProfilePopUp, row++, 1, 1, 3);
    grid->addWidget(AddLockButton(page, castparam::kPathOutX), row, 0);
    grid->addWidget(AddShowPointsButton(page, 69), row++, 1);
}

QWidget* GVInspectorGeometryPage::BuildTextPage()
{
    auto* page = new QWidget;
    page->setObjectName(QString::number(kTextKind));
    auto* grid = new QGridLayout(page);
    int row = 0;
    mScrollingDirectionPopUp = new QComboBox(page);
    const char* directions[] = {"None", "Up", "Left", "Down", "Right"};
    for (int d = 0; d < 5; ++d)
        mScrollingDirectionPopUp->addItem(platform::localized(directions[d]), d);
    mScrollingDirectionPopUp->setEnabled(false);
    connect(mScrollingDirectionPopUp, &QComboBox::activated, this, [this](int index) {
        ChooseScrollingTextDirectionPopUp(mScrollingDirectionPopUp->itemData(index).toInt());
    });
    grid->addWidget(new QLabel(platform::localized("Scrolling"), page), row, 0);
    grid->addWidget(mScrollingDirectionPopUp, row++, 1, 1, 3);
    mScrollingSpeedSlider =
        AddSliderRow(page, grid, row++, castparam::kScrollSpeed, platform::localized("Scrolling Speed"), false);
    mScrollingInitialPositionSlider =
        AddSliderRow(page, grid, row++, castparam::kScrollOffset, platform::localized("Scrolling Offset"), false);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* GVInspectorGeometryPage::BuildRenderingSwitches(QWidget* parent)
{
    auto* box = new QGroupBox(platform::localized("Rendering"), parent);
    auto* grid = new QGridLayout(box);
    int row = 0;
    const struct {
        int tag;
        const char* title;
    } switches[] = {{castparam::kDepth, "Depth Test"},          {castparam::kSmoothSurface, "Smooth Surface"},
                    {castparam::kShowInternalFaces, "Internal Faces"}, {castparam::kReceiveLights, "Receive Lights"},
                    {castparam::kWireFrame, "Wire Frame"},       {castparam::kInvertNormals, "Invert Normals"},
                    {kMirrorSwitch, "Mirror"},                   {kDrawAsLastSwitch, "Draw as Last"}};
    for (const auto& sw : switches) {
        auto* check = new QCheckBox(platform::localized(sw.title), box);
        check->setProperty("tag", sw.tag);
        // The mirror box is left to the user whatever the selection.
        check->setEnabled(sw.tag == kMirrorSwitch);
        const int tag = sw.tag;
        connect(check, &QCheckBox::clicked, this, [this, tag](bool on) { ChooseRenderingSwitch(tag, on); });
        // One a row: two side by side are wider than the palette.
        grid->addWidget(check, row, 0, Qt::AlignLeft);
        ++row;
        mRenderingSwitches[tag] = check;
    }
    auto* sliders = new QGridLayout;
    grid->addLayout(sliders, row, 0);
    mSlicesSlider = AddSliderRow(box, sliders, 0, castparam::kSlices, inspectorcodes::caption(castparam::kSlices), false);
    mRadiusSlider = AddSliderRow(box, sliders, 1, castparam::kRadius, inspectorcodes::caption(castparam::kRadius), false);
    return box;
}

QLabel* GVInspectorGeometryPage::SizeLabel(int axis) const
{
    // The caption sits in the first column of its slider's row.
    auto* slider = axis >= 0 && axis < 3 ? dynamic_cast<QWidget*>(mInspector->channelRows()->ParameterControl(6 + axis)) : nullptr;
    auto* grid = slider && slider->parentWidget() ? qobject_cast<QGridLayout*>(slider->parentWidget()->layout()) : nullptr;
    const int index = grid ? grid->indexOf(slider) : -1;
    if (index < 0)
        return nullptr;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    QLayoutItem* item = grid->itemAtPosition(row, 0);
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

QAbstractButton* GVInspectorGeometryPage::RenderingSwitch(int tag) const
{
    const auto it = mRenderingSwitches.find(tag);
    return it == mRenderingSwitches.end() ? nullptr : it->second;
}

// ---- alignment ----------------------------------------------------------------------------------

std::vector<GVSprite*> GVInspectorGeometryPage::AlignList() const
{
    GVSprite* current = currentSprite();
    if (!current)
        return {};
    std::vector<GVSprite*> list;
    const std::vector<GVSprite*> selected = selectedSprites();
    GVTreeNode* item = current->mItem();
    ANTimelineSink* timeline = mainObj() ? mainObj()->oSpritesObj() : nullptr;
    if (selected.size() == 1 && item && item->isGroup() && timeline)
        list = timeline->SpritesDescendentOfItem(item);
    else
        list = selected;
    if (list.size() < 2)
        return {};
    list.erase(std::remove_if(list.begin(), list.end(), [](GVSprite* s) { return !s || s->GetLocked(); }), list.end());
    if (list.size() < 2)
        return {};
    return list;
}

void GVInspectorGeometryPage::ChooseAlignAnchors(int tag)
{
    const std::vector<GVSprite*> list = AlignList();
    ANUndo* registrar = undo();
    if (list.empty() || !registrar)
        return;
    registrar->MemorizeValuesForUndoWithSprites(list);
    const int axis = tag / 4;
    const int mode = tag % 4;
    if (tag >= 0 && axis < 3 && mode < 3)
        for (GVSprite* s : list)
            s->SetTimeParameter(12 + axis, float(mode) * 50.0f);
    mInspector->ActiveParameterOutlets_UpdateToCurrentTime();
    registrar->RegisterUndoSpritesWithActionName(platform::localized("Align Anchors"));
}

void GVInspectorGeometryPage::ChooseAlignPositions(int tag)
{
    const std::vector<GVSprite*> list = AlignList();
    ANUndo* registrar = undo();
    if (list.empty() || !registrar)
        return;
    registrar->MemorizeValuesForUndoWithSprites(list);
    const int axis = tag / 4;
    const int mode = tag % 4;
    if (tag >= 0 && tag < 12) {
        std::vector<std::pair<GVSprite*, AlignExtent>> extents;
        for (GVSprite* s : list)
            extents.push_back({s, AlignExtent{s->GetTimeParameter(axis), s->GetTimeParameter(6 + axis),
                                              s->GetTimeParameter(12 + axis)}});
        float lowest = 1000000.0f;
        float highest = -1000000.0f;
        float cmin = 1000000.0f;
        float cmax = -1000000.0f;
        for (const auto& [s, e] : extents) {
            lowest = std::min(lowest, e.low());
            highest = std::max(highest, e.high());
            cmin = std::min(cmin, e.centre());
            cmax = std::max(cmax, e.centre());
        }
        switch (mode) {
        case 0:
            for (const auto& [s, e] : extents)
                s->SetTimeParameter(axis, alignOffset(lowest, e.s, e.r));
            break;
        case 1: {
            const float middle = (lowest + highest) / 2.0f;
            for (const auto& [s, e] : extents)
                s->SetTimeParameter(axis, alignOffset(middle, e.s, e.r - 50.0f));
            break;
        }
        case 2:
            for (const auto& [s, e] : extents)
                s->SetTimeParameter(axis, alignOffset(highest, e.s, -(100.0f - e.r)));
            break;
        default: {
            std::stable_sort(extents.begin(), extents.end(), [axis](const auto& a, const auto& b) {
                return CompareSpritesByParameterValue(a.first, b.first, axis) < 0;
            });
            const float step = (cmax - cmin) / float(extents.size() - 1);
            for (size_t i = 0; i < extents.size(); ++i) {
                const AlignExtent& e = extents[i].second;
                extents[i].first->SetTimeParameter(axis, alignOffset(cmin + float(i) * step, e.s, e.r - 50.0f));
            }
            break;
        }
        }
    }
    mInspector->ActiveParameterOutlets_UpdateToCurrentTime();
    registrar->RegisterUndoSpritesWithActionName(platform::localized("Align Positions"));
}

// ---- paths ---------------------------------------------------------------------------------------

void GVInspectorGeometryPage::ChooseClose3DPath(bool close)
{
    GVSprite* current = currentSprite();
    ANUndo* registrar = undo();
    if (!current || current->mSpriteKind() != kPathKind || !registrar)
        return;
    const QStringList keys{QStringLiteral("mPathClosed"), QStringLiteral("mPathsArray")};
    const std::vector<GVSprite*> sprites = selectedSprites();
    registrar->MemorizeValuesForUndoWithCasts(sprites, keys);
    int count = 0;
    for (GVSprite* s : sprites)
        if (GVGLPath* path = s->mSpriteKind() == kPathKind ? pathOf(s) : nullptr) {
            path->ClosePath(close);
            ++count;
        }
    const QString name = count < 1 ? QString()
                                   : platform::localized(close ? "Close" : "Open") + QLatin1Char(' ')
            + platform::localized(count == 1 ? "Path" : "Paths");
    registrar->RegisterUndoCastsWithActionName(name, keys);
    if (mainObj())
        mainObj()->setMSelector(0);
}

void GVInspectorGeometryPage::ChoosePathProfile(int kind)
{
    GVSprite* current = currentSprite();
    GVGLPath* currentPath = pathOf(current);
    ANUndo* registrar = undo();
    if (!current || current->mSpriteKind() != kPathKind || !currentPath || !registrar)
        return;
    const int before = currentPath->GetPathProfile();
    const char* which = kind == 0 ? "None" : kind == 1 ? "Strip" : "Pipe";
    const QString name = platform::localized("Set Path Profile %@").replace(QStringLiteral("%@"), platform::localized(which));
    const std::vector<GVSprite*> sprites = selectedSprites();
    const QStringList keys{QStringLiteral("mPathProfileKind")};
    // Each change is its own step: the profile, then the width it starts
    // with.
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    if (um)
        um->beginUndoGrouping();
    registrar->MemorizeValuesForUndoWithCasts(sprites, keys);
    int changed = 0;
    for (GVSprite* s : sprites)
        if (GVGLPath* path = s->mSpriteKind() == kPathKind ? pathOf(s) : nullptr) {
            path->SetPathProfile(kind);
            ++changed;
        }
    registrar->RegisterUndoCastsWithActionName(changed ? name : QString(), keys);
    if (um)
        um->endUndoGrouping();
    // A profile that was none starts with a visible width.
    if (before == 0 && kind != 0) {
        if (um)
            um->beginUndoGrouping();
        registrar->MemorizeValuesForUndoWithSprites(sprites);
        int widened = 0;
        for (GVSprite* s : sprites)
            if (s->mSpriteKind() == kPathKind && pathOf(s) && s->GetTimeParameter(72) == 0.0f) {
                s->SetTimeParameter(72, 100.0f);
                ++widened;
            }
        registrar->RegisterUndoSpritesWithActionName(widened ? name : QString());
        if (um)
            um->endUndoGrouping();
    }
    if (changed) {
        for (int c = 70; c <= 74; ++c) {
            if (ANParameterControl* control = mInspector->channelRows()->ParameterControl(c))
                control->SetParameterEnabled(kind != 0 && !current->GetLocked());
            if (kind != 0)
                mInspector->SetCurrentValueToParameterOutletWithTag(c);
        }
        if (mainObj())
            mainObj()->setMSelector(0);
    }
}

// ---- text ------------------------------------------------------------------------------------------

void GVInspectorGeometryPage::ChooseScrollingTextDirectionPopUp(int direction)
{
    if (CurrentSpriteKind() != kTextKind)
        return;
    RunChooser(
        castparam::kScrollDirection, {},
        [&](GVSprite* s) {
            auto* text = dynamic_cast<GVGLText*>(s->mCastOfSprite());
            if (!text)
                return false;
            text->SetScrollingTextDirection(direction);
            return true;
        },
        "Set Scrolling Direction", "Set Scrolling Direction");
    EnableOutlets();
}

// ---- rendering switches ----------------------------------------------------------------------------

void GVInspectorGeometryPage::ChooseRenderingSwitch(int tag, bool on)
{
    struct Switch {
        int tag;
        const char* on;
        const char* off;
    };
    static const Switch kSwitches[] = {
        {castparam::kDepth, "Enable Depth", "Disable Depth"},
        {castparam::kSmoothSurface, "Set Smooth Surface On", "Set Smooth Surface Off"},
        {castparam::kShowInternalFaces, "Show Internal Faces", "Hide Internal Faces"},
        {castparam::kReceiveLights, "Set Receive Light On", "Set Receive Light Off"},
        {castparam::kWireFrame, "Set Wire Frame On", "Set Wire Frame Off"},
        {castparam::kInvertNormals, "Set Invert Normals On", "Set Invert Normals Off"},
        {kMirrorSwitch, "Enable Mirror", "Disable Mirror"},
    };
    const Switch* sw = nullptr;
    for (const Switch& candidate : kSwitches)
        if (candidate.tag == tag)
            sw = &candidate;
    // Draw-as-last has no effect.
    if (!sw)
        return;
    // The mirror flag has no parameter code: its step records its key.
    const bool mirror = tag == kMirrorSwitch;
    const char* name = on ? sw->on : sw->off;
    RunChooser(
        mirror ? 0 : tag, mirror ? QStringList{QStringLiteral("mMirror")} : QStringList{},
        [&](GVSprite* s) {
            GVGLObject* cast = s->mCastOfSprite();
            if (!cast)
                return false;
            switch (tag) {
            case castparam::kDepth: cast->SetDepth(on); break;
            case castparam::kSmoothSurface: cast->SetSmoothSurface(on); break;
            case castparam::kShowInternalFaces: s->SetShowInternalFaces(on); break;
            case castparam::kReceiveLights: cast->SetReceiveLights(on); break;
            case castparam::kWireFrame: cast->SetWireFrame(on); break;
            case castparam::kInvertNormals: cast->SetInvertNormals(on); break;
            default: cast->setMMirror(on); break;
            }
            return true;
        },
        name, name);
}

// ---- refresh of the kind-dependent controls -----------------------------------------------------

void GVInspectorGeometryPage::EnableGeometryOutlets(GVSprite* s, GVGLObject* cast)
{
    const int K = s ? CurrentSpriteKind() : -1;
    const bool locked = s && s->GetLocked();
    const bool E = s && !locked;
    const bool G = E && K != 1 && K != 15 && K != 18 && K != 21;
    const int F = cast ? cast->mTotSurfaces() : 0;

    for (int axis = 0; axis < 3; ++axis)
        if (QLabel* label = SizeLabel(axis))
            label->setText(platform::localized(K == 0 ? "Scale (%)" : "Size") + QLatin1Char(' ')
                           + QLatin1Char(char('X' + axis)));

    if (mLockSpriteCheck) {
        mLockSpriteCheck->setEnabled(s != nullptr);
        mLockSpriteCheck->setChecked(locked);
    }
    if (mAlignPositionsBtn)
        mAlignPositionsBtn->setEnabled(E);
    if (mAlignAnchorsBtn)
        mAlignAnchorsBtn->setEnabled(E);

    // Text scrolling.
    if (mScrollingDirectionPopUp) {
        const bool text = s && K == kTextKind && cast;
        const int direction = text ? int(std::trunc(cast->GetFixedParameter(castparam::kScrollDirection))) : 0;
        mScrollingDirectionPopUp->setEnabled(text);
        const int index = mScrollingDirectionPopUp->findData(direction);
        mScrollingDirectionPopUp->setCurrentIndex(index < 0 ? 0 : index);
        const bool scrolling = text && direction != 0;
        const std::pair<ANSlider*, int> sliders[] = {{mScrollingSpeedSlider, castparam::kScrollSpeed},
                                                     {mScrollingInitialPositionSlider, castparam::kScrollOffset}};
        for (const auto& [slider, code] : sliders) {
            if (!slider)
                continue;
            slider->setEnabled(scrolling);
            if (scrolling) {
                slider->SetMinMax(code);
                slider->setFloatValue(cast->GetFixedParameter(code));
            }
        }
    }

    // Rendering switches.
    auto setSwitch = [this](int tag, bool enabled, bool value) {
        QAbstractButton* b = RenderingSwitch(tag);
        if (!b)
            return;
        b->setEnabled(enabled);
        b->setChecked(enabled && value);
    };
    const bool faced = s && (F > 0 || K == 12 || K == 19);
    setSwitch(castparam::kDepth, faced, cast && cast->GetDepth());
    setSwitch(castparam::kSmoothSurface, G && cast && cast->CanSmoothSurface(), cast && cast->GetSmoothSurface());
    setSwitch(castparam::kShowInternalFaces, faced, s && s->GetShowInternalFaces());
    setSwitch(castparam::kReceiveLights, G && cast && cast->AcceptsValuesOnPos(castparam::kReceiveLights),
              cast && cast->GetReceiveLights());
    setSwitch(castparam::kWireFrame, s && F > 0, cast && cast->mWireFrame());
    setSwitch(castparam::kInvertNormals, s && F > 0, cast && cast->mInvertNormals());
    if (QAbstractButton* b = RenderingSwitch(kDrawAsLastSwitch))
        b->setEnabled(s != nullptr);
    if (QAbstractButton* b = RenderingSwitch(kMirrorSwitch))
        if (b->isEnabled())
            b->setChecked(cast && cast->mMirror());

    // Slices and radius.
    if (mSlicesSlider) {
        const bool slices = G && K != 10 && K != 25 && cast && cast->GetSlices() != -1;
        mSlicesSlider->setEnabled(slices);
        if (slices) {
            mSlicesSlider->SetMinMax(castparam::kSlices);
            mSlicesSlider->setFloatValue(float(s->GetSlices()));
        }
    }
    if (mRadiusSlider) {
        const bool radius = G && (K == 3 || K == 4 || K == 17);
        mRadiusSlider->setEnabled(radius);
        if (radius) {
            mRadiusSlider->SetMinMax(castparam::kRadius);
            mRadiusSlider->setFloatValue(s->GetRadius());
        }
    }

    // Path pane.
    GVGLPath* path = s && K == kPathKind ? dynamic_cast<GVGLPath*>(cast) : nullptr;
    if (path) {
        if (mPathCloseCheckBox) {
            mPathCloseCheckBox->setEnabled(true);
            mPathCloseCheckBox->setChecked(path->mPathClosed());
        }
        if (mPathProfilePopUp) {
            const int index = mPathProfilePopUp->findData(path->GetPathProfile());
            mPathProfilePopUp->setCurrentIndex(index < 0 ? 0 : index);
            mPathProfilePopUp->setEnabled(true);
            if (mPathProfilePopUp->currentIndex() == 0)
                for (int c = 70; c <= 74; ++c)
                    if (ANParameterControl* control = mInspector->channelRows()->ParameterControl(c))
                        control->SetParameterEnabled(false);
        }
    } else {
        for (int id : {castparam::kPathNodeX, castparam::kPathNodeY, castparam::kPathNodeZ, castparam::kPathOutX,
                 castparam::kPathOutY, castparam::kPathOutZ, castparam::kPathOutDistance, castparam::kPathInX,
                 castparam::kPathInY, castparam::kPathInZ, castparam::kPathInDistance, castparam::kPathNodeValue})
            mInspector->SetEnablePathSlider(id, false);
        if (mPathCloseCheckBox) {
            mPathCloseCheckBox->setEnabled(false);
            mPathCloseCheckBox->setChecked(false);
        }
        if (mPathProfilePopUp)
            mPathProfilePopUp->setEnabled(false);
    }
}

// ---- lock and show-point buttons ---------------------------------------------------------------

namespace {

const char* lockKey(int tag)
{
    switch (tag) {
    case 6: return "LockSizeX";
    case 7: return "LockSizeY";
    case 8: return "LockSizeZ";
    case castparam::kCameraWidth: return "LockSizeCamera";
    case castparam::kPathOutX: return "LockPathControlPoints";
    default: return nullptr;
    }
}

const char* showPointsKey(int tag)
{
    switch (tag) {
    case 9: return "showCenterPoint";
    case 12: return "showAnchorPoint";
    case 69: return "showPathLinkPoint";
    default: return nullptr;
    }
}

const char* showPointsIcon(int tag)
{
    return tag == 9 ? "icn_showCenterPoint_%1" : tag == 12 ? "icn_showAnchorPoint_%1" : "icn_showLinkPoint_%1";
}

// The button shows the image of its state; its name is kept beside it.
void setButtonImage(QAbstractButton* b, const QString& name)
{
    if (!b)
        return;
    b->setProperty("imageName", name);
    b->setIcon(inspectorpictures::icon(name));
}

} // namespace

QAbstractButton* GVInspectorGeometryPage::AddLockButton(QWidget* page, int tag)
{
    auto* b = new QToolButton(page);
    b->setProperty("tag", tag);
    b->setToolTip(platform::localized("Lock"));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(inspectorfit::kPictureButtonSize, inspectorfit::kPictureButtonSize);
    connect(b, &QToolButton::clicked, this, [this, tag] { ChooseLockSize(tag); });
    mLockButtons[tag] = b;
    setButtonImage(b, QStringLiteral("icn_chain_1"));
    return b;
}

QAbstractButton* GVInspectorGeometryPage::BuildLockSpriteCheck(QWidget* page)
{
    auto* box = new QCheckBox(platform::localized("Locked"), page);
    box->setEnabled(false);
    connect(box, &QCheckBox::clicked, this, [this] {
        auto* timeline = mainObj() ? dynamic_cast<GVSprites*>(mainObj()->oSpritesObj()) : nullptr;
        if (timeline)
            timeline->ChooseToggleSpriteLock();
        // The box shows the sprite's lock, whatever became of the click.
        GVSprite* s = currentSprite();
        mLockSpriteCheck->setChecked(s && s->GetLocked());
    });
    mLockSpriteCheck = box;
    return box;
}

QAbstractButton* GVInspectorGeometryPage::AddShowPointsButton(QWidget* page, int tag)
{
    auto* b = new QToolButton(page);
    b->setProperty("tag", tag);
    b->setToolTip(platform::localized("Show on Stage"));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(inspectorfit::kPictureButtonSize, inspectorfit::kPictureButtonSize);
    connect(b, &QToolButton::clicked, this, [this, tag] { ChooseToggleShowPoints(tag); });
    mShowPointButtons[tag] = b;
    setButtonImage(b, QString::fromLatin1(showPointsIcon(tag)).arg(0));
    return b;
}

void GVInspectorGeometryPage::BuildLockButtons(QWidget* page, QGridLayout* grid, const std::vector<std::pair<int, int>>& rows)
{
    for (const auto& [tag, row] : rows) {
        if (lockKey(tag))
            grid->addWidget(AddLockButton(page, tag), row, 6);
        else if (showPointsKey(tag))
            grid->addWidget(AddShowPointsButton(page, tag), row, 6);
    }
}

QAbstractButton* GVInspectorGeometryPage::LockButton(int tag) const
{
    const auto it = mLockButtons.find(tag);
    return it == mLockButtons.end() ? nullptr : it->second;
}

QAbstractButton* GVInspectorGeometryPage::ShowPointsButton(int tag) const
{
    const auto it = mShowPointButtons.find(tag);
    return it == mShowPointButtons.end() ? nullptr : it->second;
}

void GVInspectorGeometryPage::ChooseLockSize(int tag)
{
    const char* key = lockKey(tag);
    GVPreferences* prefs = mainObj() ? mainObj()->oPrefObj() : nullptr;
    if (!key || !prefs)
        return;
    platform::Dict& d = prefs->mPrefDict();
    const bool on = !platform::dictGet(d, QString::fromLatin1(key)).boolValue();
    d[QString::fromLatin1(key)] = platform::Value(on);
    setButtonImage(LockButton(tag), QStringLiteral("icn_chain_%1").arg(on ? 0 : 1));
    if (tag == castparam::kPathOutX)
        gLockPathControlPoints = on;
}

void GVInspectorGeometryPage::SetLockSizeIcons(const platform::Dict& prefs)
{
    for (int tag : std::initializer_list<int>{6, 7, 8, castparam::kCameraWidth, castparam::kPathOutX}) {
        const bool on = platform::dictGet(prefs, QString::fromLatin1(lockKey(tag))).boolValue();
        setButtonImage(LockButton(tag), QStringLiteral("icn_chain_%1").arg(on ? 0 : 1));
        if (tag == castparam::kPathOutX)
            gLockPathControlPoints = on;
    }
}

void GVInspectorGeometryPage::ChooseToggleShowPoints(int tag)
{
    GVPreferences* prefs = mainObj() ? mainObj()->oPrefObj() : nullptr;
    if (!prefs)
        return;
    platform::Dict& d = prefs->mPrefDict();
    auto read = [&d](const char* key) { return platform::dictGet(d, QString::fromLatin1(key)).boolValue(); };
    mShowAnchorPoint = read("showAnchorPoint");
    mShowCenterPoint = read("showCenterPoint");
    gShowPathLinkPoint = read("showPathLinkPoint");
    auto flag = [this](int t) -> bool& {
        return t == 9 ? mShowCenterPoint : t == 12 ? mShowAnchorPoint : gShowPathLinkPoint;
    };
    if (tag < 0) {
        for (int t : {9, 12, 69})
            setButtonImage(ShowPointsButton(t), QString::fromLatin1(showPointsIcon(t)).arg(flag(t) ? 1 : 0));
        return;
    }
    const char* key = showPointsKey(tag);
    if (!key)
        return;
    bool& f = flag(tag);
    f = !f;
    setButtonImage(ShowPointsButton(tag), QString::fromLatin1(showPointsIcon(tag)).arg(f ? 1 : 0));
    d[QString::fromLatin1(key)] = platform::Value(f);
}

// ---- the inspector's entry points on this page ---------------------------------------------

void GVInspector::ChooseDepth(bool on) { mGeometryPage->ChooseRenderingSwitch(castparam::kDepth, on); }
void GVInspector::ChooseSmoothSurface(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(castparam::kSmoothSurface, on);
}
void GVInspector::ChooseShowInternalFaces(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(castparam::kShowInternalFaces, on);
}
void GVInspector::ChooseReceiveLights(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(castparam::kReceiveLights, on);
}
void GVInspector::ChooseWireFrame(bool on) { mGeometryPage->ChooseRenderingSwitch(castparam::kWireFrame, on); }
void GVInspector::ChooseInvertNormals(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(castparam::kInvertNormals, on);
}
void GVInspector::ChooseMirror(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(GVInspectorGeometryPage::kMirrorSwitch, on);
}
void GVInspector::ChooseDrawAsLast(bool on)
{
    mGeometryPage->ChooseRenderingSwitch(GVInspectorGeometryPage::kDrawAsLastSwitch, on);
}
void GVInspector::ChooseFilterKindPopUp(int) {}

void GVInspector::ChooseAlignPositions(int tag)
{
    mGeometryPage->ChooseAlignPositions(tag);
}

void GVInspector::ChooseAlignAnchors(int tag)
{
    mGeometryPage->ChooseAlignAnchors(tag);
}

void GVInspector::ChooseClose3DPath(bool close)
{
    mGeometryPage->ChooseClose3DPath(close);
}

void GVInspector::ChoosePathProfile(int kind)
{
    mGeometryPage->ChoosePathProfile(kind);
}

void GVInspector::ChooseScrollingTextDirectionPopUp(int direction)
{
    mGeometryPage->ChooseScrollingTextDirectionPopUp(direction);
}

void GVInspector::ChooseLockSize(int tag)
{
    mGeometryPage->ChooseLockSize(tag);
}

void GVInspector::SetLockSizeIcons(const platform::Dict& prefs)
{
    mGeometryPage->SetLockSizeIcons(prefs);
}

void GVInspector::ChooseToggleShowPoints(int tag)
{
    mGeometryPage->ChooseToggleShowPoints(tag);
}

bool GVInspector::showAnchorPoint() const
{
    return mGeometryPage->showAnchorPoint();
}

bool GVInspector::showCenterPoint() const
{
    return mGeometryPage->showCenterPoint();
}
