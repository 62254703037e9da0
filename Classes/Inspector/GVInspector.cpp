#include "Classes/Inspector/GVInspector.h"

#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANChartData.h"
#include "Classes/Inspector/ANLightColorWell.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/ANBrowser.h"
#include "Classes/Inspector/ANSpriteLibrary.h"
#include "Classes/Inspector/GVPaletteWindow.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Inspector/InspectorFit.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Objects/GVGLSong.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"
#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UndoManager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Titles of the nine tab buttons; they also name the detached windows.
const char* const kInspectorTabTitles[] = {"Stage",  "Geometry",      "Surfaces",       "Parameters",  "Alignment",
                                           "Static Lights", "Script", "Sprite Library", "File Browser"};
// Page identifiers of the tab view (the script page is found by name).
const char* const kInspectorTabIdentifiers[] = {"0", "1", "2", "3", "4", "5", "Actions", "7", "8"};
// Picture names of the tab buttons, "<name>_0" unselected and "<name>_1"
// selected; the parameters tab's picture follows the current sprite.
const char* const kInspectorTabIcons[] = {"icn_insp_stage",     "icn_insp_geometry", "icn_insp_surfaces",
                                          "icn_insp_parameters", "icn_insp_alignment", "icn_insp_lights",
                                          "icn_insp_script",    "icn_insp_library",  "icn_insp_browser"};

// A shipped picture by name; null when the resources lack it.
QImage resourceImage(const QString& name)
{
    const QString path = platform::pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QImage() : QImage(path);
}

QImage tabIcon(int tab, bool selected)
{
    return resourceImage(QStringLiteral("%1_%2").arg(QLatin1String(kInspectorTabIcons[tab])).arg(selected ? 1 : 0));
}

// Keyboard order of the general geometry page.
constexpr int kInspectorGeneralTabOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 12, 13, 14, 9, 10, 11};
// The tab button's own identifier for the palette's frame under a name.
const QString kInspectorDetachedFrameFormat = QStringLiteral("Inspector_DetachedWindow_%1");

bool inspectorTabWithoutName(int tab)
{
    return std::find(std::begin(GVInspector::kTabsWithoutNameField), std::end(GVInspector::kTabsWithoutNameField), tab)
        != std::end(GVInspector::kTabsWithoutNameField);
}

QString inspectorChannelCaption(int channel)
{
    if (channel >= 0 && channel < gLocalizedParameterNames.size())
        return gLocalizedParameterNames.at(channel);
    return QString::number(channel);
}

QString inspectorRectString(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<QRect> inspectorRectFromString(const QString& s)
{
    const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

// The pages: only the page shown sets how narrow the content may be. A
// stack asks every page, so the widest page hidden would push the shown
// one's right edge out of a narrow palette or grouped pane.
class InspectorTabView : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    QSize minimumSizeHint() const override
    {
        QWidget* page = currentWidget();
        return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QStackedWidget::minimumSizeHint();
    }
};

// The palette's scroll area scrolls only up and down: it is never made
// narrower than its content needs beside the vertical scroll bar.
class InspectorScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override
    {
        QSize size = QScrollArea::minimumSizeHint();
        if (QWidget* content = widget()) {
            const int needed = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                               2 * frameWidth();
            size.setWidth(std::max(size.width(), needed));
        }
        return size;
    }
};

// The scroll area that holds the palette's content.
QScrollArea* inspectorScrollOf(QWidget* content)
{
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

} // namespace

GVInspector::GVInspector(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
    if (!platform::isPlayer()) {
        mOwnedStaticLights = std::make_unique<GVStaticLights>(mainObj);
        m_oStaticLightsObj = mOwnedStaticLights.get();
        BuildWindow();
    }
}

GVInspector::~GVInspector()
{
    // The chart data owns its table, which sits in the chart pane (or a
    // detached window): it goes before any window does.
    mChartDataObj.reset();
    // The lights panel belongs to its controller, not to the tab.
    if (mHostedLightsPanel) {
        mHostedLightsPanel->hide();
        mHostedLightsPanel->setParent(nullptr);
    }
    for (auto& w : mTabDetachedWindows)
        delete w.data();
    // The stage tab's steps call back into the palette.
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->removeAllActionsWithTarget(this);
}

AN2DTextEditor* GVInspector::o2DTextEditor()
{
    if (!m_o2DTextEditor && !platform::isPlayer())
        m_o2DTextEditor = std::make_unique<AN2DTextEditor>(m_mMainObj);
    return m_o2DTextEditor.get();
}

QPixmap GVInspector::KeyFrameImage(bool on)
{
    // The two shipped pictures, loaded once: every key-frame button of the
    // palette switches between them as the play head moves.
    static const QPixmap kOn = QPixmap::fromImage(resourceImage(QStringLiteral("icnKeyFrameInspectorOn")));
    static const QPixmap kOff = QPixmap::fromImage(resourceImage(QStringLiteral("icnKeyFrameInspectorOff")));
    return on ? kOn : kOff;
}

// ---- building the palette --------------------------------------------------------

ANSlider* GVInspector::AddSliderRow(QWidget* page, QGridLayout* grid, int row, int tag, const QString& caption,
                                    bool keyFrame)
{
    auto* label = new QLabel(caption, page);
    inspectorfit::compactCaption(label);
    auto* slider = new ANSlider(this, tag, page);
    slider->setText(caption);
    slider->setMinimumWidth(inspectorfit::kSliderMinimumWidth);
    auto* field = new GVInspectorField(page);
    field->setFixedWidth(field->widthForText(inspectorfit::kFieldSample));
    auto* arrow = new ANStepper(this, page);
    slider->setField(field);
    slider->setArrow(arrow);
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(field, row, 2);
    grid->addWidget(arrow, row, 3);
    if (keyFrame) {
        auto* kf = new ANKeyFrameButton(this, tag, page);
        slider->setKf(kf);
        grid->addWidget(kf, row, 4);
    }
    slider->setEnabled(false);
    return slider;
}

QWidget* GVInspector::BuildStagePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto addField = [&](int row, int tag) {
        grid->addWidget(new QLabel(inspectorcodes::caption(tag), page), row, 0);
        auto* field = new QLineEdit(page);
        field->setProperty("tag", tag);
        grid->addWidget(field, row, 1);
        connect(field, &QLineEdit::editingFinished, this, [this, tag] { WriteStageField(tag); });
        return field;
    };
    mStageWidthField = addField(0, paramcode::kStageWidth);
    mStageHeightField = addField(1, paramcode::kStageHeight);
    mTVAreaWidthField = addField(2, paramcode::kTVAreaWidth);
    mTVAreaHeightField = addField(3, paramcode::kTVAreaHeight);
    auto* durationGrid = new QGridLayout;
    grid->addLayout(durationGrid, 4, 0, 1, 2);
    mAnimationDurationSlider = AddSliderRow(page, durationGrid, 0, paramcode::kDocumentDuration,
                                            inspectorcodes::caption(paramcode::kDocumentDuration), false);
    // The document's duration needs no selection, unlike the sprites' rows.
    mAnimationDurationSlider->setEnabled(true);
    int row = 5;
    BuildStageControls(page, grid, row);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* GVInspector::BuildGeometryPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    mTabGeometricView = new QStackedWidget(page);
    layout->addWidget(mTabGeometricView);

    // General page: channels 0-16, the timing sliders and the group buttons.
    auto* general = new QWidget;
    auto* grid = new QGridLayout(general);
    grid->setVerticalSpacing(1);
    int row = 0;
    for (int c = 0; c <= 16; ++c) {
        ANSlider* slider = AddSliderRow(general, grid, row, c, inspectorChannelCaption(c));
        mParameterControlTable[size_t(c)] = slider;
        for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
            if (kKeyFrameGroups[g].first == c) {
                auto* group = new ANKeyFrameButton(this, kKeyFrameGroups[g].second, general);
                group->setEnabled(false);
                mKeyFrameGroupButtons[g] = group;
                grid->addWidget(group, row, 5);
            }
        ++row;
    }
    // Size locks beside the size rows, show-point buttons beside the
    // centre and anchor groups.
    BuildLockButtons(general, grid, {{6, 6}, {7, 7}, {8, 8}, {9, 9}, {12, 12}});
    for (int i = 0; i < 3; ++i) {
        const int code = paramcode::kSpriteStart + i;
        mTimingSliders[size_t(i)] = AddSliderRow(general, grid, row++, code, inspectorcodes::caption(code), false);
        auto* sec = new QLineEdit(general);
        sec->setReadOnly(true);
        sec->setFixedWidth(48);
        mTimingSliders[size_t(i)]->setFieldSec(sec);
        // The timing rows have no key-frame, group or lock buttons: the
        // seconds take their columns.
        grid->addWidget(sec, row - 1, 4, 1, 3, Qt::AlignLeft);
    }
    grid->setRowStretch(row, 1);
    mTabGeometricView->addWidget(general);

    // Camera page: channels 17-24 and 68, the viewport codes.
    auto* camera = new QWidget;
    auto* cgrid = new QGridLayout(camera);
    cgrid->setVerticalSpacing(1);
    row = 0;
    for (int c : {17, 18, 19, 20, 21, 22, 23, 24, 68}) {
        mParameterControlTable[size_t(c)] = AddSliderRow(camera, cgrid, row++, c, inspectorChannelCaption(c));
        for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
            if (kKeyFrameGroups[g].first == c) {
                auto* group = new ANKeyFrameButton(this, kKeyFrameGroups[g].second, camera);
                group->setEnabled(false);
                mKeyFrameGroupButtons[g] = group;
                cgrid->addWidget(group, row - 1, 5);
            }
    }
    const char* cameraCaptions[] = {"Distance", "Origin X", "Origin Y", "Width", "Height", "Border"};
    for (int i = 0; i < 6; ++i)
        mCameraFixedSliders[size_t(i)] = AddSliderRow(
            camera, cgrid, row++, castparam::kCameraDistance + i, platform::localized(cameraCaptions[i]), false);
    BuildCameraChooserControls(camera, cgrid, row, qobject_cast<QLabel*>(cgrid->itemAtPosition(row - 6, 0)->widget()));
    cgrid->setRowStretch(row, 1);
    mTabGeometricView->addWidget(camera);

    // Light page: channels 25-33, the three colour wells (34-45).
    auto* light = new QWidget;
    auto* lgrid = new QGridLayout(light);
    lgrid->setVerticalSpacing(1);
    row = 0;
    for (int c = 25; c <= 33; ++c) {
        mParameterControlTable[size_t(c)] = AddSliderRow(light, lgrid, row++, c, inspectorChannelCaption(c));
        for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
            if (kKeyFrameGroups[g].first == c) {
                auto* group = new ANKeyFrameButton(this, kKeyFrameGroups[g].second, light);
                group->setEnabled(false);
                mKeyFrameGroupButtons[g] = group;
                lgrid->addWidget(group, row - 1, 5);
            }
    }
    mLightKindPopUp = new QComboBox(light);
    const char* kindTitles[] = {"Directional", "Point", "Spot"};
    for (int k = 0; k < 3; ++k)
        mLightKindPopUp->addItem(platform::localized(kindTitles[k]), k);
    mLightKindPopUp->setEnabled(false);
    connect(mLightKindPopUp, &QComboBox::activated, this,
            [this](int index) { ChooseSpriteLightKind(mLightKindPopUp->itemData(index).toInt()); });
    lgrid->addWidget(new QLabel(platform::localized("Kind"), light), row, 0);
    lgrid->addWidget(mLightKindPopUp, row++, 1, 1, 6);
    const char* wellCaptions[] = {"Ambient", "Diffuse", "Specular"};
    for (int i = 0; i < 3; ++i) {
        const int first = 34 + 4 * i;
        auto* well = new ANLightColorWell(this, mColorPanel.get(), first, light);
        auto* kf = new ANKeyFrameButton(this, first, light);
        well->setKf(kf);
        well->setEnabled(false);
        mLightWells[size_t(i)] = well;
        connect(well, &ANColorWell::colorChosen, this, [this, well] { ChooseSpriteLightColor(well); });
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
            mParameterControlTable[size_t(first + k)] = components[size_t(k)];
    }
    BuildLightChooserControls(light, lgrid, row);
    lgrid->setRowStretch(row, 1);
    mTabGeometricView->addWidget(light);
    return page;
}

QWidget* GVInspector::BuildObjectPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    mTabObjectView = new QStackedWidget(page);
    layout->addWidget(mTabObjectView);

    auto* none = new QWidget;
    none->setObjectName(QStringLiteral("-1"));
    mTabObjectView->addWidget(none);

    // The kind parameters of the primitives (46-67).
    auto* primitives = new QWidget;
    primitives->setObjectName(QStringLiteral("primitives"));
    auto* grid = new QGridLayout(primitives);
    grid->setVerticalSpacing(1);
    int row = 0;
    for (int c = 46; c <= 67; ++c)
        mParameterControlTable[size_t(c)] = AddSliderRow(primitives, grid, row++, c, inspectorChannelCaption(c));
    grid->setRowStretch(row, 1);
    mTabObjectView->addWidget(primitives);

    // The path page: channels 69-75 and the selected node's controls.
    auto* path = new QWidget;
    path->setObjectName(QStringLiteral("23"));
    auto* pgrid = new QGridLayout(path);
    pgrid->setVerticalSpacing(1);
    row = 0;
    for (int c = 69; c <= 75; ++c)
        mParameterControlTable[size_t(c)] = AddSliderRow(path, pgrid, row++, c, inspectorChannelCaption(c));
    mPathSelectedNode = new QLabel(path);
    pgrid->addWidget(mPathSelectedNode, row++, 0, 1, 4);
    const char* nodeCaptions[] = {"Point X",    "Point Y",    "Point Z",    "Out X",       "Out Y",      "Out Z",
                                  "In X",       "In Y",       "In Z",       "Out Distance", "In Distance", "Value"};
    for (int i = 0; i < 12; ++i)
        mPathControls[castparam::kPathNodeX + i] =
            AddSliderRow(path, pgrid, row++, castparam::kPathNodeX + i, platform::localized(nodeCaptions[i]), false);
    BuildPathChooserControls(path, pgrid, row);
    BuildPathNodeButtons(path, pgrid, row);
    pgrid->setRowStretch(row, 1);
    mTabObjectView->addWidget(path);

    mTabObjectView->addWidget(BuildCounterPage());
    QWidget* textPage = BuildTextPage();
    if (auto* tgrid = qobject_cast<QGridLayout*>(textPage->layout())) {
        // The buttons go under the scrolling rows, the spare height below
        // them.
        int trow = tgrid->rowCount();
        for (int r = 0; r < trow; ++r)
            tgrid->setRowStretch(r, 0);
        BuildTextButtons(textPage, tgrid, trow);
        tgrid->setRowStretch(trow, 1);
    }
    mTabObjectView->addWidget(textPage);
    mTabObjectView->addWidget(BuildChartPage());

    // Position link, shared by every kind.
    BuildPositionLinkControls(page, layout);
    return page;
}

void GVInspector::BuildWindow()
{
    mColorPanel = std::make_unique<ANColorPanel>();
    mInspectorWindow = std::make_unique<QWidget>(nullptr, Qt::Tool);
    mInspectorWindow->setWindowTitle(platform::localized("Inspector"));
    mInspectorWindow->setMaximumSize(kInspectorPaletteWidth, 10000);
    auto* windowLayout = new QVBoxLayout(mInspectorWindow.get());
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The pages are taller than a short window or pane: they scroll.
    auto* scroll = new InspectorScrollArea(mInspectorWindow.get());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    windowLayout->addWidget(scroll);
    mContent = new QWidget;
    scroll->setWidget(mContent);
    auto* layout = new QVBoxLayout(mContent);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* selectorRow = new QHBoxLayout;
    selectorRow->setSpacing(0);
    mTabSelector = new QButtonGroup(this);
    mTabSelector->setExclusive(true);
    for (int t = 0; t < kInspectorTabCount; ++t) {
        auto* button = new QToolButton(mContent);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(platform::localized(kInspectorTabTitles[t]));
        button->setIcon(QIcon(QPixmap::fromImage(tabIcon(t, false))));
        button->setIconSize(QSize(24, 20));
        button->setFixedSize(26, 24);
        mTabSelector->addButton(button, t);
        selectorRow->addWidget(button);
        // The press decides (Command detaches), so the group's own toggle
        // must not select first.
        button->installEventFilter(this);
    }
    selectorRow->addStretch(1);
    layout->addLayout(selectorRow);

    auto* header = new QHBoxLayout;
    mSpriteIconLabel = new QLabel(mContent);
    mCastIconLabel = new QLabel(mContent);
    mSpriteNameLabel = new QLabel(mContent);
    header->addWidget(mSpriteIconLabel);
    header->addWidget(mCastIconLabel);
    header->addWidget(mSpriteNameLabel, 1);
    layout->addLayout(header);

    mTabView = new InspectorTabView(mContent);
    connect(mTabView, &QStackedWidget::currentChanged, this, [this] {
        mTabView->updateGeometry();
        if (QScrollArea* area = inspectorScrollOf(mContent))
            area->updateGeometry();
    });
    for (int t = 0; t < kInspectorTabCount; ++t) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(kInspectorTabIdentifiers[t]));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* body = nullptr;
        switch (t) {
        case 0: body = BuildStagePage(); break;
        case 1: body = BuildGeometryPage(); break;
        case 2:
            mSurfaces = std::make_unique<GVInspectorSurfaces>(this);
            body = mSurfaces->BuildPage();
            break;
        case 3: body = BuildObjectPage(); break;
        case 7:
        case 8: body = BuildMediaPage(t); break;
        default: body = BuildChooserPage(t); break;
        }
        body->setObjectName(QStringLiteral("body"));
        // The stage page's captions have the room they need; the other
        // pages' rows are dense.
        inspectorfit::compactPage(body, t != 0);
        pageLayout->addWidget(body);
        if (t == 2) {
            QWidget* switches = BuildRenderingSwitches(page);
            inspectorfit::compactPage(switches, true);
            pageLayout->addWidget(switches);
        }
        mTabView->addWidget(page);
    }
    layout->addWidget(mTabView, 1);

    // Tab moves through the general page's fields in channel-group order,
    // then to the timing start field.
    QWidget* previous = nullptr;
    for (int c : kInspectorGeneralTabOrder) {
        auto* slider = dynamic_cast<ANSlider*>(mParameterControlTable[size_t(c)]);
        if (!slider || !slider->field())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, slider->field());
        previous = slider->field();
    }
    if (previous && mTimingSliders[0] && mTimingSliders[0]->field())
        QWidget::setTabOrder(previous, mTimingSliders[0]->field());

    mInspectorWindow->resize(kInspectorPaletteWidth, 600);
    SelectTabViewWithTag(0);
}

bool GVInspector::eventFilter(QObject* watched, QEvent* event)
{
    if (mWatchingColorDialog
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QColorDialog* dialog = mColorPanel ? mColorPanel->existingDialog() : nullptr;
        if (widget && dialog && widget->window() == dialog) {
            mLightColorMouseDown = event->type() == QEvent::MouseButtonPress;
            if (!mLightColorMouseDown && mLightColorGestureOpen)
                // After the release reached the dialog's own handling.
                QMetaObject::invokeMethod(this, [this] { FinishLightColorGesture(); }, Qt::QueuedConnection);
        }
        if (watched != this && !(widget && mTabSelector && mTabSelector->id(qobject_cast<QAbstractButton*>(widget)) >= 0))
            return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const int tab = button && mTabSelector ? mTabSelector->id(button) : -1;
        if (tab >= 0) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                ChooseTabView(tab, e->modifiers());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && mTabSelector
        && mTabSelector->id(qobject_cast<QAbstractButton*>(watched)) >= 0)
        return true;
    return QObject::eventFilter(watched, event);
}

// ---- launch ------------------------------------------------------------------------

void GVInspector::InitVariables(const platform::Dict& prefs)
{
    SelectTabViewWithTag(platform::dictGet(prefs, QStringLiteral("inspectorSelectedTabViewTag")).intValue());
    ChooseToggleShowPoints(-1);
    EnableOutlets();
    SetSelectedNodeNumber(QString());
}

void GVInspector::CollectsParameterSliders()
{
    // The table is filled as the pages are built; every slot holds a
    // control of its own channel.
}

void GVInspector::SetInspectorDetachedWindowsPrefs()
{
    GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr;
    if (!prefs)
        return;
    const platform::Value v = platform::dictGet(prefs->mPrefDict(), QStringLiteral("inspectorDetachedWindowsOpenIndexes"));
    if (v.isArray())
        SetInspectorDetachedWindowsPrefs(v.toArray());
}

void GVInspector::SetInspectorDetachedWindowsPrefs(const platform::Array& indexes)
{
    for (const platform::Value& v : indexes) {
        const int i = v.intValue();
        // The stage tab always starts docked.
        if (i > 0 && i < kInspectorTabCount)
            PutTabViewInAWindow(i);
    }
}

std::optional<platform::Array> GVInspector::GetInspectorDetachedWindowsPrefs() const
{
    platform::Array out;
    for (int t = 0; t < kInspectorTabCount; ++t)
        if (mTabDetachedWindows[size_t(t)])
            out.push_back(platform::Value(t));
    if (out.empty())
        return std::nullopt;
    return out;
}

// ---- stage fields ------------------------------------------------------------------

void GVInspector::SetStageWidthField(float width)
{
    mStageSize.setWidth(width);
    if (mStageWidthField)
        mStageWidthField->setText(QString::number(std::trunc(double(width))));
}

void GVInspector::SetStageHeightField(float height)
{
    mStageSize.setHeight(height);
    if (mStageHeightField)
        mStageHeightField->setText(QString::number(std::trunc(double(height))));
}

void GVInspector::SetStageTVAreaFields(const QSizeF& size)
{
    mTVAreaSize = QSizeF(std::trunc(size.width()), std::trunc(size.height()));
    if (mTVAreaWidthField)
        mTVAreaWidthField->setText(QString::number(mTVAreaSize.width()));
    if (mTVAreaHeightField)
        mTVAreaHeightField->setText(QString::number(mTVAreaSize.height()));
}

void GVInspector::WriteStageField(int tag)
{
    QLineEdit* field = nullptr;
    const char* name = "Set Stage Size";
    switch (tag) {
    case paramcode::kStageWidth: field = mStageWidthField; break;
    case paramcode::kStageHeight: field = mStageHeightField; break;
    case paramcode::kBackgroundColorAngle:
        field = mBackgroundColorAngleField;
        name = "Set Background Gradient Angle";
        break;
    case paramcode::kTVAreaWidth:
    case paramcode::kTVAreaHeight:
        field = tag == paramcode::kTVAreaWidth ? mTVAreaWidthField : mTVAreaHeightField;
        name = "Set TV Safe Area Size";
        break;
    default: return;
    }
    if (!field)
        return;
    bool ok = false;
    const double v = QLocale::c().toDouble(field->text().trimmed(), &ok);
    // A typed value is one step of the document's history.
    BeginStageStep();
    WriteValue(WriteContext({}), tag, ok && std::isfinite(v) ? float(v) : 0.0f);
    if (tag == paramcode::kBackgroundColorAngle)
        RefreshStageOutlets();
    EndStageStep(platform::localized(name));
}

// ---- sprite fields -----------------------------------------------------------------

void GVInspector::UpdateSpriteNameAfterRenameSprite()
{
    if (!gSpritesSelectedSprite || inspectorTabWithoutName(mSelectedTab))
        return;
    mSpriteNameField = gSpritesSelectedSprite->name();
    if (mSpriteNameLabel)
        mSpriteNameLabel->setText(mSpriteNameField);
}

bool GVInspector::IsKeyFrameOnNow(int channel) const
{
    // Asked from the model itself: the stage icons draw before the
    // inspector's indicators are refreshed for the frame.
    return gSpritesSelectedSprite && gSpritesSelectedSprite->SeeIfPlayBackTimeIsKeyFrameForPos(channel);
}

ANSlider* GVInspector::TimingSlider(int code) const
{
    if (code < paramcode::kSpriteStart || code > paramcode::kSpriteDuration)
        return nullptr;
    return mTimingSliders[size_t(code - paramcode::kSpriteStart)];
}

ANKeyFrameButton* GVInspector::KeyFrameGroupButton(int index) const
{
    return index >= 0 && index < 9 ? mKeyFrameGroupButtons[size_t(index)] : nullptr;
}

void GVInspector::SetTimingField(int code, float to)
{
    if (ANSlider* slider = TimingSlider(code))
        slider->setFloatValue(IsCountingInSeconds() ? to / 60.0f : to);
}

void GVInspector::UpdateTimingFields()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const QRectF f = s->frame();
    const float div = IsCountingInSeconds() ? 60.0f : 1.0f;
    const float values[] = {float(f.x()), float(f.x() + f.width()), float(f.width())};
    for (int i = 0; i < 3; ++i)
        if (mTimingSliders[size_t(i)])
            mTimingSliders[size_t(i)]->setFloatValue(values[i] / div);
}

void GVInspector::SetAnimationDurationField(float frames)
{
    mAnimationDurationField = frames;
    if (mAnimationDurationSlider)
        mAnimationDurationSlider->setFloatValue(IsCountingInSeconds() ? frames / 60.0f : frames);
}

void GVInspector::SetMeasurementUnits(int units)
{
    mMeasurementUnits = units;
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (doc)
        SetAnimationDurationField(float(doc->mEndTime()));
    for (ANSlider* s : mTimingSliders)
        if (s)
            s->SetMinMax(s->tag());
    UpdateTimingFields();
}

// ---- parameter controls ------------------------------------------------------------

ANParameterControl* GVInspector::ParameterControl(int channel) const
{
    if (channel < 0 || channel >= kGVParameterCount)
        return nullptr;
    return mParameterControlTable[size_t(channel)];
}

void GVInspector::ReadParameterFlags()
{
    GVSprite* s = currentSprite();
    if (s) {
        mParametersFlags = s->GetParametersFlags();
        mParametersActive = s->GetParametersActive();
    } else {
        mParametersFlags.fill(0);
        mParametersActive.clear();
    }
}

void GVInspector::ActiveParameterOutlets_SetEnabled(bool flag)
{
    GVSprite* s = currentSprite();
    const bool on = flag && s && !s->GetLocked();
    for (int p : mParametersActive) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        bool enable = on;
        if (p == 75 && on) {
            GVGLObject* cast = s->mCastOfSprite();
            GVSprite* linked = cast ? cast->mLinkedSprite() : nullptr;
            enable = linked && linked->mSpriteKind() == 23;
        }
        control->SetParameterEnabled(enable);
        if (enable)
            control->SetMinMax(p);
    }
    for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
        if (mKeyFrameGroupButtons[g])
            mKeyFrameGroupButtons[g]->setEnabled(on && mParametersFlags[size_t(kKeyFrameGroups[g].first)]);
}

void GVInspector::AllParameterOutlets_Disable()
{
    for (ANParameterControl* control : mParameterControlTable)
        if (control)
            control->SetParameterEnabled(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->setEnabled(false);
}

void GVInspector::ActiveKeyFrameIndicators_SetStateToOff()
{
    for (int p : mParametersActive)
        if (ANParameterControl* control = ParameterControl(p))
            control->SetKeyFrameButtonState(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->SetOn(false);
    m_gOneKeyFrameIndicatorIsOn = false;
}

void GVInspector::AllKeyFrameIndicators_SetStateToOff()
{
    for (ANParameterControl* control : mParameterControlTable)
        if (control)
            control->SetKeyFrameButtonState(false);
    for (ANKeyFrameButton* b : mKeyFrameGroupButtons)
        if (b)
            b->SetOn(false);
    m_gOneKeyFrameIndicatorIsOn = false;
}

void GVInspector::ActiveParameterOutlets_UpdateToCurrentTime()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const int t = s->PlayBackTime();
    const int local = t - int(std::trunc(s->frame().x()));
    const int inside = (local >= 0 && double(local) <= s->frame().width()) ? 1 : 0;
    if (inside != m_gMarkerFallsWithinSprite) {
        m_gMarkerFallsWithinSprite = inside;
        ActiveParameterOutlets_SetEnabled(inside == 1);
        ActiveParameterOutlets_UpdateValues();
    }
    if (m_gMarkerFallsWithinSprite != 0) {
        ActiveParameterOutlets_UpdateDynamicValues();
        ActiveKeyFrameIndicators_UpdateState();
    }
}

void GVInspector::ActiveParameterOutlets_UpdateValues()
{
    GVSprite* s = currentSprite();
    if (!s || m_gMarkerFallsWithinSprite == 0)
        return;
    for (int p : mParametersActive) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        control->SetParameterValue(s->GetTimeParameter(p));
        if (p == 37 || p == 41 || p == 45)
            control->RefreshColorWell();
    }
}

void GVInspector::ActiveParameterOutlets_UpdateDynamicValues()
{
    GVSprite* s = currentSprite();
    ANSpriteAnimation* anim = s ? s->mParams() : nullptr;
    if (!anim)
        return;
    for (int p : anim->mDynamicIndexes()) {
        ANParameterControl* control = ParameterControl(p);
        if (!control)
            continue;
        control->SetParameterValue(s->GetTimeParameter(p));
        if (p >= 34 && p <= 45)
            control->RefreshColorWell();
    }
}

void GVInspector::ActiveKeyFrameIndicators_UpdateState()
{
    GVSprite* s = currentSprite();
    if (!s)
        return;
    const int t = s->PlayBackTime();
    const double local = double(t - int(std::trunc(s->frame().x())));
    ANSpriteAnimation* anim = s->mParams();
    const bool anyKey = anim
        && std::find(anim->mKeyFramesLocations().begin(), anim->mKeyFramesLocations().end(), local)
            != anim->mKeyFramesLocations().end();
    if (!anyKey) {
        if (m_gOneKeyFrameIndicatorIsOn)
            ActiveKeyFrameIndicators_SetStateToOff();
        return;
    }
    const std::vector<bool> flags = s->CollectKeyFrameOnOff(t);
    std::array<int, 9> lit{};
    for (size_t i = 0; i < flags.size() && i < size_t(kGVParameterCount); ++i) {
        if (!mParametersFlags[i])
            continue;
        if (ANParameterControl* control = mParameterControlTable[i])
            control->SetKeyFrameButtonState(flags[i]);
        if (!flags[i])
            continue;
        m_gOneKeyFrameIndicatorIsOn = true;
        for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
            if (int(i) >= kKeyFrameGroups[g].first && int(i) <= kKeyFrameGroups[g].first + 2)
                ++lit[g];
    }
    for (size_t g = 0; g < kKeyFrameGroups.size(); ++g)
        if (mKeyFrameGroupButtons[g])
            mKeyFrameGroupButtons[g]->SetOn(lit[g] == 3);
}

void GVInspector::SetCurrentValueToParameterOutletWithTag(int tag)
{
    GVSprite* s = currentSprite();
    ANParameterControl* control = ParameterControl(tag);
    if (!s || !control)
        return;
    control->SetParameterValue(s->GetTimeParameter(tag));
    // Any component of a light colour recomposes its well.
    if (tag >= 34 && tag <= 45)
        control->RefreshColorWell();
}

void GVInspector::EnableOutlets()
{
    GVSprite* s = currentSprite();
    GVGLObject* cast = s ? s->mCastOfSprite() : nullptr;
    mCurrentSpriteKind = cast ? cast->castKind() : (s ? s->mSpriteKind() : -1);
    SetObjectTabView(mCurrentSpriteKind);
    SetSpriteAreaInfo();
    ReadParameterFlags();
    const bool editable = s && !s->GetLocked();
    for (ANSlider* timing : mTimingSliders)
        if (timing)
            timing->setEnabled(editable);
    UpdateTimingFields();
    m_gMarkerFallsWithinSprite = -1;
    if (mCurrentSpriteKind == 18 && cast)
        cast->CameraUpdateValues();
    AllParameterOutlets_Disable();
    AllKeyFrameIndicators_SetStateToOff();
    ActiveParameterOutlets_UpdateToCurrentTime();
    if (mLightKindPopUp) {
        const bool light = s && mCurrentSpriteKind == 21 && cast;
        mLightKindPopUp->setEnabled(light);
        const int kind = light ? int(std::trunc(cast->GetFixedParameter(castparam::kLightKind))) : 0;
        const int index = mLightKindPopUp->findData(kind);
        mLightKindPopUp->setCurrentIndex(index < 0 ? 0 : index);
    }
    // Spot angle and focus only for spot lights.
    if (mCurrentSpriteKind == 21 && cast && std::trunc(cast->GetFixedParameter(castparam::kLightKind)) != 2)
        for (int c : {31, 32})
            if (ANParameterControl* control = ParameterControl(c))
                control->SetParameterEnabled(false);
    // Path node controls: the path object enables them for a selected node.
    if (mCurrentSpriteKind != 23)
        for (auto& [id, slider] : mPathControls)
            slider->setEnabled(false);
    if (!s)
        SetSelectedNodeNumber(QString());
    EnableChooserOutlets(s, cast);
    EnableGeometryOutlets(s, cast);
    EnabledScriptOutlets(s);
    EnableChartOutlets(s);
    EnablePathTextOutlets(s, cast);
    // The surfaces tab lists the current cast's faces; another sprite (or
    // none) starts it afresh, without a row selected.
    const quintptr id = reinterpret_cast<quintptr>(s);
    if (mSurfaces) {
        if (id != mLastSelectedSpriteId)
            mSurfaces->RebuildRows();
        else
            mSurfaces->RefreshRows();
    }
    mLastSelectedSpriteId = id;
}

void GVInspector::SetPositionsSpriteLinkOutlets(GVSprite* sprite)
{
    if (!mPositionsLinkedSpriteName)
        return;
    mPositionsLinkedSpriteName->setText(sprite ? QStringLiteral("     ") + sprite->name() : QString());
    if (mPositionsUnlinkSpriteBtn)
        mPositionsUnlinkSpriteBtn->setEnabled(sprite != nullptr);
}

QAbstractButton* GVInspector::positionsUnlinkSpriteBtn() const
{
    return mPositionsUnlinkSpriteBtn;
}

// ---- path controls -----------------------------------------------------------------

ANSlider* GVInspector::PathControl(int id) const
{
    const auto it = mPathControls.find(id);
    return it == mPathControls.end() ? nullptr : it->second;
}

void GVInspector::SetEnablePathSlider(int id, bool to)
{
    if (ANSlider* s = PathControl(id))
        s->setEnabled(to);
}

void GVInspector::SetPointSlider(int id, float to)
{
    if (ANSlider* s = PathControl(id))
        s->setFloatValue(to);
}

void GVInspector::SetSelectedNodeNumber(const QString& label)
{
    if (mPathSelectedNode)
        mPathSelectedNode->setText(label);
}

// ---- key frames --------------------------------------------------------------------

void GVInspector::AddKeyFrame(int tag, Qt::KeyboardModifiers modifiers)
{
    using namespace platform::input;
    GVSprite* current = currentSprite();
    const std::vector<GVSprite*> sprites = selectedSprites();
    ANUndo* registrar = undo();
    if (!current || sprites.empty() || !registrar)
        return;
    registrar->MemorizeValuesForUndoWithSprites(sprites);
    const bool command = isCommandDown(modifiers);
    const bool option = isOptionDown(modifiers);
    const bool control = isControlDown(modifiers);
    QString name;
    int count = 0;
    for (GVSprite* s : sprites) {
        bool done = false;
        if (control && option && command) {
            done = s->RemoveAllKeyFramesFromAllAxes();
            name = QStringLiteral("Remove All Key Frames");
        } else if (option && command) {
            done = s->RemoveAllKeyFramesFromAxis(tag);
            name = QStringLiteral("Remove All Key Frames From Axis");
        } else if (option) {
            done = s->RemoveKeyFrames(tag);
            name = QStringLiteral("Remove Key Frame");
        } else {
            done = s->AddKeyFrames(tag);
            name = QStringLiteral("Add Key Frame");
        }
        if (done)
            ++count;
    }
    registrar->RegisterUndoSpritesWithActionName(count >= 1 ? platform::localized(name) : QString());
    ActiveKeyFrameIndicators_UpdateState();
}

// ---- tabs ----------------------------------------------------------------------------

void GVInspector::setOStaticLightsObj(GVStaticLights* lights)
{
    if (lights == m_oStaticLightsObj)
        return;
    if (mHostedLightsPanel) {
        mHostedLightsPanel->hide();
        mHostedLightsPanel->setParent(nullptr, Qt::Tool);
        mHostedLightsPanel = nullptr;
    }
    m_oStaticLightsObj = lights;
    if (mSelectedTab == 5 || DetachedWindow(5))
        HostStaticLightsPanel();
}

void GVInspector::HostStaticLightsPanel()
{
    if (mHostedLightsPanel || !m_oStaticLightsObj || !mTabView)
        return;
    QWidget* panel = m_oStaticLightsObj->panel();
    QWidget* page = mTabView->widget(5);
    QWidget* body = page ? page->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!body) // the tab is detached: its body is in its window
        if (GVPaletteWindow* w = DetachedWindow(5))
            body = w->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly);
    if (!panel || !body)
        return;
    if (!body->layout()) {
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel->setParent(body, Qt::Widget);
    // In the palette the panel keeps to its width like the other pages.
    inspectorfit::compactPage(panel, true);
    body->layout()->addWidget(panel);
    panel->show();
    mHostedLightsPanel = panel;
}

void GVInspector::SelectTabViewWithTag(int tab)
{
    mSelectedTab = std::clamp(tab, 0, kInspectorTabCount - 1);
    if (mSelectedTab == 5)
        HostStaticLightsPanel();
    if (mTabView)
        mTabView->setCurrentIndex(mSelectedTab);
    if (mTabSelector)
        if (QAbstractButton* b = mTabSelector->button(mSelectedTab))
            b->setChecked(true);
    SetSpriteAreaInfo();
}

void GVInspector::SelectTabViewItemWithIdentifier(const QString& identifier)
{
    for (int t = 0; t < kInspectorTabCount; ++t)
        if (identifier == QLatin1String(kInspectorTabIdentifiers[t]))
            SelectTabViewWithTag(t);
}

void GVInspector::ChooseTabView(int tab, Qt::KeyboardModifiers modifiers)
{
    if (platform::input::isCommandDown(modifiers))
        PutTabViewInAWindow(tab);
    else
        SelectTabViewWithTag(tab);
}

GVPaletteWindow* GVInspector::DetachedWindow(int tab) const
{
    return tab >= 0 && tab < kInspectorTabCount ? mTabDetachedWindows[size_t(tab)].data() : nullptr;
}

void GVInspector::PutTabViewInAWindow(int tab)
{
    if (!mTabView || tab < 0 || tab >= kInspectorTabCount)
        return;
    if (GVPaletteWindow* existing = mTabDetachedWindows[size_t(tab)]) {
        existing->show();
        existing->raise();
        return;
    }
    if (tab == 5)
        HostStaticLightsPanel();
    QWidget* page = mTabView->widget(tab);
    QWidget* body = page ? page->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!body)
        return;
    const QString title = mTabSelector->button(tab)->toolTip();
    auto* window = new GVPaletteWindow;
    window->setWindowTitle(title);
    window->setFrameAutosaveName(kInspectorDetachedFrameFormat.arg(title));
    window->setMaximumSize(kInspectorPaletteWidth, 10000);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    const int height = std::max(page->height(), body->sizeHint().height());
    page->layout()->removeWidget(body);
    layout->addWidget(body);
    body->show();
    QRect frame;
    if (QWidget* selector = mTabSelector->button(0))
        frame = QRect(selector->mapToGlobal(QPoint(selector->width() * tab, selector->height())),
                      QSize(kInspectorPaletteWidth, height));
    else
        frame = QRect(QPoint(0, 0), QSize(kInspectorPaletteWidth, height));
    // The frame saved under the window's name wins.
    const auto saved = mDetachedFrames.find(window->frameAutosaveName());
    if (saved != mDetachedFrames.end())
        frame = saved->second;
    else if (GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr)
        if (auto r = inspectorRectFromString(
                platform::dictGet(prefs->mPrefDict(), window->frameAutosaveName()).toString()))
            frame = *r;
    window->setGeometry(frame);
    window->setShouldClose([this](GVPaletteWindow* w) { return windowShouldClose(w); });
    mTabDetachedWindows[size_t(tab)] = window;
    window->show();
}

void GVInspector::SaveDetachedFrame(GVPaletteWindow* window) const
{
    const QRect frame = window->geometry();
    const_cast<GVInspector*>(this)->mDetachedFrames[window->frameAutosaveName()] = frame;
    if (GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr)
        prefs->mPrefDict()[window->frameAutosaveName()] = platform::Value(inspectorRectString(frame));
}

bool GVInspector::windowShouldClose(GVPaletteWindow* window)
{
    int tab = -1;
    for (int t = 0; t < kInspectorTabCount; ++t)
        if (mTabDetachedWindows[size_t(t)] == window)
            tab = t;
    if (tab < 0)
        return true;
    SaveDetachedFrame(window);
    window->hide();
    QWidget* body = window->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly);
    QWidget* page = mTabView->widget(tab);
    if (body && page) {
        window->layout()->removeWidget(body);
        page->layout()->addWidget(body);
        body->show();
    }
    mTabDetachedWindows[size_t(tab)] = nullptr;
    window->deleteLater();
    return true;
}

void GVInspector::SetObjectTabView(int kind)
{
    if (!mTabObjectView)
        return;
    QString id = QString::number(kind);
    bool found = false;
    for (int i = 0; i < mTabObjectView->count(); ++i)
        if (mTabObjectView->widget(i)->objectName() == id)
            found = true;
    if (!found) {
        // Kinds with parameters of their own among 46-67 share the
        // primitives page.
        bool primitive = false;
        for (int c = 46; c <= 67; ++c)
            primitive = primitive || mParametersFlags[size_t(c)];
        id = primitive ? QStringLiteral("primitives") : QStringLiteral("-1");
    }
    for (int i = 0; i < mTabObjectView->count(); ++i)
        if (mTabObjectView->widget(i)->objectName() == id)
            mTabObjectView->setCurrentIndex(i);
}

void GVInspector::SetSpriteAreaInfo()
{
    GVSprite* s = currentSprite();
    static const char* const fixedTitles[] = {"Stage", nullptr, nullptr, nullptr, nullptr,
                                              "Static Lights", nullptr, "Sprite Library", "File Browser"};
    // The name field holds a sprite's name only; the fixed titles are the
    // header's.
    QString header;
    if (inspectorTabWithoutName(mSelectedTab)) {
        header = platform::localized(fixedTitles[mSelectedTab]);
    } else if (s) {
        mSpriteNameField = s->name();
        header = mSpriteNameField;
    } else {
        mSpriteNameField.clear();
        header = platform::localized("Nothing Selected");
    }
    if (mSpriteNameLabel)
        mSpriteNameLabel->setText(header);
    SetTabSelectorIcons(s);
    if (mTabGeometricView)
        mTabGeometricView->setCurrentIndex(mCurrentSpriteKind == 18 ? 1 : mCurrentSpriteKind == 21 ? 2 : 0);
}

QImage GVInspector::ParametersIcon(GVSprite* s) const
{
    if (s) {
        const int kind = s->mSpriteKind();
        QImage image = resourceImage(QStringLiteral("icn_par_%1").arg(kind));
        // Scripts, cameras and lights have no timeline picture that reads
        // as a parameters page: they keep the plain parameters picture.
        if (image.isNull() && kind != 15 && kind != 18 && kind != 21)
            image = GVSprites::IconForSpriteKind(kind);
        if (!image.isNull())
            return CreateParametersIcon(image);
    }
    return tabIcon(3, mSelectedTab == 3);
}

QImage GVInspector::CreateParametersIcon(const QImage& image) const
{
    const bool selected = mTabView && mTabView->currentWidget()
                          && mTabView->currentWidget()->objectName() == QLatin1String(kInspectorTabIdentifiers[3]);
    QImage base = resourceImage(QStringLiteral("icn_insp_empty_%1").arg(selected ? 1 : 0))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (base.isNull() || image.isNull())
        return base;
    QPainter p(&base);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source-atop keeps the picture inside the tab's rounded face.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(1.0);
    p.drawImage(QPointF((base.width() - image.width()) * 0.5 + 1, (base.height() - image.height()) * 0.5), image);
    p.end();
    return base;
}

void GVInspector::SetTabSelectorIcons(GVSprite* s)
{
    if (!mTabSelector)
        return;
    const QImage parameters = ParametersIcon(s);
    for (int t = 0; t < kInspectorTabCount; ++t) {
        QAbstractButton* b = mTabSelector->button(t);
        if (!b)
            continue;
        const QImage image = t == 3 ? parameters : tabIcon(t, t == mSelectedTab);
        b->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

// ---- window ---------------------------------------------------------------------------

bool GVInspector::isWindowVisible() const
{
    return mInspectorWindow && mInspectorWindow->isVisible();
}

void GVInspector::OpenInspectorWindow(QObject* sender)
{
    if (!mInspectorWindow)
        return;
    if (gOneWindowLayout)
        return;
    if (sender && mInspectorWindow->isVisible()) {
        CloseInspectorWindow();
        CloseInspectorAllWindows();
        return;
    }
    mInspectorWindow->show();
    mInspectorWindow->raise();
    mInspectorWindow->activateWindow();
}

void GVInspector::CloseInspectorWindow()
{
    if (mInspectorWindow)
        mInspectorWindow->hide();
}

void GVInspector::CloseInspectorAllWindows()
{
    // The windows keep their pages and their slots: detaching that tab
    // again brings the same window back.
    for (auto& w : mTabDetachedWindows)
        if (w)
            w->hide();
}

void GVInspector::MoveContentInto(QWidget* pane)
{
    if (!mContent || !pane)
        return;
    if (!pane->layout()) {
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QScrollArea* scroll = inspectorScrollOf(mContent);
    if (!scroll)
        return;
    if (QWidget* from = scroll->parentWidget(); from && from->layout())
        from->layout()->removeWidget(scroll);
    pane->layout()->addWidget(scroll);
    scroll->show();
}

void GVInspector::MoveContentBackToWindow()
{
    QScrollArea* scroll = inspectorScrollOf(mContent);
    if (!scroll || !mInspectorWindow || scroll->parentWidget() == mInspectorWindow.get())
        return;
    if (QWidget* pane = scroll->parentWidget(); pane && pane->layout())
        pane->layout()->removeWidget(scroll);
    mInspectorWindow->layout()->addWidget(scroll);
    scroll->show();
}

// ---- selection and services -----------------------------------------------------------

GVSprite* GVInspector::currentSprite() const
{
    return gSpritesSelectedSprite;
}

std::vector<GVSprite*> GVInspector::selectedSprites() const
{
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    if (!timeline)
        return gSpritesSelectedSprite ? std::vector<GVSprite*>{gSpritesSelectedSprite} : std::vector<GVSprite*>{};
    return timeline->AllSelectedSpritesSortedBySelection();
}

std::vector<GVSprite*> GVInspector::selectedSpritesWithDescendants() const
{
    std::vector<GVSprite*> out;
    std::function<void(GVTreeNode*)> walk = [&](GVTreeNode* node) {
        if (GVSprite* s = node->mSpriteOfItem())
            if (std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(s);
        for (int i = 0; i < node->numberOfChildren(); ++i)
            walk(node->childAtIndex(i));
    };
    for (GVSprite* s : selectedSprites()) {
        if (GVTreeNode* item = s->mItem())
            walk(item);
        else if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    return out;
}

ANUndo* GVInspector::undo() const
{
    return m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
}

QString GVInspector::ActionNameForTag(int tag, const QString& title) const
{
    const QString what = tag >= 0 && tag < kGVParameterCount ? inspectorChannelCaption(tag) : title;
    return platform::localized("Set") + QLatin1Char(' ') + what;
}

void GVInspector::TimingGestureEnded()
{
    if (ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr)
        timeline->SetScoreViewNeedsDisplay();
}

// ---- light choosers -------------------------------------------------------------------

void GVInspector::ChooseSpriteLightColor(ANLightColorWell* well)
{
    ANUndo* registrar = undo();
    if (!well || !currentSprite() || mCurrentSpriteKind != 21 || !registrar)
        return;
    const int tag = well->tag();
    const std::vector<GVSprite*> sprites = selectedSprites();
    if (!mLightColorGestureOpen || mLightColorTag != tag) {
        if (mLightColorGestureOpen)
            FinishLightColorGesture();
        registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, tag);
        mLightColorGestureOpen = true;
        mLightColorTag = tag;
    }
    const QColor c = well->color().toRgb();
    const float values[] = {float(c.redF()) * 100.0f, float(c.greenF()) * 100.0f, float(c.blueF()) * 100.0f,
                            float(c.alphaF()) * 100.0f};
    int count = 0;
    for (GVSprite* s : sprites) {
        if (s->mSpriteKind() != 21)
            continue;
        for (int k = 0; k < 4; ++k)
            s->SetTimeParameter(tag + k, values[k]);
        ++count;
    }
    mLightColorCount = count;
    for (int k = 0; k < 4; ++k)
        SetCurrentValueToParameterOutletWithTag(tag + k);
    if (!mLightColorMouseDown)
        FinishLightColorGesture();
}

void GVInspector::FinishLightColorGesture()
{
    if (!mLightColorGestureOpen)
        return;
    mLightColorGestureOpen = false;
    ANUndo* registrar = undo();
    if (!registrar)
        return;
    const char* which = mLightColorTag == 34 ? "Ambient" : mLightColorTag == 38 ? "Diffuse" : "Specular";
    const QString name = mLightColorCount < 1
        ? QString()
        : platform::localized(mLightColorCount == 1 ? "Set Light %@ Color" : "Set Lights %@ Color")
              .replace(QStringLiteral("%@"), platform::localized(which));
    registrar->RegisterUndoSpritesOrCastsWithActionName(name, mLightColorTag);
}

void GVInspector::ChooseSpriteLightKind(int kind)
{
    ANUndo* registrar = undo();
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    if (!currentSprite() || mCurrentSpriteKind != 21 || !registrar || !um)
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
    for (GVSprite* s : sprites)
        if (s->mSpriteKind() == 21)
            s->SetTimeParameter(31, kind == 2 ? 60.0f : 360.0f);
    EnableOutlets();
    registrar->RegisterUndoSpritesOrCastsWithActionName(name, 31);
    um->endUndoGrouping();
}
