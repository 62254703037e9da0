/*
 * Builds the inspector palette and keeps its pages in step with the timeline's selected sprite.
 * The constructor makes a helper for each group of pages, and BuildWindow asks the helpers for
 * widgets, naming each tab's main widget "body" inside a page of the tab view. EnableOutlets is
 * the refresh: it settles the current kind first, then the header, then hands sprite and cast to
 * the helpers. A tab can leave the stack: PutTabViewInAWindow moves its body into a palette window
 * and windowShouldClose brings it back, while the page stays behind to hold the tab's index. In
 * the player no palette is built, so code here checks widget pointers for null.
 */
#include "Classes/Inspector/GVInspector.h"

#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Inspector/GVInspectorChartPage.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"
#include "Classes/Inspector/GVInspectorLightsTab.h"
#include "Classes/Inspector/GVInspectorLinksPage.h"
#include "Classes/Inspector/GVInspectorMediaPages.h"
#include "Classes/Inspector/GVInspectorPathTextPage.h"
#include "Classes/Inspector/GVInspectorScriptPage.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Inspector/GVInspectorTabView.h"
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
#include "Classes/Timeline/GVTimelineImages.h"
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

// tabIcon(1, true) loads "icn_insp_geometry_1". The tab must be a valid index into
// kInspectorTabIcons; a picture the resources lack comes back null.
QImage tabIcon(int tab, bool selected)
{
    return resourceImage(QStringLiteral("%1_%2").arg(QLatin1String(kInspectorTabIcons[tab])).arg(selected ? 1 : 0));
}

// The tab button's own identifier for the palette's frame under a name.
const QString kInspectorDetachedFrameFormat = QStringLiteral("Inspector_DetachedWindow_%1");

bool inspectorTabWithoutName(int tab)
{
    // Stage, fixed lights, sprite library, file browser: they show a fixed
    // title instead of the sprite's name.
    static constexpr int kTabsWithoutNameField[] = {0, 5, 7, 8};
    return std::find(std::begin(kTabsWithoutNameField), std::end(kTabsWithoutNameField), tab)
        != std::end(kTabsWithoutNameField);
}

} // namespace

// A channel without a localized name is shown as its number, negative ones included, so a row has
// a caption even when the table is shorter than the channel range.
QString inspectorcodes::channelCaption(int channel)
{
    if (channel >= 0 && channel < gLocalizedParameterNames.size())
        return gLocalizedParameterNames.at(channel);
    return QString::number(channel);
}

namespace {

// The stored form of a window frame: a 236 by 600 window at (10, 20) becomes "10 20 236 600".
// inspectorRectFromString reads the same order back, so the two change together.
QString inspectorRectString(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Accepts exactly four integers with a positive width and height. The position may be negative, as
// on a screen left of the main one. An empty string splits into no parts and gives nullopt, which
// lets the caller keep its default frame.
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

// The channel of the offset along the sprite a position follows.
constexpr int kLinkOffsetChannel = 75;

// The tab buttons: the press chooses (Command detaches), so the group's
// own toggle must not select first.
class InspectorTabButtonPresses : public QObject {
public:
    InspectorTabButtonPresses(GVInspector* inspector, QObject* parent)
        : QObject(parent)
        , mInspector(inspector)
    {
    }

protected:
    // Presses and releases on the tab buttons end here, so a button never toggles by itself; its
    // checked state comes from SelectTabViewWithTag. A Command press therefore detaches a tab and
    // leaves the selected button as it was.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QButtonGroup* selector = mInspector->tabSelectorBtn();
        // The group gives -1 for an object that is not one of its buttons, and the tabs' ids start
        // at 0, so a negative id means the event is not ours.
        const int tab = selector ? selector->id(qobject_cast<QAbstractButton*>(watched)) : -1;
        if (tab < 0)
            return QObject::eventFilter(watched, event);
        // The second press of a quick pair arrives as a double click; handled like a press, it
        // still chooses its tab. Presses of the other mouse buttons are swallowed without effect.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                mInspector->ChooseTabView(tab, e->modifiers());
            return true;
        }
        return event->type() == QEvent::MouseButtonRelease || QObject::eventFilter(watched, event);
    }

private:
    GVInspector* mInspector;
};

// A stack of pages as tall as the page it shows: a short page leaves no
// scroll range below it in the palette (a stack asks for its tallest).
class CurrentPageStack : public QStackedWidget {
public:
    explicit CurrentPageStack(QWidget* parent = nullptr) : QStackedWidget(parent)
    {
        // sizeHint depends on the current page, so the layouts have to ask again when that
        // changes. The walk tells each ancestor up to and including the first scroll area, and
        // leaves those beyond it alone.
        connect(this, &QStackedWidget::currentChanged, this, [this] {
            // The pages around it take the new height too.
            for (QWidget* w = this; w; w = w->parentWidget()) {
                w->updateGeometry();
                if (qobject_cast<QAbstractScrollArea*>(w))
                    break;
            }
        });
    }
    // As wide as the widest page (the palette's width is what its pages
    // ask for), as tall as the page shown.
    QSize sizeHint() const override
    {
        QSize size = QStackedWidget::sizeHint();
        // Only the height is replaced: with pages of 200 by 300 and 240 by 120 and the second one
        // shown, the hint is 240 by 120. A minimum size set on the page counts where it is larger
        // than the page's hint.
        if (QWidget* page = currentWidget())
            size.setHeight(page->sizeHint().expandedTo(page->minimumSize()).height());
        return size;
    }
    QSize minimumSizeHint() const override
    {
        // Unlike sizeHint, both width and height follow the page shown; an empty stack falls back
        // to the base class.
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
        // The horizontal scroll bar is switched off in BuildWindow, so content wider than the area
        // could not be reached. Content that needs 220 beside a 15 pixel bar, without a frame,
        // gives a minimum width of at least 235.
        QSize size = QScrollArea::minimumSizeHint();
        if (QWidget* content = widget()) {
            const int needed = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                               2 * frameWidth();
            size.setWidth(std::max(size.width(), needed));
        }
        return size;
    }
};

// The palette's width: its content as wide as the pages ask for (each bar
// and caption whole), or as a face row of the surfaces tab asks for,
// beside the vertical scroll bar.
int paletteWidthFor(QWidget* content, QScrollArea* scroll, int faceRowWidth)
{
    const QMargins margins = content->layout() ? content->layout()->contentsMargins() : QMargins();
    // The content's hint already includes its margins, while a face row's width does not, so they
    // are added to the row. A hint of 250 and a row of 260 with margins of 2 and 2 give 264; a 15
    // pixel bar and no frame make that 279.
    const int inner = std::max(content->sizeHint().width(), faceRowWidth + margins.left() + margins.right());
    const int width = inner + scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth();
    return std::max(GVInspector::kInspectorPaletteWidth, width);
}

// The scroll area that holds the palette's content.
QScrollArea* inspectorScrollOf(QWidget* content)
{
    // The search starts at the parent, because a scroll area puts its viewport between itself and
    // its content. A null content or one outside any scroll area gives null.
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

// The object tab: the page of the current cast kind over the position
// link every kind shares.
QWidget* buildObjectTab(GVInspector& inspector, ANColorPanel* colorPanel, QStackedWidget*& objectView)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // objectView refers to the inspector's mTabObjectView, so the member is set from here on,
    // while the pages below are still being built. Until then it is null and SetObjectTabView
    // returns at once.
    objectView = new CurrentPageStack(page);
    layout->addWidget(objectView);

    auto* none = new QWidget;
    // The object names of these pages are keys: SetObjectTabView compares them with the kind's
    // number, then with "primitives" or "-1". The order of the pages in the stack does not matter.
    none->setObjectName(QStringLiteral("-1"));
    objectView->addWidget(none);

    // The kind parameters of the primitives (46-67).
    auto* primitives = new QWidget;
    primitives->setObjectName(QStringLiteral("primitives"));
    auto* grid = new QGridLayout(primitives);
    grid->setVerticalSpacing(1);
    int row = 0;
    // Both ends are included, which makes 22 rows numbered 0 to 21; row is then 22, the empty row
    // that takes the spare height and keeps the others together at the top.
    for (int c = 46; c <= 67; ++c)
        inspector.channelRows()->AddChannelRow(primitives, grid, row++, c);
    grid->setRowStretch(row, 1);
    objectView->addWidget(primitives);

    objectView->addWidget(inspector.pathTextPage()->BuildPathPage());

    objectView->addWidget(inspector.linksPage()->BuildCounterPage());
    QWidget* textPage = inspector.geometryPage()->BuildTextPage();
    if (auto* tgrid = qobject_cast<QGridLayout*>(textPage->layout())) {
        // The buttons go under the scrolling rows, the spare height below
        // them.
        int trow = tgrid->rowCount();
        // Stretch left on the earlier rows would share in the spare height and push the buttons
        // away from them.
        for (int r = 0; r < trow; ++r)
            tgrid->setRowStretch(r, 0);
        inspector.pathTextPage()->BuildTextButtons(textPage, tgrid, trow, colorPanel);
        tgrid->setRowStretch(trow, 1);
    }
    objectView->addWidget(textPage);
    objectView->addWidget(inspector.chartPage()->BuildPage());

    // Position link, shared by every kind, with the offset along what the
    // sprite follows; the spare height goes below them.
    inspector.linksPage()->BuildPositionLinkControls(page, layout);
    auto* offset = new QGridLayout;
    offset->setVerticalSpacing(1);
    inspector.channelRows()->AddChannelRow(page, offset, 0, kLinkOffsetChannel);
    layout->addLayout(offset);
    layout->addStretch(1);
    return page;
}

} // namespace

// The helpers are made before BuildWindow, which uses them without checking, and they are made in
// the player too, as EnableOutlets and other methods call them there. Each gets this inspector
// while it is still being constructed, so a helper's constructor must not count on the ones made
// after it. mSurfaces is the exception: BuildWindow makes it, and its users check for null.
GVInspector::GVInspector(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
    mScriptPage = std::make_unique<GVInspectorScriptPage>(this);
    mStagePage = std::make_unique<GVInspectorStagePage>(this);
    mLinksPage = std::make_unique<GVInspectorLinksPage>(this);
    mGeometryPage = std::make_unique<GVInspectorGeometryPage>(this);
    mPathTextPage = std::make_unique<GVInspectorPathTextPage>(this);
    mChartPage = std::make_unique<GVInspectorChartPage>(this);
    mChannelRows = std::make_unique<GVInspectorChannelRows>(this);
    mMediaPages = std::make_unique<GVInspectorMediaPages>(this);
    mLightsTab = std::make_unique<GVInspectorLightsTab>(this);
    if (!platform::isPlayer())
        BuildWindow();
}

GVInspector::~GVInspector()
{
    // The chart data owns its window, whose pages call back into the
    // pane: it goes first.
    mChartPage.reset();
    // The lights panel belongs to its controller, not to the tab.
    mLightsTab->ReleasePanel();
    // The detached windows are created without a parent, so they have to be deleted here, and the
    // bodies they hold go with them. A slot whose window was closed is null, which delete accepts.
    for (auto& w : mTabDetachedWindows)
        delete w.data();
    // The stage tab's steps call back into the palette.
    if (platform::UndoManager* um = ANUndo::sharedUndoManager())
        um->removeAllActionsWithTarget(this);
}

ANBrowser* GVInspector::oBrowserObj() const
{
    return mMediaPages ? mMediaPages->oBrowserObj() : nullptr;
}

// Made on the first request and then kept. In the player it is never made, so callers there get
// null.
AN2DTextEditor* GVInspector::o2DTextEditor()
{
    if (!m_o2DTextEditor && !platform::isPlayer())
        m_o2DTextEditor = std::make_unique<AN2DTextEditor>(m_mMainObj);
    return m_o2DTextEditor.get();
}

// ---- building the palette --------------------------------------------------------

void GVInspector::BuildWindow()
{
    // Made before any page, because the page builders are handed this raw pointer.
    mColorPanel = std::make_unique<ANColorPanel>();
    mInspectorWindow = std::make_unique<QWidget>(nullptr, Qt::Tool);
    mInspectorWindow->setWindowTitle(platform::localized("Inspector"));
    auto* windowLayout = new QVBoxLayout(mInspectorWindow.get());
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The tab buttons and the header stay in reach; the pages, taller
    // than a short window or pane, scroll below them.
    mPalette = new QWidget(mInspectorWindow.get());
    mPalette->setObjectName(QStringLiteral("inspectorPalette"));
    windowLayout->addWidget(mPalette);
    auto* paletteLayout = new QVBoxLayout(mPalette);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    paletteLayout->setSpacing(0);
    auto* top = new QWidget(mPalette);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 0);
    topLayout->setSpacing(2);
    paletteLayout->addWidget(top);
    auto* scroll = new InspectorScrollArea(mPalette);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paletteLayout->addWidget(scroll, 1);
    // Created without a parent; setWidget makes the scroll area its owner. Because the area
    // resizes its widget, the content follows the viewport's width instead of keeping its own.
    mContent = new QWidget;
    scroll->setWidget(mContent);
    auto* layout = new QVBoxLayout(mContent);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* selectorRow = new QHBoxLayout;
    selectorRow->setSpacing(0);
    mTabSelector = new QButtonGroup(this);
    mTabSelector->setExclusive(true);
    // One filter object serves the whole row of buttons. It is a child of the button group and so
    // goes away with it.
    auto* presses = new InspectorTabButtonPresses(this, mTabSelector);
    for (int t = 0; t < kInspectorTabCount; ++t) {
        auto* button = new QToolButton(top);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The tooltip is more than a hint: PutTabViewInAWindow reads it back as the detached
        // window's title and builds the name of the saved frame from it. With another text, frames
        // saved before are no longer found.
        button->setToolTip(platform::localized(kInspectorTabTitles[t]));
        button->setIcon(QIcon(QPixmap::fromImage(tabIcon(t, false))));
        button->setIconSize(QSize(24, 20));
        button->setFixedSize(26, 24);
        // The tab number is the button's id, which the event filter turns back into a tab and
        // SelectTabViewWithTag uses to find the button to check.
        mTabSelector->addButton(button, t);
        selectorRow->addWidget(button);
        button->installEventFilter(presses);
    }
    selectorRow->addStretch(1);
    topLayout->addLayout(selectorRow);

    auto* header = new QHBoxLayout;
    mHeader.spriteIcon = new QLabel(top);
    mHeader.castIcon = new QLabel(top);
    mHeader.name = new QLabel(top);
    mHeader.spriteIcon->setFixedSize(20, 16);
    mHeader.castIcon->setFixedSize(16, 16);
    header->addWidget(mHeader.spriteIcon);
    header->addWidget(mHeader.castIcon);
    header->addWidget(mHeader.name, 1);
    topLayout->addLayout(header);

    mTabView = new GVInspectorTabView(this, mContent);
    // The scroll area's minimum width is worked out from the content's hint, so it must be asked
    // again when another page is shown. The area is looked up at each change, because nothing
    // keeps a pointer to it.
    connect(mTabView, &QStackedWidget::currentChanged, this, [this] {
        mTabView->updateGeometry();
        if (QScrollArea* area = inspectorScrollOf(mContent))
            area->updateGeometry();
    });
    // The pages have to be added in tab order, since their index in the tab view is used as the
    // tab number from here on. The object name set on each page serves the lookups by identifier.
    for (int t = 0; t < kInspectorTabCount; ++t) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(kInspectorTabIdentifiers[t]));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* body = nullptr;
        // Tab 5 has no case of its own and gets an empty body; the lights tab's HostPanel is
        // called when that tab is selected or detached. Tabs 7 and 8 share one builder, which is
        // told which of the two it is building.
        switch (t) {
        case 0: body = mStagePage->BuildPage(mColorPanel.get()); break;
        case 1: {
            body = new QWidget;
            auto* geometry = new QVBoxLayout(body);
            geometry->setContentsMargins(2, 2, 2, 2);
            mTabGeometricView = new QStackedWidget(body);
            geometry->addWidget(mTabGeometricView);
            // The order of these three panes is fixed by SetSpriteAreaInfo, which picks them by
            // index: 0 general, 1 for kind 18 (camera), 2 for kind 21 (light).
            mTabGeometricView->addWidget(mChannelRows->BuildGeneralPane());
            mTabGeometricView->addWidget(mLinksPage->BuildCameraPane(mColorPanel.get()));
            mTabGeometricView->addWidget(mLinksPage->BuildLightPane(mColorPanel.get()));
            break;
        }
        case 2:
            mSurfaces = std::make_unique<GVInspectorSurfaces>(this);
            body = mSurfaces->BuildPage();
            break;
        case 3: body = buildObjectTab(*this, mColorPanel.get(), mTabObjectView); break;
        case 4: body = mGeometryPage->BuildAlignmentPage(); break;
        case 6: body = mScriptPage->BuildPage(); break;
        case 7:
        case 8: body = mMediaPages->BuildPage(t); break;
        default: body = new QWidget; break;
        }
        // Detaching and docking find the widget to move by this name, so it replaces whatever
        // object name the page's builder gave it.
        body->setObjectName(QStringLiteral("body"));
        // The stage page's captions have the room they need; the other
        // pages' rows are dense.
        inspectorfit::compactPage(body, t != 0);
        pageLayout->addWidget(body);
        if (t == 2) {
            // The switches are added to the page and not to the body, so they stay in the palette
            // when the surfaces tab is put in a window of its own.
            QWidget* switches = mGeometryPage->BuildRenderingSwitches(page);
            inspectorfit::compactPage(switches, true);
            pageLayout->addWidget(switches);
        }
        mTabView->addWidget(page);
    }
    layout->addWidget(mTabView, 1);

    mChannelRows->SetKeyboardOrder();

    // Measured once all pages are in place, because the content's hint depends on them. The result
    // is also the upper limit of the palette's width and the width limit of each detached window.
    mPaletteWidth = paletteWidthFor(mContent, scroll, mSurfaces ? mSurfaces->RowWidthHint() : 0);
    mInspectorWindow->setMaximumSize(mPaletteWidth, 10000);
    mInspectorWindow->resize(mPaletteWidth, 600);
    SelectTabViewWithTag(0);
}

// ---- launch ------------------------------------------------------------------------

void GVInspector::InitVariables(const platform::Dict& prefs)
{
    // The stored tag needs no check here, as SelectTabViewWithTag clamps it: 12 would open the
    // last tab and -3 the first.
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
    // Anything but an array under this key opens no windows.
    const platform::Value v = platform::dictGet(prefs->mPrefDict(), QStringLiteral("inspectorDetachedWindowsOpenIndexes"));
    if (v.isArray())
        SetInspectorDetachedWindowsPrefs(v.toArray());
}

void GVInspector::SetInspectorDetachedWindowsPrefs(const platform::Array& indexes)
{
    // Numbers outside the range of tabs are skipped, and a number listed twice does no harm,
    // because the second call only raises the window made by the first.
    for (const platform::Value& v : indexes) {
        const int i = v.intValue();
        // The stage tab always starts docked.
        if (i > 0 && i < kInspectorTabCount)
            PutTabViewInAWindow(i);
    }
}

// A tab counts as detached as long as its slot is filled, so windows that CloseInspectorAllWindows
// merely hid are listed too. Tab 0 can appear in the list, but it is skipped when the list is read
// back. With nothing detached the result is nullopt, not an empty array.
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

// ---- sprite fields -----------------------------------------------------------------

void GVInspector::UpdateSpriteNameAfterRenameSprite()
{
    // On a tab with a fixed title the header must not change, so the new name is not taken over
    // now; SetSpriteAreaInfo reads it from the sprite when another tab is chosen.
    if (!gSpritesSelectedSprite || inspectorTabWithoutName(mSelectedTab))
        return;
    mSpriteNameField = gSpritesSelectedSprite->name();
    if (mHeader.name)
        mHeader.name->setText(mSpriteNameField);
}

bool GVInspector::IsKeyFrameOnNow(int channel) const
{
    // Asked from the model itself: the stage icons draw before the
    // inspector's indicators are refreshed for the frame.
    return gSpritesSelectedSprite && gSpritesSelectedSprite->SeeIfPlayBackTimeIsKeyFrameForPos(channel);
}

void GVInspector::SetMeasurementUnits(int units)
{
    // The stage page takes the new units before the duration, the timing sliders' ranges and the
    // timing fields are refreshed below.
    mStagePage->SetMeasurementUnits(units);
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (doc)
        SetAnimationDurationField(float(doc->mEndTime()));
    // Steps through the timing codes by number, which relies on those from kSpriteStart to
    // kSpriteDuration being consecutive. A code without a slider is passed over.
    for (int code = paramcode::kSpriteStart; code <= paramcode::kSpriteDuration; ++code)
        if (ANSlider* s = mChannelRows->TimingSlider(code))
            s->SetMinMax(code);
    UpdateTimingFields();
}

// ---- parameter controls ------------------------------------------------------------

void GVInspector::EnableOutlets()
{
    GVSprite* s = currentSprite();
    GVGLObject* cast = s ? s->mCastOfSprite() : nullptr;
    // A cast's kind wins over the sprite's own, and -1 means no sprite. It has to be set before
    // the next two calls: SetObjectTabView chooses the object page from it, and SetSpriteAreaInfo
    // reads the member to choose the geometry pane.
    mCurrentSpriteKind = cast ? cast->castKind() : (s ? s->mSpriteKind() : -1);
    SetObjectTabView(mCurrentSpriteKind);
    SetSpriteAreaInfo();
    // Sprite and cast may both be null, here and in the calls below; they run without a selection
    // too, so that the pages stop showing the previous sprite.
    mChannelRows->Refresh(s, cast);
    if (!s)
        SetSelectedNodeNumber(QString());
    mLinksPage->EnableChooserOutlets(s, cast);
    mGeometryPage->EnableGeometryOutlets(s, cast);
    EnabledScriptOutlets(s);
    if (mChartPage)
        mChartPage->EnableChartOutlets(s);
    mPathTextPage->EnablePathTextOutlets(s, cast);
    // The surfaces tab lists the current cast's faces.
    if (mSurfaces)
        mSurfaces->ShowRowsOf(s);
}

// ---- key frames --------------------------------------------------------------------

void GVInspector::AddKeyFrame(int tag, Qt::KeyboardModifiers modifiers)
{
    using namespace platform::input;
    GVSprite* current = currentSprite();
    const std::vector<GVSprite*> sprites = selectedSprites();
    ANUndo* registrar = undo();
    // Everything that can stop the command is checked before the values are memorized, so each
    // memorized state is followed by its registration at the end.
    if (!current || sprites.empty() || !registrar)
        return;
    // The values must be taken before the loop changes any sprite, or the undo step would hold the
    // changed state.
    registrar->MemorizeValuesForUndoWithSprites(sprites);
    const bool command = isCommandDown(modifiers);
    const bool option = isOptionDown(modifiers);
    const bool control = isControlDown(modifiers);
    QString name;
    int count = 0;
    for (GVSprite* s : sprites) {
        bool done = false;
        // The combinations are tested from the most keys to the fewest, because Option is down in
        // all three removals: tested first, it would hide the other two. Any other combination,
        // such as Command or Control alone, adds a key frame.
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
    // The step gets a name only if at least one sprite reported a change; otherwise an empty name
    // is passed. With three sprites selected and one changed, count is 1 and the name is used.
    registrar->RegisterUndoSpritesWithActionName(count >= 1 ? platform::localized(name) : QString());
    ActiveKeyFrameIndicators_UpdateState();
}

// ---- tabs ----------------------------------------------------------------------------

GVStaticLights* GVInspector::oStaticLightsObj() const
{
    return mLightsTab->oStaticLightsObj();
}

void GVInspector::SelectTabViewWithTag(int tab)
{
    // Stored before the calls below, because SetSpriteAreaInfo reads the member for the header and
    // the pictures. Clamping keeps it a valid index into the tables of titles and icons.
    mSelectedTab = std::clamp(tab, 0, kInspectorTabCount - 1);
    // The lights panel is placed before its page is shown, and it is told of the tab's own window,
    // if there is one.
    if (mSelectedTab == 5)
        mLightsTab->HostPanel(mTabView, DetachedWindow(5));
    if (mTabView)
        mTabView->setCurrentIndex(mSelectedTab);
    if (mTabSelector)
        if (QAbstractButton* b = mTabSelector->button(mSelectedTab))
            b->setChecked(true);
    SetSpriteAreaInfo();
}

void GVInspector::SelectTabViewItemWithIdentifier(const QString& identifier)
{
    // Identifiers are not always the tab's number: the script tab answers to "Actions", so "6"
    // selects nothing. An unknown identifier leaves the selection as it is.
    for (int t = 0; t < kInspectorTabCount; ++t)
        if (identifier == QLatin1String(kInspectorTabIdentifiers[t]))
            SelectTabViewWithTag(t);
}

// Detaching does not change the selected tab, so a Command press leaves the palette on the page it
// was showing.
void GVInspector::ChooseTabView(int tab, Qt::KeyboardModifiers modifiers)
{
    if (platform::input::isCommandDown(modifiers))
        PutTabViewInAWindow(tab);
    else
        SelectTabViewWithTag(tab);
}

GVPaletteWindow* GVInspector::DetachedWindow(int tab) const
{
    // Also returns a window that is only hidden, since its slot is still filled. A number outside
    // the tabs gives null.
    return tab >= 0 && tab < kInspectorTabCount ? mTabDetachedWindows[size_t(tab)].data() : nullptr;
}

void GVInspector::PutTabViewInAWindow(int tab)
{
    if (!mTabView || tab < 0 || tab >= kInspectorTabCount)
        return;
    // A filled slot means the body is already in that window, shown or hidden. Bringing the window
    // back is all that is needed, and a second one would find no body on the page.
    if (GVPaletteWindow* existing = mTabDetachedWindows[size_t(tab)]) {
        existing->show();
        existing->raise();
        return;
    }
    // Has to come before the body is looked up and moved. The window passed is null at this point,
    // as an existing one was dealt with above.
    if (tab == 5)
        mLightsTab->HostPanel(mTabView, DetachedWindow(5));
    QWidget* page = mTabView->widget(tab);
    // Only the page's direct children are searched, so a widget of the same name deeper in the
    // page cannot be taken by mistake.
    QWidget* body = page ? page->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!body)
        return;
    const QString title = mTabSelector->button(tab)->toolTip();
    auto* window = new GVPaletteWindow;
    window->setWindowTitle(title);
    window->setFrameAutosaveName(kInspectorDetachedFrameFormat.arg(title));
    window->setMaximumSize(mPaletteWidth, 10000);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read while the body still lies on the page: the window becomes as tall as the page was, or
    // taller if the body asks for more.
    const int height = std::max(page->height(), body->sizeHint().height());
    // removeWidget takes the body out of the page's layout only; adding it to the window's layout
    // gives it its new parent. A widget is hidden when its parent changes, hence the call to show.
    page->layout()->removeWidget(body);
    layout->addWidget(body);
    body->show();
    QRect frame;
    // The default place is just under the tab's own button. The buttons are 26 by 24 without gaps,
    // so tab 3 opens 78 pixels right of and 24 below the first button's corner.
    if (QWidget* selector = mTabSelector->button(0))
        frame = QRect(selector->mapToGlobal(QPoint(selector->width() * tab, selector->height())),
                      QSize(mPaletteWidth, height));
    else
        frame = QRect(QPoint(0, 0), QSize(mPaletteWidth, height));
    // The frame saved under the window's name wins.
    const auto saved = mDetachedFrames.find(window->frameAutosaveName());
    // A frame from this session comes before the one in the preferences, and a preference that
    // inspectorRectFromString rejects leaves the default in force.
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

bool GVInspector::windowShouldClose(GVPaletteWindow* window)
{
    int tab = -1;
    for (int t = 0; t < kInspectorTabCount; ++t)
        if (mTabDetachedWindows[size_t(t)] == window)
            tab = t;
    // A window that fills no slot is not one of the inspector's tabs: it may close, and nothing is
    // moved or stored.
    if (tab < 0)
        return true;
    // The window's frame is kept under its name for the next time.
    const QRect frame = window->geometry();
    // Kept in memory as well as in the preferences, so that the place is remembered even when
    // there is no preferences object.
    mDetachedFrames[window->frameAutosaveName()] = frame;
    if (GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr)
        prefs->mPrefDict()[window->frameAutosaveName()] = platform::Value(inspectorRectString(frame));
    window->hide();
    QWidget* body = window->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly);
    QWidget* page = mTabView->widget(tab);
    // The body has to leave the window before the window is deleted, since a widget deletes its
    // children; the tab would lose its controls for good.
    if (body && page) {
        window->layout()->removeWidget(body);
        page->layout()->addWidget(body);
        body->show();
    }
    // With the slot empty, the next detach builds a new window, and the destructor does not delete
    // this one a second time.
    mTabDetachedWindows[size_t(tab)] = nullptr;
    // This runs inside a callback of the window itself, so the window must outlive the call;
    // deleteLater removes it once control is back in the event loop.
    window->deleteLater();
    return true;
}

void GVInspector::SetObjectTabView(int kind)
{
    // Chooses a page in two steps: one named after the kind's number if there is one, otherwise
    // the shared primitives page or the empty one. Both fallback pages are made in buildObjectTab,
    // so the last loop finds a page for every kind.
    if (!mTabObjectView)
        return;
    QString id = QString::number(kind);
    bool found = false;
    for (int i = 0; i < mTabObjectView->count(); ++i)
        if (mTabObjectView->widget(i)->objectName() == id)
            found = true;
    if (!found) {
        // Kinds with parameters of their own among 46-67 share the
        // primitives page. The current sprite's own flags: the rows read
        // theirs later in the refresh, and still hold the sprite before.
        GVSprite* s = currentSprite();
        bool primitive = false;
        // One flagged channel is enough: a kind without a page whose sprite has only channel 50
        // set shows the primitives page. Without a sprite no flag is read, and the empty page "-1"
        // is shown.
        for (int c = 46; c <= 67; ++c)
            primitive = primitive || (s && s->GetParametersFlags()[size_t(c)]);
        id = primitive ? QStringLiteral("primitives") : QStringLiteral("-1");
    }
    for (int i = 0; i < mTabObjectView->count(); ++i)
        if (mTabObjectView->widget(i)->objectName() == id)
            mTabObjectView->setCurrentIndex(i);
}

void GVInspector::SetSpriteAreaInfo()
{
    GVSprite* s = currentSprite();
    // The null entries belong to the tabs that show the sprite's name. A title is read only when
    // inspectorTabWithoutName says so, so this table and the tab list in that function must agree.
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
    if (mHeader.name)
        mHeader.name->setText(header);
    // Beside it: a plain line over the tabs with a fixed title, else the
    // sprite's bar and its kind's picture (nothing's bar without one).
    if (mHeader.spriteIcon && mHeader.castIcon) {
        QImage bar;
        QImage kind;
        if (inspectorTabWithoutName(mSelectedTab)) {
            bar = resourceImage(QStringLiteral("icn_line_sfum"));
        } else {
            bar = timelineimages::image(QStringLiteral("icnTracks_%1").arg(s ? s->mSpriteKind() : -1));
            if (s)
                kind = GVSprites::IconForSpriteKind(s->mSpriteKind());
        }
        // The bar is stretched to the label's full 20 by 16 whatever its proportions, while the
        // kind's picture keeps its size.
        const QSize room(20, 16);
        mHeader.spriteIcon->setPixmap(bar.isNull() ? QPixmap()
                                                   : QPixmap::fromImage(bar.scaled(room, Qt::IgnoreAspectRatio,
                                                                                   Qt::SmoothTransformation)));
        mHeader.castIcon->setPixmap(kind.isNull() ? QPixmap() : QPixmap::fromImage(kind));
    }
    // Every tab button's picture: unselected, the selected tab's selected,
    // the parameters tab's after the sprite (its kind laid on a blank tab,
    // or the plain parameters picture).
    if (mTabSelector) {
        QImage parameters;
        if (s) {
            const int kind = s->mSpriteKind();
            // A picture made for this kind comes first, then the timeline's picture for it; if
            // neither is found, parameters stays null and the plain tab picture is used further
            // down.
            QImage image = resourceImage(QStringLiteral("icn_par_%1").arg(kind));
            // Scripts, cameras and lights have no timeline picture that
            // reads as a parameters page: they keep the plain picture.
            if (image.isNull() && kind != 15 && kind != 18 && kind != 21)
                image = GVSprites::IconForSpriteKind(kind);
            if (!image.isNull())
                parameters = CreateParametersIcon(image);
        }
        if (parameters.isNull())
            parameters = tabIcon(3, mSelectedTab == 3);
        for (int t = 0; t < kInspectorTabCount; ++t)
            if (QAbstractButton* b = mTabSelector->button(t))
                b->setIcon(QIcon(QPixmap::fromImage(t == 3 ? parameters : tabIcon(t, t == mSelectedTab))));
    }
    // Uses the kind set by EnableOutlets, where a cast's kind wins, so a call before that refresh
    // would still choose the pane of the previous sprite.
    if (mTabGeometricView)
        mTabGeometricView->setCurrentIndex(mCurrentSpriteKind == 18 ? 1 : mCurrentSpriteKind == 21 ? 2 : 0);
}

QImage GVInspector::CreateParametersIcon(const QImage& image) const
{
    // Selection is read from the page shown, not from mSelectedTab. The two agree because
    // SelectTabViewWithTag switches the page before it refreshes the header and the pictures.
    const bool selected = mTabView && mTabView->currentWidget()
                          && mTabView->currentWidget()->objectName() == QLatin1String(kInspectorTabIdentifiers[3]);
    // The premultiplied format carries the alpha channel that the source-atop drawing below
    // depends on. A missing picture stays null through the conversion and is returned as it is.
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
    // Centred, then moved one pixel right: a 16 by 16 picture on a 24 by 20 tab is drawn at (5,
    // 2).
    p.drawImage(QPointF((base.width() - image.width()) * 0.5 + 1, (base.height() - image.height()) * 0.5), image);
    p.end();
    return base;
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
    // In the one-window layout there is no separate palette window to open.
    if (gOneWindowLayout)
        return;
    // With a sender the command works as a switch: a visible palette is hidden together with the
    // detached windows. Without one, the call only ever shows the palette and brings it to the
    // front.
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
    if (!mPalette || !pane)
        return;
    // A pane that comes without a layout gets one without margins, so the palette fills it and
    // follows its size.
    if (!pane->layout()) {
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (QWidget* from = mPalette->parentWidget(); from && from->layout())
        from->layout()->removeWidget(mPalette);
    // The pane is now the palette's parent and would delete it with itself, so
    // MoveContentBackToWindow has to run before a pane is destroyed.
    pane->layout()->addWidget(mPalette);
    mPalette->show();
}

void GVInspector::MoveContentBackToWindow()
{
    // Nothing to do when the palette already lies in its own window, or when there is no palette,
    // as in the player.
    if (!mPalette || !mInspectorWindow || mPalette->parentWidget() == mInspectorWindow.get())
        return;
    if (QWidget* pane = mPalette->parentWidget(); pane && pane->layout())
        pane->layout()->removeWidget(mPalette);
    mInspectorWindow->layout()->addWidget(mPalette);
    mPalette->show();
}

void GVInspector::windowDidResignKey()
{
    // A field that gives up the focus commits what was typed into it.
    QWidget* paletteWindow = mPalette ? mPalette->window() : nullptr;
    std::vector<QWidget*> windows;
    if (paletteWindow)
        windows.push_back(paletteWindow);
    for (const auto& w : mTabDetachedWindows)
        if (w)
            windows.push_back(w.data());
    for (QWidget* window : windows) {
        // In the grouped layout the palette shares the main window.
        QWidget* focus = window->focusWidget();
        // A detached window holds nothing but inspector controls, so any focus in it counts. In
        // the palette's window the focused widget must lie inside the palette, or a field
        // elsewhere in the main window would lose the focus.
        const bool ours = focus && (window != paletteWindow || mPalette->isAncestorOf(focus));
        if (ours)
            focus->clearFocus();
    }
}

void GVInspector::windowDidResignMain()
{
    windowDidResignKey();
}

// ---- selection and services -----------------------------------------------------------

int CompareControlsByTag(const ANParameterControl* a, const ANParameterControl* b)
{
    // Returns -1, 0 or 1, so a sort that wants a yes or no has to test for a result below 0. A
    // null control counts as tag 0.
    const int ta = a ? a->parameterTag() : 0;
    const int tb = b ? b->parameterTag() : 0;
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

int CompareSpritesByParameterValue(const GVSprite* a, const GVSprite* b, int parameter)
{
    // The same three results for sprites, ordered by one time parameter with the smaller value
    // first. A null sprite counts as 0.
    const float va = a ? a->GetTimeParameter(parameter) : 0.0f;
    const float vb = b ? b->GetTimeParameter(parameter) : 0.0f;
    if (vb > va)
        return -1;
    if (va > vb)
        return 1;
    return 0;
}

GVSprite* GVInspector::currentSprite() const
{
    return gSpritesSelectedSprite;
}

std::vector<GVSprite*> GVInspector::selectedSprites() const
{
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    // Without a timeline the current sprite alone stands for the selection; with none either, the
    // list is empty, which AddKeyFrame takes as nothing to do.
    if (!timeline)
        return gSpritesSelectedSprite ? std::vector<GVSprite*>{gSpritesSelectedSprite} : std::vector<GVSprite*>{};
    return timeline->AllSelectedSpritesSortedBySelection();
}

std::vector<GVSprite*> GVInspector::selectedSpritesWithDescendants() const
{
    std::vector<GVSprite*> out;
    // A std::function, because the lambda has to call itself by name. Each node comes before its
    // children, and a sprite already listed is not added again: with A holding B and C, selecting
    // A and B gives A, B, C, while selecting B and then A gives B, A, C.
    std::function<void(GVTreeNode*)> walk = [&](GVTreeNode* node) {
        if (GVSprite* s = node->mSpriteOfItem())
            if (std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(s);
        for (int i = 0; i < node->numberOfChildren(); ++i)
            walk(node->childAtIndex(i));
    };
    for (GVSprite* s : selectedSprites()) {
        // A sprite without a place in the tree has no descendants to visit and is added alone,
        // with the same check for duplicates.
        if (GVTreeNode* item = s->mItem())
            walk(item);
        else if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    return out;
}

ANUndo* GVInspector::undo() const
{
    // Null without a document host, so callers have to check the result, as AddKeyFrame does.
    return m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
}

void GVInspector::SpritesWillGo(const std::unordered_set<const GVSprite*>* sprites)
{
    // Only the slider being dragged can hold on to sprites between events. Its gesture is dropped
    // when it holds some of those about to go, so the rest of the drag cannot reach them; a drag
    // on other sprites goes on.
    if (ANSlider* slider = mChannelRows->sliderInGesture(); slider && slider->gestureHolds(sprites))
        slider->DropGesture();
}
