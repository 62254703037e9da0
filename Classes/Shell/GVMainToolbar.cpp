// The stage window's toolbar: item views, identifiers, customisation and
// the saved configuration.
#include "Classes/Shell/GVMainToolbar.h"

#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

// Builds the stage window's toolbar from hidden source views and a list of string identifiers,
// which are the views' titles or the constants below. createToolbar() makes the views once, then
// hands the saved or default list to applyToolbarIdentifiers(), which fills the bar. customize()
// edits that list in a dialog and passes it to SetToolbarItemIdentifiers(), which applies it and
// writes it to a property list. The tags given to the views decide which list offers them, and the
// action made for a view is cached and reused in every later layout.
QString GVMainToolbar::kSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");
// These strings are AppKit's names for its standard toolbar items. They are written to the saved
// configuration, so changing one makes stored items unknown, and they are then dropped on loading.
QString GVMainToolbar::kSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
QString GVMainToolbar::kFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
QString GVMainToolbar::kCustomizeItemIdentifier = QStringLiteral("NSToolbarCustomizeToolbarItem");

namespace {
// The identifier of the playback buttons, whose container has no text to take a title from.
const QString kAnimationControls = QStringLiteral("Animation Controls");
const QString kToolbarItemsKey = QStringLiteral("TB Item Identifiers");
// The x a toolbar source view had when it was made (the toolbar takes the
// views away from their source, so the order is kept apart).
const char* const kFrameXProperty = "animoraFrameX";
// Holds the title of a button group, since its box is a plain widget without text;
// toolbarItemTitle() reads it.
const char* const kMatrixTitleProperty = "animoraMatrixTitle";
// Marks actions made for one layout only, which the next layout deletes. Actions that carry a
// source view do not have it.
const char* const kTransientProperty = "animoraToolbarTransient";
} // namespace

GVMainToolbar::GVMainToolbar(GVMain& main)
    : mMain(main)
{
}

// Gives -1, 0 or 1. The stored x comes first, because a view's geometry is relative to its current
// parent and changes once the toolbar has taken it.
int GVMainToolbar::CompareViewsByFrameX(QWidget* a, QWidget* b)
{
    const auto x = [](QWidget* w) {
        const QVariant stored = w->property(kFrameXProperty);
        return stored.isValid() ? stored.toInt() : w->geometry().x();
    };
    const int ax = x(a), bx = x(b);
    return ax < bx ? -1 : (ax > bx ? 1 : 0);
}

// The title doubles as the item's identifier, so two views with the same title could not be told
// apart. Separator and space placeholders yield an empty string.
QString GVMainToolbar::toolbarItemTitle(QWidget* view) const
{
    if (!view)
        return QString();
    if (view == m_toolBarAnimationControlsView)
        return kAnimationControls;
    if (auto* button = qobject_cast<QAbstractButton*>(view); button && !button->text().isEmpty())
        return button->text();
    const QVariant matrix = view->property(kMatrixTitleProperty);
    return matrix.isValid() ? matrix.toString() : QString();
}

QList<QWidget*> GVMainToolbar::shownSourceViews() const
{
    QList<QWidget*> views;
    for (const auto& v : mToolbarSourceViews)
        if (v && !v->property("animoraHidden").toBool())
            views << v;
    // A stable sort keeps views with equal x in the order they were added.
    std::stable_sort(views.begin(), views.end(), [](QWidget* a, QWidget* b) { return CompareViewsByFrameX(a, b) < 0; });
    return views;
}

// The animation controls are tested first, by pointer, because their container has no text and its
// tag is 0. In English, with all palettes present, the result is Selector, separator, 2D Objects,
// 3D Objects, Import, flexible space, Animation Controls, flexible space, Views, Layout,
// Inspector.
QStringList GVMainToolbar::toolbarDefaultItemIdentifiers() const
{
    QStringList ids;
    for (QWidget* v : shownSourceViews()) {
        const int tag = platform::tag(v);
        if (v == m_toolBarAnimationControlsView)
            ids << kAnimationControls;
        else if (tag == -1)
            ids << kSeparatorItemIdentifier;
        else if (tag == -2)
            ids << kFlexibleSpaceItemIdentifier;
        else if (const QString title = toolbarItemTitle(v); !title.isEmpty())
            ids << title;
    }
    return ids;
}

// What the customize dialog may offer. The Selector has tag 0 and is not in it, so once taken off
// the bar it comes back through the default set.
QStringList GVMainToolbar::toolbarAllowedItemIdentifiers() const
{
    QStringList ids;
    for (QWidget* v : shownSourceViews()) {
        if (v == m_toolBarAnimationControlsView)
            ids << kAnimationControls;
        else if (platform::tag(v) >= 1)
            if (const QString title = toolbarItemTitle(v); !title.isEmpty())
                ids << title;
    }
    ids << kSeparatorItemIdentifier << kSpaceItemIdentifier << kFlexibleSpaceItemIdentifier << kCustomizeItemIdentifier;
    return ids;
}

// Separators, spaces and the Customize item have no source view, so they give null here;
// applyToolbarIdentifiers() makes those itself.
QWidgetAction* GVMainToolbar::itemForIdentifier(const QString& itemForItemIdentifier)
{
    QWidget* view = toolbarItemView(itemForItemIdentifier);
    if (!view)
        return nullptr;
    QWidgetAction* action = toolbarActionFor(view);
    action->setProperty("animoraIdentifier", itemForItemIdentifier);
    return action;
}

QWidget* GVMainToolbar::toolbarItemView(const QString& identifier) const
{
    for (const auto& v : mToolbarSourceViews) {
        if (!v || v->property("animoraHidden").toBool())
            continue;
        // The placeholders have empty titles; without this test an empty identifier would match
        // the first of them.
        if (v != m_toolBarAnimationControlsView && platform::tag(v) < 0)
            continue;
        if (toolbarItemTitle(v) == identifier)
            return v;
    }
    return nullptr;
}

// One action per view, kept for good: QWidgetAction takes ownership of its default widget, so a
// view cannot be shared between two. The stage window is the action's parent, which lets it
// outlive the clearing of the bar.
QWidgetAction* GVMainToolbar::toolbarActionFor(QWidget* view)
{
    if (QWidgetAction* action = mToolbarActions.value(view))
        return action;
    auto* action = new QWidgetAction(mMain.oStageWindow());
    const QString identifier = toolbarItemTitle(view);
    action->setText(identifier);
    action->setDefaultWidget(view);
    view->setToolTip(identifier == QStringLiteral("Selector") ? QString() : identifier);
    // The size is taken once, when the action is made; a text changed later does not widen the
    // item.
    view->setFixedSize(view->sizeHint());
    mToolbarActions.insert(view, action);
    return action;
}

// Reads the identifiers back from the bar's own actions, in the order shown, so identifiers that
// could not be applied are absent.
QStringList GVMainToolbar::toolbarItemIdentifiers() const
{
    QStringList ids;
    if (!m_toolbarCons)
        return ids;
    for (QAction* action : m_toolbarCons->actions())
        ids << action->property("animoraIdentifier").toString();
    return ids;
}

// Replaces the whole content of the bar and saves nothing. Unknown identifiers are skipped, so an
// outdated list still gives a usable bar.
void GVMainToolbar::applyToolbarIdentifiers(const QStringList& identifiers)
{
    QToolBar* bar = m_toolbarCons;
    if (!bar)
        return;
    // QToolBar::clear() removes actions without deleting them, so the list is taken first to find
    // the transient ones afterwards. They go by deleteLater(), as the Customize action's own click
    // may be what led here.
    const QList<QAction*> old = bar->actions();
    bar->clear();
    for (QAction* action : old)
        if (action->property(kTransientProperty).toBool())
            action->deleteLater();

    // The default list is added for items such as the Selector, which customisation does not offer
    // but a layout may contain.
    const QStringList allowed = toolbarAllowedItemIdentifiers() + toolbarDefaultItemIdentifiers();
    for (const QString& id : identifiers) {
        if (!allowed.contains(id))
            continue;
        QAction* action = nullptr;
        if (id == kSeparatorItemIdentifier) {
            action = bar->addSeparator();
        } else if (id == kSpaceItemIdentifier || id == kFlexibleSpaceItemIdentifier) {
            auto* spacer = new QWidget;
            if (id == kFlexibleSpaceItemIdentifier)
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                spacer->setFixedWidth(16);
            action = bar->addWidget(spacer);
        } else if (id == kCustomizeItemIdentifier) {
            action = bar->addAction(platform::localized("Customize"), this, [this] { customize(); });
        } else if (QWidget* view = toolbarItemView(id)) {
            action = toolbarActionFor(view);
            // Adding an action the bar already has moves it to the end, so a repeated identifier
            // shows its view once, at the last place named. Separators and spaces are made anew
            // and may repeat.
            bar->addAction(action);
            // The view may be hidden from its time in the source view or from an earlier removal.
            view->show();
            action->setProperty("animoraIdentifier", id);
            // Skips the transient mark below: with it, the next layout would delete the cached
            // action and the source view it owns.
            continue;
        } else {
            continue;
        }
        action->setProperty(kTransientProperty, true);
        action->setProperty("animoraIdentifier", id);
    }
}

// The file lies in the same folder as the preferences file.
QString GVMainToolbar::toolbarAutosavePath() const
{
    return QFileInfo(platform::paths::preferencesFile()).absolutePath() + QStringLiteral("/StageToolbar.plist");
}

// Needs the bar from createToolbar(): without one, the identifiers read back are empty, and that
// empty list is what gets saved.
void GVMainToolbar::SetToolbarItemIdentifiers(const QStringList& identifiers)
{
    applyToolbarIdentifiers(identifiers);
    // The configuration is kept as soon as it changes.
    platform::Dict d;
    // Saves what the bar really holds rather than what was asked for, so skipped identifiers do
    // not reach the file.
    d[kToolbarItemsKey] = toolbarItemIdentifiers();
    QString error;
    QDir().mkpath(QFileInfo(toolbarAutosavePath()).absolutePath());
    // A failed write is only logged; the bar keeps its new layout for this run.
    if (!platform::plist::writeFile(toolbarAutosavePath(), platform::Value(std::move(d)), &error))
        qWarning("StageToolbar: cannot save %s: %s", qPrintable(toolbarAutosavePath()), qPrintable(error));
}

// Meant to run once, from createToolbar(), which checks m_toolBarView first. A second run would
// append a second set of views to mToolbarSourceViews.
void GVMainToolbar::createToolbarSourceView()
{
    // The item views, laid out left to right as the default toolbar shows
    // them; the tags classify them (-1 separator, -2 flexible space, 1 or
    // more may be added by customisation, 0 in the default set only).
    m_toolBarView = new QWidget(mMain.oStageWindow());
    m_toolBarView->setObjectName(QStringLiteral("toolBarView"));
    m_toolBarView->hide();
    int x = 0;
    auto add = [&](QWidget* view, int tag) {
        view->setParent(m_toolBarView);
        platform::setTag(view, tag);
        // Only the order of these values counts, not the distance: the first view gets 0, the
        // second 60, the third 120.
        view->setProperty(kFrameXProperty, x);
        view->move(x, 0);
        x += 60;
        mToolbarSourceViews << view;
        return view;
    };
    // The cells' tags are their indexes unless given.
    auto matrix = [&](const QString& title, const QStringList& cells, QList<QAbstractButton**> outlets,
                      std::function<void(QButtonGroup*, int)> chosen, QList<int> tags = {}) {
        auto* box = new QWidget;
        box->setObjectName(title);
        box->setProperty(kMatrixTitleProperty, title);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        auto* group = new QButtonGroup(box);
        group->setExclusive(true);
        for (int i = 0; i < cells.size(); ++i) {
            auto* button = new QToolButton(box);
            button->setText(cells.at(i));
            button->setCheckable(true);
            button->setAutoRaise(true);
            // The tag carries the command's value while the group's id stays the index. In the
            // Selector the third button, Zoom, has id 2 and tag 5, and ChooseMouseSelector() reads
            // the tag.
            platform::setTag(button, i < tags.size() ? tags.at(i) : i);
            group->addButton(button, i);
            layout->addWidget(button);
            if (i < outlets.size() && outlets.at(i))
                *outlets.at(i) = button;
        }
        if (group->button(0))
            group->button(0)->setChecked(true);
        // idClicked comes from clicks and not from setChecked(), so code can change the shown
        // choice without running the command again.
        connect(group, &QButtonGroup::idClicked, this, [group, chosen](int id) { chosen(group, id); });
        return box;
    };
    const auto L = [](const char* s) { return platform::localized(s); };

    // Each tool button carries its tool.
    add(matrix(QStringLiteral("Selector"), {L("Arrow"), L("Pen"), L("Zoom")},
               {&m_toolBarBtnArrow, &m_toolBarBtnPen, &m_toolBarBtnZoom},
               [main = &mMain](QButtonGroup* group, int) { main->ChooseMouseSelector(group); }, {0, 3, 5}),
        0);
    add(new QWidget, -1);
    // Without the curtain there are no palette buttons, and their titles then drop out of both
    // identifier lists.
    if (ANTransparentCurtain* curtain = mMain.oTransparentCurtainObj()) {
        const std::pair<int, const char*> palettes[] = {{GVMain::kTagNew2DText, "2D Objects"}, {GVMain::kTagNewCube, "3D Objects"}, {GVMain::kTagImportSprite, "Import"}};
        for (const auto& [tag, title] : palettes) {
            auto* button = new ANToolbarButton(curtain, tag);
            button->setText(L(title));
            button->setIcon(QIcon(ANTransparentCurtain::ToolbarIcon(tag)));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            add(button, 1);
            platform::setTag(button, 1);
            // The pane's tag has its own property because the view's platform tag is taken by the
            // toolbar's classification, where 1 means it may be added by customisation.
            button->setProperty("animoraPaneTag", tag);
            // A palette without an object to make is off, like its menu
            // items.
            button->setEnabled(mMain.PaneHasObjectToMake(tag));
        }
    }
    add(new QWidget, -2);
    {
        auto* controls = new QWidget;
        controls->setObjectName(QStringLiteral("toolBarAnimationControlsView"));
        auto* layout = new QHBoxLayout(controls);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        // Each button carries the menu command it stands for, so that an
        // inert command is off here too.
        const struct {
            const char* text;
            // Zero where the button stands for no menu command.
            int command;
            std::function<void()> action;
        } buttons[] = {
            {"|<", 0, [main = &mMain] { if (GVSprites* t = main->oSpritesObj()) t->GoToTheBeginning(nullptr); }},
            {">", GVMain::kTagPlay, [main = &mMain] { main->PlayStop(GVMain::kTagPlay); }},
            {">|", 0, [main = &mMain] { if (GVSprites* t = main->oSpritesObj()) t->GoToTheEnd(nullptr); }},
        };
        for (const auto& button : buttons) {
            auto* b = new QToolButton(controls);
            b->setText(QString::fromLatin1(button.text));
            b->setAutoRaise(true);
            b->setProperty("animoraCommandTag", button.command);
            b->setEnabled(!inertcommands::isInert(button.command));
            connect(b, &QToolButton::clicked, this, button.action);
            layout->addWidget(b);
        }
        // Set so that the lists and the title lookup know this container by its pointer; its tag
        // of 0 alone would keep it out of the allowed items.
        m_toolBarAnimationControlsView = controls;
        add(controls, 0);
    }
    add(new QWidget, -2);
    add(matrix(QStringLiteral("Views"), {L("1 View"), L("4 Views")}, {&m_toolBarBtnViews1, &m_toolBarBtnViews4},
               [main = &mMain](QButtonGroup* group, int) { main->Choose4Views(group); }),
        1);
    // Tag 0 is the grouped window, 1 separate windows.
    add(matrix(QStringLiteral("Layout"), {L("Grouped"), L("Separate")},
               {&m_toolBarBtnStageGrouped, &m_toolBarBtnStageUnique},
               [main = &mMain](QButtonGroup* group, int) { main->ChooseOneWindow(group); }),
        1);
    {
        auto* inspector = new QToolButton;
        inspector->setText(L("Inspector"));
        inspector->setAutoRaise(true);
        // The button passed as sender is read from the member at the click, by which time it has
        // been assigned below.
        connect(inspector, &QToolButton::clicked, this, [this] { mMain.OpenInspectorWindow(m_toolBarBtnInspector); });
        inspector->setProperty("animoraCommandTag", GVMain::kTagInspectorWindow);
        inspector->setEnabled(!inertcommands::isInert(GVMain::kTagInspectorWindow));
        m_toolBarBtnInspector = inspector;
        add(inspector, 1);
    }
}

// Does nothing in the player, without a stage window, or when the bar exists already, so repeated
// calls do no harm.
void GVMainToolbar::createToolbar()
{
    GVStageWindow* window = mMain.oStageWindow();
    if (m_toolbarCons || !window || platform::isPlayer())
        return;
    // The views have to exist before any identifiers are worked out, as both lists are read from
    // them.
    if (!m_toolBarView)
        createToolbarSourceView();
    auto* bar = new QToolBar(platform::localized("Toolbar"), window);
    bar->setObjectName(QStringLiteral("StageToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With the default policy, a right click would bring up the main window's own menu for showing
    // and hiding bars.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) {
        QMenu menu;
        menu.addAction(platform::localized("Customize Toolbar..."), this, [this] { customize(); });
        menu.exec(bar->mapToGlobal(at));
    });
    m_toolbarCons = bar;
    window->addToolBar(Qt::TopToolBarArea, bar);

    QStringList ids = toolbarDefaultItemIdentifiers();
    const std::optional<platform::Value> saved = platform::plist::readFile(toolbarAutosavePath());
    if (saved && saved->isDict()) {
        const platform::Value& list = (*saved)[kToolbarItemsKey];
        if (list.isArray()) {
            QStringList stored;
            for (const platform::Value& v : list.toArray())
                if (v.isString())
                    stored << v.toString();
            // A stored list replaces the default even when it is empty, so a bar the user has
            // emptied stays empty at the next launch. The default remains only when the file or
            // its list cannot be read.
            ids = stored;
        }
    }
    // Applied directly and not through SetToolbarItemIdentifiers(), so that building the bar does
    // not write the file.
    applyToolbarIdentifiers(ids);
}

// Works on a list of rows, checked for shown and in toolbar order; the bar itself changes only
// after OK.
void GVMainToolbar::customize()
{
    if (!m_toolbarCons)
        return;
    QDialog dialog(mMain.oStageWindow());
    dialog.setObjectName(QStringLiteral("customizeToolbar"));
    dialog.setWindowTitle(platform::localized("Customize Toolbar"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("toolbarItems"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(list);
    // Captures the list pointer by value, because the Use Default Set button keeps a copy of this
    // function.
    const auto fill = [this, list](const QStringList& shown) {
        list->clear();
        const auto label = [](const QString& id) {
            if (id == kSeparatorItemIdentifier)
                return platform::localized("Separator");
            if (id == kSpaceItemIdentifier)
                return platform::localized("Space");
            if (id == kFlexibleSpaceItemIdentifier)
                return platform::localized("Flexible Space");
            if (id == kCustomizeItemIdentifier)
                return platform::localized("Customize");
            return id;
        };
        QStringList rest = toolbarAllowedItemIdentifiers();
        for (const QString& id : shown) {
            auto* item = new QListWidgetItem(label(id), list);
            item->setData(Qt::UserRole, id);
            item->setCheckState(Qt::Checked);
            // Takes away one occurrence at a time. With two flexible spaces shown, the first
            // removes the single allowed entry and the second finds none, which leaves two checked
            // rows and no unchecked one.
            rest.removeOne(id);
        }
        for (const QString& id : rest) {
            auto* item = new QListWidgetItem(label(id), list);
            // The identifier is kept apart from the text, since the label of a separator or space
            // is a localized name that toolbarItemView() and the allowed list do not know.
            item->setData(Qt::UserRole, id);
            item->setCheckState(Qt::Unchecked);
        }
    };
    fill(toolbarItemIdentifiers());
    auto* defaults = new QPushButton(platform::localized("Use Default Set"), &dialog);
    defaults->setObjectName(QStringLiteral("useDefaultSet"));
    // Only refills the rows; Cancel still leaves the bar as it was.
    connect(defaults, &QPushButton::clicked, &dialog, [this, fill] { fill(toolbarDefaultItemIdentifiers()); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(1); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(0); });
    auto* row = new QHBoxLayout;
    row->addWidget(defaults);
    row->addStretch();
    row->addWidget(buttons);
    layout->addLayout(row);

    if (platform::UiServices::instance().runModal(&dialog) != 1)
        return;
    QStringList chosen;
    // The rows' order after dragging becomes the order on the bar; unchecked rows are left out
    // wherever they stand.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << list->item(i)->data(Qt::UserRole).toString();
    SetToolbarItemIdentifiers(chosen);
}
