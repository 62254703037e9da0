// The application controller's menus (built here, validated as they open
// and before a key equivalent fires), the player's pruning of them, and the
// stage window's toolbar with its customisation and autosave.
#include "Classes/Shell/GVMain.h"

#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Shell/ANAbout.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>


namespace {
// An open menu reads again as a modifier is pressed or released: the items
// whose words follow the keys held (Show Grid, Edit Grid...) then say what
// choosing them does, as their commands read the keys held when chosen.
class MenuModifierWatch : public QObject {
public:
    // The menu is both the parent and the watched object, so the watch is deleted with its menu
    // and createMenus can create one without keeping a pointer to it.
    MenuModifierWatch(QMenu* menu, std::function<void()> revalidate)
        : QObject(menu)
        , mRevalidate(std::move(revalidate))
    {
        menu->installEventFilter(this);
    }
    // Sees the menu's events before the menu does. It returns false whatever the event, so the
    // menu still handles its own keys, arrows and Return included.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Only the four modifier keys lead to a new validation. Other keys leave the titles as
            // they are, which avoids walking the whole menu on each arrow press.
            if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Shift)
                mRevalidate();
        }
        return false;
    }

private:
    std::function<void()> mRevalidate;
};

// The inspector's surfaces tab, where the edit commands may act on faces.
GVInspectorSurfaces* surfacesOf(const GVMain* main)
{
    // Both steps may give null, for no controller or no inspector, so callers test the result
    // before they ask about surfaces.
    GVInspector* inspector = main ? main->mInspectorObj() : nullptr;
    return inspector ? inspector->surfaces() : nullptr;
}

// Compared with the working view's polygon mode in validateMenuItem, to choose between the titles
// "Polygon Fill" and "Polygon WireFrame".
constexpr int kGLLine = 0x1B01;
// Set on every menu item that does something when chosen.
const char* const kHasHandlerProperty = "animoraHasHandler";
// Set on the items of the timeline's menus: the timeline validates them.
const char* const kTimelineItemProperty = "animoraTimelineItem";

// The Edit menu's commands: the sprites', or the inspector's surfaces
// commands while surface rows of a mesh are selected (or surfaces are on
// the clipboard for Paste).
void editCut(GVMain* main)
{
    // Without a selected sprite nothing is cut, not even surfaces. validateEditItem follows the
    // same rule, as it leaves Cut disabled when there is no sprite.
    if (!gSpritesSelectedSprite)
        return;
    // Surfaces come before sprites. This is the same test that gives the item its "Cut Surfaces"
    // title, so the two must change together or the menu would announce one thing and do another.
    if (GVInspectorSurfaces* surfaces = surfacesOf(main); surfaces && surfaces->CanCutOrDeleteSurfaces()) {
        surfaces->CutSurfaces();
        return;
    }
    // Cutting is a copy followed by a delete. The delete waits for CopySprite to return some data:
    // with an empty result the selected items stay where they are.
    if (GVSprites* timeline = main->oSpritesObj(); timeline && !timeline->CopySprite().isEmpty())
        timeline->DeleteSelectedItems();
}

void editCopy(GVMain* main)
{
    // The same order as in editCut: no sprite means no copy, then surfaces, then the timeline. The
    // bytes CopySprite returns are not needed here, as nothing is deleted afterwards.
    if (!gSpritesSelectedSprite)
        return;
    if (GVInspectorSurfaces* surfaces = surfacesOf(main); surfaces && surfaces->CanCopySurfaces()) {
        surfaces->CopySurfaces();
        return;
    }
    if (GVSprites* timeline = main->oSpritesObj())
        timeline->CopySprite();
}

const QMimeData* clipboardData()
{
    // Null when there is no clipboard. The data belongs to the clipboard and may go when its
    // contents change, so callers use the pointer at once and don't keep it.
    return QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
}

void editPaste(GVMain* main)
{
    // Unlike the other three commands, Paste doesn't ask for a selected sprite: what it acts on
    // comes from the clipboard, so sprites can be pasted with nothing selected. Surfaces still
    // take precedence when they can be pasted.
    if (GVInspectorSurfaces* surfaces = surfacesOf(main); surfaces && surfaces->CanPasteSurfaces()) {
        surfaces->PasteSurfaces();
        return;
    }
    const QMimeData* data = clipboardData();
    // Data in another format, such as plain text copied elsewhere, is ignored. validateEditItem
    // makes the same format test to enable the item.
    if (GVSprites* timeline = main->oSpritesObj(); timeline && data && data->hasFormat(ANPasteboardTypes::GVSpritePboardType))
        timeline->PasteSprite(data->data(ANPasteboardTypes::GVSpritePboardType));
}

void editDelete(GVMain* main)
{
    if (!gSpritesSelectedSprite)
        return;
    // Shares CanCutOrDeleteSurfaces with editCut, and the surfaces again come before the
    // timeline's items. Nothing is copied on the way, so the clipboard keeps its contents.
    if (GVInspectorSurfaces* surfaces = surfacesOf(main); surfaces && surfaces->CanCutOrDeleteSurfaces()) {
        surfaces->DeleteSurfaces();
        return;
    }
    if (GVSprites* timeline = main->oSpritesObj())
        timeline->DeleteSelectedItems();
}

// Whether an Edit menu item is enabled, titling it on the way: Undo and
// Redo after the undo manager's next steps, Cut, Copy, Delete and Paste
// after what they would act on.
bool validateEditItem(GVMain* main, QAction* item, int tag, bool sprite, bool noExport)
{
    const auto L = [](const char* s) { return platform::localized(s); };
    // Undo and Redo are settled first because they depend on the undo manager alone: neither the
    // selected sprite nor the surfaces matter to them.
    if (tag == GVMain::kTagUndo || tag == GVMain::kTagRedo) {
        platform::UndoManager* manager = ANUndo::sharedUndoManager();
        const bool isUndo = tag == GVMain::kTagUndo;
        // The title is set even when the item ends up disabled, so a greyed Undo still reads
        // correctly. Without a manager the plain words are used.
        item->setText(manager ? (isUndo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle())
                              : (isUndo ? L("Undo") : L("Redo")));
        // An export in progress disables both, whatever the manager could undo.
        return noExport && manager && (isUndo ? manager->canUndo() : manager->canRedo());
    }
    GVInspectorSurfaces* surfaces = surfacesOf(main);
    if (tag == GVMain::kTagPaste) {
        // Mirrors editPaste: surfaces first, then sprite data on the clipboard. The sprite
        // argument is left out of both results because pasting needs no selection.
        if (surfaces && surfaces->CanPasteSurfaces()) {
            item->setText(L("Paste Surfaces"));
            return noExport;
        }
        item->setText(L("Paste"));
        const QMimeData* data = clipboardData();
        return data && data->hasFormat(ANPasteboardTypes::GVSpritePboardType) && noExport;
    }
    // Cut, Copy and Delete.
    const int rows = surfaces ? surfaces->mTotSurfacesSelected() : 0;
    // Copy has its own condition, while Cut and Delete share one. The sprite is required as well,
    // because the commands return at once without it. When this is false the item falls back to
    // the plain sprite titles below.
    const bool surfaceTitle = surfaces && sprite
        && (tag == GVMain::kTagCopy ? surfaces->CanCopySurfaces() : surfaces->CanCutOrDeleteSurfaces());
    if (surfaceTitle) {
        const char* titles[3][2] = {{"Cut Surface", "Cut Surfaces"}, {"Copy Surface", "Copy Surfaces"},
                                    {"Delete Surface", "Delete Surfaces"}};
        // Picks the row of the title table, and the number of selected rows picks the column. Cut
        // with 1 row reads titles[0][0], "Cut Surface"; Delete with 3 rows reads titles[2][1],
        // "Delete Surfaces". A count other than 1, zero included, gives the plural.
        const int which = tag == GVMain::kTagCut ? 0 : tag == GVMain::kTagCopy ? 1 : 2;
        item->setText(L(titles[which][rows == 1 ? 0 : 1]));
        return noExport;
    }
    // The plain title has to be written back each time, since the item may still say "Cut
    // Surfaces" from an earlier validation.
    item->setText(tag == GVMain::kTagCut ? L("Cut") : tag == GVMain::kTagCopy ? L("Copy") : L("Delete"));
    return sprite && noExport;
}

// Asks the timeline about one of its items, and titles and checks the item
// as it says; whether the item is enabled.
bool validateTimelineItem(GVSprites& timeline, QAction* item, int tag)
{
    QString title;
    // Starts from the present mark, so a timeline that leaves the value alone leaves the mark
    // alone too. In the same way an empty title below means that the item keeps the one it has.
    bool checked = item->isChecked();
    const bool enabled = timeline.ValidateMenuTag(tag, &title, &checked);
    if (!title.isEmpty())
        item->setText(title);
    if (item->isCheckable())
        item->setChecked(checked);
    return enabled;
}

// The Stage menu's preset cameras, in the order of their indexes.
const char* const kCameraTitles[] = {"Front", "Back", "Left", "Right", "Top", "Bottom", "Work", "Default", "Sprites"};

// The Objects menu, in order; a null title is a separator.
const std::pair<int, const char*> kObjectItems[] = {
    {GVMain::kTagNew2DText, "2D Text"}, {GVMain::kTagNewLettering, "Lettering"},
    {GVMain::kTagNew2DCounter, "2D Counter"}, {GVMain::kTagNew3DText, "3D Text..."}, {0, nullptr},
    {GVMain::kTagNewRectangle, "Rectangle"}, {GVMain::kTagNewDisk, "Disk"}, {GVMain::kTagNewCube, "Cube"},
    {GVMain::kTagNewSphere, "Sphere"}, {GVMain::kTagNewCylinder, "Cylinder"}, {GVMain::kTagNewTube, "Tube"},
    {GVMain::kTagNewCone, "Cone"}, {GVMain::kTagNewPie, "Pie"}, {GVMain::kTagNewTorus, "Torus"},
    {GVMain::kTagNewStar, "Star"}, {0, nullptr},
    {GVMain::kTagNewPath, "Path"}, {GVMain::kTagNewCamera, "Camera"}, {GVMain::kTagNewLight, "Light"},
    {GVMain::kTagNewGroup, "Group"}, {0, nullptr},
    {GVMain::kTagNewActionGoToFrame, "Action: Go To Frame"}, {GVMain::kTagNewActionPlay, "Action: Play"},
    {GVMain::kTagNewActionStop, "Action: Stop"}, {GVMain::kTagNewActionOpenDocument, "Action: Open Document"},
    {GVMain::kTagNewActionOpenLink, "Action: Open Link"}, {0, nullptr},
    {GVMain::kTagImportSprite, "Import Sprite File..."}, {GVMain::kTagImportSVGExtrude, "Import SVG Extrude..."},
    {GVMain::kTagImportSVGRevolve, "Import SVG Revolve..."}, {GVMain::kTagImportOBJ, "Import OBJ File..."},
    {GVMain::kTagImport3DS, "Import 3DS File..."}, {GVMain::kTagImportAudio, "Import Audio File..."},
};
} // namespace

QMenuBar* GVMain::mainMenu() const
{
    // Null without a stage window. The lookup and the player's pruning test for that, while
    // createMenus adds to the bar directly and so must run once the stage window exists.
    return m_oStageWindow ? m_oStageWindow->menuBar() : nullptr;
}

QAction* GVMain::menuItemWithTag(int tag) const
{
    QMenuBar* bar = mainMenu();
    if (!bar)
        return nullptr;
    // A std::function rather than a plain lambda, because the search calls itself by name for the
    // submenus.
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            // The search goes depth first in menu order, testing an item before the contents of
            // its submenu. Tags may repeat between menus, so the first match wins: a tag used in
            // both Edit and Sprite would give the Edit item. Separators are passed over even if
            // their tag matches.
            if (platform::tag(a) == tag && !a->isSeparator())
                return a;
            if (a->menu())
                if (QAction* found = find(a->menu()->actions()))
                    return found;
        }
        return nullptr;
    };
    return find(bar->actions());
}

QAction* GVMain::addMenuItem(QMenu* menu, const QString& title, int tag, const QString& key,
                             std::function<void()> action)
{
    // The item belongs to the menu and goes with it. The tag set next is what validateMenuItem
    // decides by, so an item needs the right tag to get the right rule.
    QAction* item = menu->addAction(title);
    platform::setTag(item, tag);
    // The menu bar serves every window of the program: its keys work in
    // whichever is active (a focused field still takes its own first).
    item->setShortcutContext(Qt::ApplicationShortcut);
    if (!key.isEmpty())
        item->setShortcut(QKeySequence(key));
    // An empty function gives false here. The caller may set the property afterwards when the work
    // is connected some other way, as createSpriteMenu does for its invert items.
    item->setProperty(kHasHandlerProperty, bool(action));
    // Qt flips a checkable item before it emits triggered. The validation in this slot therefore
    // also puts the mark back to the program's state, for the items whose rule sets it, before the
    // command changes that state. The command runs only if the validation says the item is
    // enabled.
    connect(item, &QAction::triggered, this, [this, item, action] {
        // A key equivalent may fire with a state older than the last
        // validation: check again first.
        if (!validateMenuItem(item))
            return;
        if (action)
            action();
    });
    return item;
}

void GVMain::createMenus()
{
    // Adds the menus from left to right, so the order of the calls below is the order in the bar.
    // The Sprite menu is the exception: it is inserted before Animation once that one exists.
    QMenuBar* bar = mainMenu();
    const bool player = platform::isPlayer();
    // Builds one menu of the bar with its tag and both occasions for validation: when it is about
    // to open, and when a modifier changes while it is open. PruneMenusForPlayer recognises the
    // menus by these tags.
    auto topMenu = [&](const QString& title, int tag) {
        QMenu* menu = bar->addMenu(title);
        platform::setTag(menu->menuAction(), tag);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
        new MenuModifierWatch(menu, [this, menu] { validateMenu(menu); });
        return menu;
    };
    const auto L = [](const char* s) { return platform::localized(s); };
    // Inert commands are here with their tags and no handler; the table of
    // InertCommands keeps them disabled.
    const std::function<void()> none;

    QMenu* app = topMenu(player ? L("Animora Player") : L("Animora"), kMenuApplication);
    addMenuItem(app, L("About Animora"), kTagAbout, QString(), [this] { OpenAboutWindow(); });
    app->addSeparator();
    addMenuItem(app, L("Preferences..."), kTagPreferences, QStringLiteral("Ctrl+,"), [this] { OpenPreferencesWindow(); });
    app->addSeparator();
    QAction* quit = addMenuItem(app, L("Quit Animora"), kTagQuit, QStringLiteral("Ctrl+Q"), [this] { AskQuit(); });
    // The role lets Qt move the item to the application menu on platforms that have one, such as
    // macOS, without relying on its title.
    quit->setMenuRole(QAction::QuitRole);

    QMenu* file = topMenu(L("File"), kMenuFile);
    addMenuItem(file, L("New"), kTagNew, QStringLiteral("Ctrl+N"), [this] { FileNew(); });
    addMenuItem(file, L("Open..."), kTagOpen, QStringLiteral("Ctrl+O"), [this] { FileOpen(); });
    // The player gets no recent documents menu, so the code that prunes for the player has no
    // submenu of this kind to take away.
    if (!player) {
        QMenu* recent = file->addMenu(L("Open Recent"));
        recent->setObjectName(QStringLiteral("openRecentMenu"));
        platform::setTag(recent->menuAction(), kTagOpenRecent);
        mRecentDocuments->setOpenRecentMenu(recent);
        // The list is updated before the validation, because validateMenu walks the items present
        // at that moment and would otherwise judge the old ones.
        connect(recent, &QMenu::aboutToShow, this, [this, recent] {
            mRecentDocuments->UpdateRecentDocumentsMenu();
            validateMenu(recent);
        });
        // Updated once here as well, since the signal above comes only when the menu is about to
        // open.
        mRecentDocuments->UpdateRecentDocumentsMenu();
    }
    // The same import as the Objects menu's.
    addMenuItem(file, L("Import Sprite File..."), kTagImportSpriteFile, QString(), [this] { NewObjectOfTag(kTagImportSprite); });
    // Needs no open document: validateMenuItem puts it in the same group as New and Open, which
    // only wait for an export to end.
    addMenuItem(file, L("Make Player..."), kTagMakePlayer, QString(), [this] { MakePlayer(); });
    file->addSeparator();
    addMenuItem(file, L("Close"), kTagClose, QStringLiteral("Ctrl+W"), [this] { mKeys->CloseKeyWindow(); });
    addMenuItem(file, L("Save"), kTagSave, QStringLiteral("Ctrl+S"), [this] { SaveFile(); });
    addMenuItem(file, L("Save As..."), kTagSaveAs, QStringLiteral("Ctrl+Shift+S"), [this] { SaveFileAs(); });
    addMenuItem(file, L("Save for Web..."), kTagSaveForWeb, QString(), [this] { SaveWebpluginFile(); });
    file->addSeparator();
    addMenuItem(file, L("Export Movie..."), kTagExportMovie, QStringLiteral("Ctrl+E"), [this] { ExportMovie(); });
    addMenuItem(file, L("Export Sprite..."), kTagExportSprite, QString(), [this] { SaveSprite(); });
    addMenuItem(file, L("Export Pictures..."), kTagExportPictures, QString(), [this] { ExportPicture(); });
    file->addSeparator();
    addMenuItem(file, L("Document Metadata..."), kTagDocumentMetadata, QString(), [this] { OpenMetadataWindow(); });
    // With no action the item is built and tagged like the others, but choosing it runs the
    // validation and nothing more.
    addMenuItem(file, L("Open Media Folder"), kTagOpenMediaFolder, QString(), none);
    addMenuItem(file, L("Purge Media Folder..."), kTagPurgeMediaFolder, QString(), [this] { PurgeMediaFolder(); });

    QMenu* edit = topMenu(L("Edit"), kMenuEdit);
    addMenuItem(edit, L("Undo"), kTagUndo, QStringLiteral("Ctrl+Z"), [this] { undo(); });
    addMenuItem(edit, L("Redo"), kTagRedo, QStringLiteral("Ctrl+Shift+Z"), [this] { redo(); });
    edit->addSeparator();
    addMenuItem(edit, L("Cut"), kTagCut, QStringLiteral("Ctrl+X"), [this] { editCut(this); });
    addMenuItem(edit, L("Copy"), kTagCopy, QStringLiteral("Ctrl+C"), [this] { editCopy(this); });
    addMenuItem(edit, L("Paste"), kTagPaste, QStringLiteral("Ctrl+V"), [this] { editPaste(this); });
    QAction* deleteItem = addMenuItem(edit, L("Delete"), kTagDelete, QString(), [this] { editDelete(this); });
    // The Delete key (the platform's Delete binding without its Ctrl+D,
    // which is Duplicate here); a focused text field still takes it first.
    deleteItem->setShortcut(QKeySequence(Qt::Key_Delete));
    addMenuItem(edit, L("Select All"), kTagSelectAll, QStringLiteral("Ctrl+A"),
                [this] { if (m_oStageWindow) m_oStageWindow->selectAll(); });

    QMenu* objects = topMenu(L("Objects"), kMenuObjects);
    // The table drives the menu, so a new object kind needs an entry there and a tag that
    // NewObjectOfTag accepts. The capture "tag = tag" copies the value into the lambda, because a
    // structured binding can't be captured by its bare name before C++20.
    for (const auto& [tag, title] : kObjectItems) {
        if (!title)
            objects->addSeparator();
        else
            addMenuItem(objects, L(title), tag, QString(), [this, tag = tag] { NewObjectOfTag(tag); });
    }

    QMenu* animation = topMenu(L("Animation"), kMenuAnimation);
    // The key is written into the title itself and no shortcut is set here. validateMenuItem swaps
    // this title for the Stop one with the same run of spaces, so a change to the text here must
    // be made there too.
    addMenuItem(animation, L("Play                         space"), kTagPlay, QString(),
                [this] { PlayStop(kTagPlay); });
    addMenuItem(animation, L("Play from Start"), kTagPlayFromStart, QString(),
                [this] { PlayStop(kTagPlayFromStart); });
    // The timeline's transport (validated by the timeline).
    QAction* loop = addMenuItem(animation, L("Play in Loop"), kTagPlayInLoop, QString(),
                                [this] { if (m_oSpritesObj) m_oSpritesObj->ChoosePlayInLoop(); });
    // Validation copies the timeline's loop state to the mark only for checkable items, so without
    // this line the item would show no state.
    loop->setCheckable(true);
    addMenuItem(animation, L("Go to Beginning"), kTagGoToBeginning, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheBeginning(); });
    addMenuItem(animation, L("Go to End"), kTagGoToEnd, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheEnd(); });
    addMenuItem(animation, L("Go to Frame..."), kTagGoToFrame, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->ChooseGoToFrame(); });
    animation->addSeparator();
    // One method serves both directions and tells them apart by the tag it is given. The insert
    // and delete commands below work the same way.
    addMenuItem(animation, L("Next Keyframe"), kTagNextKeyFrame, QString(),
                [this] { GoToKeyFrame(kTagNextKeyFrame); });
    addMenuItem(animation, L("Previous Keyframe"), kTagPreviousKeyFrame, QString(),
                [this] { GoToKeyFrame(kTagPreviousKeyFrame); });
    animation->addSeparator();
    addMenuItem(animation, L("Insert Frames..."), kTagInsertFrames, QString(),
                [this] { InsertDeleteFramesOpen(kTagInsertFrames); });
    addMenuItem(animation, L("Delete Frames..."), kTagDeleteFrames, QString(),
                [this] { InsertDeleteFramesOpen(kTagDeleteFrames); });
    animation->addSeparator();
    addMenuItem(animation, L("Allow Interactivity"), kTagAllowInteractivity, QString(), [this] { ChooseAllowInteractivity(); })
        ->setCheckable(true);
    addMenuItem(animation, L("Use Remote Control"), kTagUseRemoteControl, QString(), [this] { ChooseUseRemoteControl(); })->setCheckable(true);
    // Keys at the play head of the current sprite, for groups of channels
    // (kTagKeyAllParameters to kTagKeySize) and single channels
    // (kTagKeyChannelFirst + the channel), each with its
    // present value. The player edits no keys.
    if (!player)
        createSetKeyFrameMenu(animation);

    // Called after the Animation menu is made because it needs that menu's action as its place:
    // the bar then reads Objects, Sprite, Animation.
    if (!player)
        createSpriteMenu(bar, animation->menuAction());

    QMenu* window = topMenu(L("Window"), kMenuWindow);
    addMenuItem(window, L("Inspector"), kTagInspectorWindow, QStringLiteral("Ctrl+I"), [this] { OpenInspectorWindow(); });
    addMenuItem(window, L("Timeline"), kTagTimelineWindow, QStringLiteral("Ctrl+T"),
                [this] { if (m_oSpritesObj) m_oSpritesObj->OpenSpritesWindow(nullptr); });
    addMenuItem(window, L("Curve Editor"), kTagCurveEditorWindow, QString(), [this] { OpenBezierWindow(); });
    addMenuItem(window, L("Surface and Texture Options"), kTagTexturesOptionsWindow, QString(), [this] { OpenTexturesOptionsWindow(); });
    window->addSeparator();
    addMenuItem(window, L("Stage Window"), kTagStageWindow, QString(), [this] { OpenStageWindow(); });
    addMenuItem(window, L("Stage Window Only"), kTagStageWindowOnly, QString(), [this] { OpenStageWindowOnly(); });
    addMenuItem(window, L("New Stage View"), kTagNewStageView, QString(), [this] { NewExtraGLView(); });
    // The title switches to "Normal Size" while the working view is in full screen. The player's
    // View menu has an item with the same key, which relies on this whole menu being removed
    // first.
    addMenuItem(window, L("Full Screen"), kTagFullScreen, QStringLiteral("Ctrl+F"), [this] { FullScreenOrNormalSize(); });
    addMenuItem(window, QStringLiteral("Group Windows"), kTagGroupWindows, QString(), [this] { ChooseOneWindow(); });

    QMenu* view = topMenu(L("Stage"), kMenuView);
    // The loop runs over the tags but reads kCameraTitles by the same index, so a camera tag added
    // to the range needs a title at its place in the array. For i = 1 the item is "Back" with
    // Ctrl+2. Validation uses the same offset to compare with the view's camera index.
    for (int i = 0; i <= kTagCameraLast - kTagCameraFirst; ++i) {
        const int tag = kTagCameraFirst + i;
        QAction* item = addMenuItem(view, L(kCameraTitles[i]), tag, QStringLiteral("Ctrl+%1").arg(i + 1), [this, tag] {
            // The camera travels as the tag of a sender object made for this one call. It lives on
            // the stack and is gone when the slot returns, so the pointer mustn't be kept.
            QObject sender;
            platform::setTag(&sender, tag);
            SetStageView(&sender);
        });
        // The mark shows the camera of the working view. It is set in validateMenuItem, so it
        // changes when the working view does.
        item->setCheckable(true);
    }
    view->addSeparator();
    addMenuItem(view, L("Reset Current View"), kTagResetView, QString(), [this] { ResetCamera(); });
    addMenuItem(view, L("Polygon WireFrame"), kTagPolygonMode, QString(), [this] { ChoosePolygonMode(); });
    addMenuItem(view, L("4 Views"), kTagFourViews, QString(), [this] { Choose4Views(); });
    addMenuItem(view, L("Show Camera Icon"), kTagCameraIcon, QString(), [this] { ChooseShowCameraIcon(); });
    addMenuItem(view, L("Show Grid"), kTagGrid, QString(), [this] { ToggleGrid(); });

    // Must stay the last menu added: PruneMenusForPlayer puts the player's View menu before
    // whichever menu is last.
    QMenu* help = topMenu(L("Help"), kMenuHelp);
    addMenuItem(help, L("Animora Support Page"), kTagSupportPage, QString(), [this] { GoToAnimoraSupportPage(); });
    addMenuItem(help, L("OpenGL Parameters..."), kTagOpenGLParameters, QString(), [this] { GetOpenGLParameters(); });
}

void GVMain::createSetKeyFrameMenu(QMenu* animation)
{
    const auto L = [](const char* s) { return platform::localized(s); };
    QMenu* keys = animation->addMenu(L("Set Keyframe"));
    // This submenu isn't made by topMenu, so it connects its own validation. Its items are judged
    // by the rules of validateMenuItem for keyframe tags, without the mark that sends the Sprite
    // menu's items to the timeline.
    connect(keys, &QMenu::aboutToShow, this, [this, keys] { validateMenu(keys); });
    const std::pair<int, const char*> keyItems[] = {
        {kTagKeyAllParameters, "Keyframe on All Parameters"},
        {kTagKeyPositionRotationSize, "Position, Rotation and Size"}, {kTagKeyCameraOrLight, "Camera or Light"},
        {kTagKeyPosition, "Position"}, {kTagKeyRotation, "Rotation"}, {kTagKeySize, "Size"}, {0, nullptr},
        {kTagKeyXPosition, "X Position"}, {kTagKeyYPosition, "Y Position"}, {kTagKeyZPosition, "Z Position"},
        {kTagKeyXRotation, "X Rotation"}, {kTagKeyYRotation, "Y Rotation"}, {kTagKeyZRotation, "Z Rotation"},
        {kTagKeyXSize, "X Size"}, {kTagKeyYSize, "Y Size"}, {kTagKeyZSize, "Z Size"},
        {kTagKeyFade, "Fade"}, {kTagKeyVolume, "Volume"},
    };
    // As in the Objects table, a null title is a separator. The tag goes to ChooseSetKeyFrame,
    // which learns from it whether a group or a single channel is meant.
    for (const auto& [tag, title] : keyItems) {
        if (!title)
            keys->addSeparator();
        else
            addMenuItem(keys, L(title), tag, QString(), [this, tag = tag] { ChooseSetKeyFrame(tag); });
    }
}

void GVMain::createSpriteMenu(QMenuBar* bar, QAction* before)
{
    const auto L = [](const char* s) { return platform::localized(s); };
    // Created apart from the bar and then inserted, because addMenu on the bar would append it
    // after the menus already there. The bar is its parent and so deletes it.
    auto* sprite = new QMenu(L("Sprite"), bar);
    platform::setTag(sprite->menuAction(), kMenuSprite);
    bar->insertMenu(before, sprite);
    // Connected by hand since topMenu isn't used. There is no modifier watch on this menu, so its
    // titles are read again on opening and not while it is open.
    connect(sprite, &QMenu::aboutToShow, this, [this, sprite] { validateMenu(sprite); });
    // Items the timeline validates (its own tags may repeat GVMain's).
    const auto timelineItem = [](QAction* item) {
        // The mark makes validateMenuItem ask the timeline before it reaches the stage window's
        // rules and its own switch. Without it, an item whose tag repeats one of GVMain's would be
        // judged by the wrong rule.
        item->setProperty(kTimelineItemProperty, true);
        return item;
    };
    // Turns a timeline method into an action for addMenuItem. The timeline is looked up when the
    // item is chosen, not when the menu is built, so the menu can be made before the timeline
    // exists. The method receives a null sender.
    const auto run = [this](void (GVSprites::*command)(QObject*)) {
        return [this, command] {
            if (m_oSpritesObj)
                (m_oSpritesObj->*command)(nullptr);
        };
    };
    timelineItem(addMenuItem(sprite, L("Edit Sprite"), kTagEditSprite, QString(), run(&GVSprites::EditBehaviour)));
    sprite->addSeparator();
    timelineItem(addMenuItem(sprite, L("Duplicate"), kTagDuplicate, QStringLiteral("Ctrl+D"), run(&GVSprites::DuplicateSprite)));
    timelineItem(addMenuItem(sprite, L("Duplicate Multiple..."), kTagDuplicateMultiple, QString(),
                             run(&GVSprites::DuplicateSpriteMultiple)));
    timelineItem(addMenuItem(sprite, L("Group"), kTagGroup, QStringLiteral("Ctrl+G"), run(&GVSprites::ChooseGroupSprites)));
    timelineItem(addMenuItem(sprite, L("Lock"), kTagLock, QStringLiteral("Ctrl+L"),
                             run(&GVSprites::ChooseToggleSpriteLock)));
    timelineItem(addMenuItem(sprite, L("Select All Brothers"), kTagSelectAllBrothers, QString(),
                             run(&GVSprites::ChooseSelectAllBrothers)));
    timelineItem(addMenuItem(sprite, L("Show Selected Sprite Only"), kTagShowSelectedSpriteOnly, QString(),
                             run(&GVSprites::ChooseShowSelectedSpriteOnly)))
        ->setCheckable(true);
    timelineItem(addMenuItem(sprite, L("Surfaces to New Sprite"), kTagSurfacesToNewSprite, QString(),
                             run(&GVSprites::ChooseSurfaceToSprite)));
    sprite->addSeparator();
    // The first mirrors the keys within their own span, the second within
    // the sprite.
    for (const auto& [tag, title] : {std::pair<int, const char*>{kTagInvertAnimation, "Invert Animation"},
                                     std::pair<int, const char*>{kTagInvertAnimationInSprite, "Invert Animation in Sprite"}}) {
        // Passes an empty action, because the command needs the item itself for its title and the
        // item exists only once addMenuItem returns. The property set to false there is corrected
        // on the next line.
        QAction* item = addMenuItem(sprite, L(title), tag, QString(), {});
        timelineItem(item)->setProperty(kHasHandlerProperty, true);
        // A second slot on the same signal, called after the one from addMenuItem. A refusal in
        // the first slot doesn't stop this one, hence its own question to the timeline. The title
        // is read at the moment of choosing, as validation may have changed it since the menu was
        // built.
        connect(item, &QAction::triggered, this, [this, item, tag = tag] {
            if (m_oSpritesObj && m_oSpritesObj->ValidateMenuTag(tag))
                m_oSpritesObj->ChooseInvertAnimation(tag, item->text());
        });
    }
    // Left empty here: RebuildFlipSubMenu fills it during validation. The mark goes on the
    // submenu's own action, which is what makes validateMenu validate that action as well as the
    // contents.
    QMenu* flip = sprite->addMenu(L("Flip"));
    platform::setTag(flip->menuAction(), kTagFlipMenu);
    timelineItem(flip->menuAction());
    sprite->addSeparator();
    // The tags from -150 to -153 are written as plain numbers. Validation passes them unchanged to
    // the timeline's ValidateMenuTag, so the numbers must agree on both sides.
    timelineItem(addMenuItem(sprite, L("Copy Sprite Values"), -150, QString(), run(&GVSprites::ChooseCopySpriteValues)));
    timelineItem(addMenuItem(sprite, L("Paste Sprite Values..."), -151, QString(),
                             run(&GVSprites::ChoosePasteSpriteValues)));
    timelineItem(addMenuItem(sprite, L("Copy Frame Values"), -152, QString(), run(&GVSprites::ChooseCopyFrameValues)));
    timelineItem(addMenuItem(sprite, L("Paste Frame Values"), -153, QString(), run(&GVSprites::ChoosePasteFrameValues)));
    sprite->addSeparator();
    // The key-frame menus: the enclosing item's tag says which value the
    // new keys take (-101 present, -102 previous key's, -103 next key's).
    const std::pair<int, const char*> keyMenus[] = {{-101, "Set Key Frame"},
                                                   {-102, "Set Key Frame with Previous Key Value"},
                                                   {-103, "Set Key Frame with Next Key Value"}};
    const std::pair<int, const char*> groups[] = {
        {kTagKeyAllParameters, "All Parameters"}, {kTagKeyPositionRotationSize, "Position, Rotation and Size"},
        {kTagKeyCameraOrLight, "All Positions and Rotations"}, {kTagKeyPosition, "Position"},
        {kTagKeyRotation, "Rotation"}, {kTagKeySize, "Size"}, {kTagKeyCenter, "Center"}, {kTagKeyAnchor, "Anchor"},
        {kTagKeyCameraEye, "Camera Eye"}, {kTagKeyCameraTarget, "Camera Target"},
        {kTagKeyLightSource, "Light Source"}, {kTagKeyLightTarget, "Light Target"},
    };
    // Builds the same list of groups three times, once under each value source. The item tags
    // therefore repeat, and only the tag of the enclosing menu tells a "Position" in one from a
    // "Position" in another.
    for (const auto& [menuTag, menuTitle] : keyMenus) {
        QMenu* keys = sprite->addMenu(L(menuTitle));
        platform::setTag(keys->menuAction(), menuTag);
        timelineItem(keys->menuAction());
        for (const auto& [tag, title] : groups) {
            // Added directly rather than through addMenuItem, so no command is connected here. The
            // finished menu is handed to the timeline at the end of the loop instead, and without
            // a timeline these items do nothing.
            QAction* item = keys->addAction(L(title));
            platform::setTag(item, tag);
            timelineItem(item)->setProperty(kHasHandlerProperty, true);
        }
        keys->addSeparator();
        // The entry for single channels. Its tag makes validateMenuItem call
        // CreateKeyFrameParameterSubMenu, which supplies the contents of the empty submenu set
        // below.
        QAction* channels = keys->addAction(L("Parameter"));
        platform::setTag(channels, kTagKeyChannelsMenu);
        timelineItem(channels)->setProperty(kHasHandlerProperty, true);
        // The submenu has the key menu as its parent, so it is deleted with it.
        channels->setMenu(new QMenu(keys));
        // The menu for present values goes to a different method than the other two. Both calls
        // come after the items and the channel submenu are in place, so the timeline receives a
        // complete menu.
        if (m_oSpritesObj && menuTag == -101)
            m_oSpritesObj->setMenuItemCreateKeyFrame(keys->menuAction());
        else if (m_oSpritesObj)
            m_oSpritesObj->SetTargetAndActionToKeyFrameMenuItem(keys->menuAction());
    }
}

// ---------------------------------------------------------------------------
// Validation

void GVMain::validateMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The loop walks the list as it was when the loop began. Validation may rebuild a submenu on
    // the way without disturbing it.
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu()) {
            // A submenu the timeline may rebuild or switch off as a whole.
            if (item->property(kTimelineItemProperty).toBool())
                validateMenuItem(item);
            // Comes after the submenu's own item has been validated, so that a list just rebuilt
            // by the timeline is the one walked. Submenus without the timeline mark have their
            // contents validated but are not switched off themselves.
            validateMenu(item->menu());
        } else {
            validateMenuItem(item);
        }
    }
}

void GVMain::retitleUndoItems()
{
    // Validating is what sets both the title and the enabled state. It has to happen without the
    // menu being opened, because a disabled QAction doesn't react to its shortcut: after the first
    // undo, Redo must be enabled for Ctrl+Shift+Z to work. Items that aren't found, such as those
    // of a removed Edit menu, are skipped.
    if (QAction* item = menuItemWithTag(kTagUndo))
        validateMenuItem(item);
    if (QAction* item = menuItemWithTag(kTagRedo))
        validateMenuItem(item);
}

// Sets an item's enabled state, and its title and mark where they vary, then returns the enabled
// state. The first rule that knows the tag decides, in this order: a drag, the player, the
// timeline's own items, the preferences, the stage window, the switch, the tag ranges, and finally
// the timeline again. Moving a rule changes the result for tags that more than one of them knows.
bool GVMain::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const int tag = platform::tag(item);
    const bool player = platform::isPlayer();
    const bool doc = m_isDocumentOpen;
    const bool sprite = gSpritesSelectedSprite != nullptr;
    const bool noExport = !ExportRunning();
    // Without a document or a clock, the animation counts as stopped, so the rules below can use
    // the result without further null tests.
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    const bool playing = clock && clock->mAnimationOn();
    // The keys held now, not those held when the menu opened. Option and command change titles
    // further down, and the modifier watch runs this again while a menu is open.
    const unsigned flags = currentModifierFlags();
    const bool option = flags & platform::input::AlternateKeyMask;
    const bool command = flags & platform::input::CommandKeyMask;
    // May be null, so the rules that use it test it first and otherwise take the title for a view
    // in its ordinary state.
    GVGLView* working = workingView();
    const auto L = [](const char* s) { return platform::localized(s); };

    // Inert commands stay off whatever the rules below say (the player's
    // own View menu shares tags with keyframe commands).
    const bool playerView = player && tag >= kTagHalfSize && tag <= kTagPlayerFullScreen;
    const bool inert = !playerView && inertcommands::isInert(tag);
    // The returns from here on go through this helper, so the item on screen and the value given
    // to the caller agree. An inert command is switched off here even if its rule said yes, though
    // its title and mark may still have been updated.
    auto answer = [item, inert](bool enabled) {
        enabled = enabled && !inert;
        item->setEnabled(enabled);
        return enabled;
    };

    // Commands wait for the release of a drag: it has memorized the values
    // its undo step restores and holds undo registration meanwhile, and it
    // keeps the sprites it moves. A command run in between (the delete key,
    // say) would not be undoable and could take those sprites away.
    if (dragInProgress())
        return answer(false);

    if (player) {
        // Full screen can be left without a document. This stands before the range test below,
        // which would refuse it when nothing is open.
        if (tag == kTagPlayerFullScreen && working && working->mFullScreen())
            return answer(true);
        if (tag >= kTagHalfSize && tag <= kTagPlayerFullScreen)
            return answer(doc);
        // The call also retitles About and Quit for the player. A true result means the command
        // doesn't belong to the player, so its shortcut stays without effect even where the item
        // still exists.
        if (RemoveMenuItemFromProjector(item))
            return answer(false);
    }

    // The timeline's menus: the timeline decides (and rebuilds its
    // submenus on the way).
    if (item->property(kTimelineItemProperty).toBool() && m_oSpritesObj) {
        QString title;
        bool checked = item->isChecked();
        // During an export the timeline isn't asked at all: the title stays empty and the mark
        // keeps its value, so the item is only switched off.
        bool enabled = noExport && m_oSpritesObj->ValidateMenuTag(tag, &title, &checked);
        // The rebuild stands to the left of the && on purpose. It then runs even when the item is
        // disabled, and the submenu's contents stay current; with the operands swapped, a disabled
        // menu would keep its old items.
        if (tag == kTagFlipMenu)
            enabled = m_oSpritesObj->RebuildFlipSubMenu(item) && enabled;
        else if (tag == kTagKeyChannelsMenu)
            enabled = m_oSpritesObj->CreateKeyFrameParameterSubMenu(item) && enabled;
        if (!title.isEmpty())
            item->setText(title);
        if (item->isCheckable())
            item->setChecked(checked);
        return answer(enabled);
    }
    // The preferences object decides for its own item. Without one, the tag goes on to the rules
    // below.
    if (tag == kTagPreferences && m_oPrefObj)
        return answer(m_oPrefObj->ValidateMenuItemTag(tag));
    bool handled = false;
    // The stage window gets its turn before the switch and reports through handled whether the tag
    // is its own. Its result counts only then, because false alone could also mean that it doesn't
    // know the tag.
    const bool windowRule = GVStageWindow::validateMenuItemTag(tag, &handled);
    if (handled)
        return answer(windowRule);

    switch (tag) {
    case kTagAbout:
    case kTagNew: case kTagOpen: case kTagMakePlayer:
    case kTagRecentDocument:
        return answer(noExport);
    case kTagImportSpriteFile:
        // The import lands in the open document.
        return answer(noExport && doc);
    case kTagClearRecent:
        // Clearing makes sense only with something in the list, so an empty one disables the item.
        return answer(noExport && !mRecentDocuments->RecentDocuments().isEmpty());
    case kTagClose: case kTagSave: case kTagOpenMediaFolder: case kTagPurgeMediaFolder:
    case kTagExportMovie: case kTagExportPictures: case kTagDocumentMetadata:
        return answer(doc && noExport);
    case kTagSaveAs: case kTagSaveForWeb:
        // Saving under a new name and saving for the web also wait for the animation to stop,
        // while the plain Save above may run during playback.
        return answer(doc && !playing && noExport);
    case kTagExportSprite:
        return answer(sprite && noExport);
    case kTagUndo: case kTagRedo:
    case kTagCut: case kTagCopy: case kTagDelete: case kTagPaste:
        // Title and state are found together in validateEditItem, with the same tests as the
        // commands use.
        return answer(validateEditItem(this, item, tag, sprite, noExport));
    case kTagNoObjectFirst: case kTagNoObjectLast: case kTagNew3DTextMorphing:
        return answer(true);
    case kTagPlay:
        // The title names what choosing the item does next: Stop while the clock runs, Play
        // otherwise.
        item->setText(playing ? L("Stop                         space") : L("Play                         space"));
        return answer(doc && noExport);
    case kTagPlayFromStart:
        return answer(doc && !playing && noExport);
    case kTagNextKeyFrame: case kTagPreviousKeyFrame:
        return answer(sprite && noExport);
    case kTagInsertFrames: case kTagDeleteFrames:
        return answer(doc && noExport && !playing);
    case kTagAllowInteractivity:
        // Without a document the mark is cleared, so it can't show the setting of one that has
        // been closed.
        item->setChecked(m_mDocObj && m_mDocObj->mAllowInteractivity());
        return answer(doc && noExport);
    case kTagUseRemoteControl:
        // Two separate questions: the mark shows whether the remote control is in use, the enabled
        // state whether one is installed. No document is needed.
        item->setChecked(mInputDevices->remoteControlActive());
        return answer(noExport && mInputDevices->remoteControlInstalled());
    case kTagInspectorWindow: case kTagTimelineWindow: case kTagCurveEditorWindow: case kTagTexturesOptionsWindow:
    case kTagStageWindowOnly: case kTagNewStageView: case kTagStageWindow:
        return answer(doc && noExport);
    case kTagFullScreen:
        // Leaving full screen is always possible, with a document or not.
        item->setText(working && working->mFullScreen() ? L("Normal Size") : L("Full Screen"));
        return answer((working && working->mFullScreen()) || (doc && noExport));
    case kTagGroupWindows:
        item->setText(gOneWindowLayout ? QStringLiteral("Ungroup Windows") : QStringLiteral("Group Windows"));
        return answer(doc && noExport);
    case kTagResetView:
        // Holding option changes the wording only in the four views layout. With a single view the
        // item keeps its usual title, whatever keys are held.
        item->setText(option && gFourViewsLayout ? L("Reset 4 Views") : L("Reset Current View"));
        return answer(doc && noExport);
    case kTagPolygonMode:
        // The title offers the other mode: a view drawn as lines reads "Polygon Fill". With no
        // working view it falls back to "Polygon WireFrame".
        item->setText(working && working->mPolygonMode() == kGLLine ? L("Polygon Fill") : L("Polygon WireFrame"));
        return answer(doc && noExport);
    case kTagFourViews:
        item->setText(gFourViewsLayout ? L("1 View") : L("4 Views"));
        return answer(doc && noExport);
    case kTagCameraIcon:
        item->setText(m_mDocObj && m_mDocObj->mShowCameraIcon() ? L("Hide Camera Icon") : L("Show Camera Icon"));
        return answer(doc && noExport);
    case kTagSupportPage:
        return answer(mSupportPage.available());
    case kTagOpenGLParameters: // the report reads the renderer: not while an export draws
        return answer(noExport);
    case kTagGrid:
        // The command key comes first, so "Edit Grid..." appears whether the grid is shown or
        // hidden. Without the key the title says what the toggle will do to the working view.
        item->setText(command ? L("Edit Grid...")
                              : (working && working->mGridOn() ? L("Hide Grid") : L("Show Grid")));
        return answer(doc && noExport);
    default:
        break;
    }
    // The range tests from here rely on the order of the tags: one inserted between the two ends
    // takes on this rule without being named.
    if ((tag >= kTagNew2DText && tag <= kTagImportAudio))
        return answer(doc && noExport);
    if (tag >= kTagCameraFirst && tag <= kTagCameraLast) {
        // A camera's tag less the first one gives its index. For a view using camera 2, the item
        // with tag kTagCameraFirst + 2, "Left", is the one checked.
        item->setChecked(working && working->mCurrCamIdx() == tag - kTagCameraFirst);
        return answer(doc && noExport);
    }
    // The keyframe groups, the nine position, rotation and size channels, Fade and Volume. They
    // act on the selected sprite and so need one, as well as no export under way.
    if ((tag >= kTagKeyAllParameters && tag <= kTagKeySize) || (tag >= kTagKeyXPosition && tag <= kTagKeyZSize)
        || tag == kTagKeyFade || tag == kTagKeyVolume)
        return answer(sprite && noExport);
    // The items of the timeline's own menus.
    if (m_oSpritesObj)
        return answer(validateTimelineItem(*m_oSpritesObj, item, tag));
    return answer(true);
}

// ---------------------------------------------------------------------------
// Player

bool GVMain::RemoveMenuItemFromProjector(QAction* item)
{
    // Returns true for a command the player does without. Both the pruning and validateMenuItem
    // use it, so a tag added to a range here disappears from the menus and is also refused when
    // validated.
    const int tag = platform::tag(item);
    if (tag == kTagAbout) {
        // The title changes as a side effect of asking, and the item is kept. The call may be
        // repeated without harm, as it writes the same text each time.
        item->setText(platform::localized("About Animora Player"));
        return false;
    }
    if (tag == kTagQuit) {
        item->setText(platform::localized("Quit Animora Player"));
        return false;
    }
    if (tag == kTagPreferences)
        return true;
    // The tests below are ranges of tags from kTagNew upwards. Whatever lies below that, apart
    // from Preferences above, is kept.
    if (tag < kTagNew)
        return false;
    // The range includes both ends. Open isn't named in this method, as the player still needs it.
    if (tag == kTagNew || (tag >= kTagClose && tag <= kTagPurgeMediaFolder))
        return true;
    // The player keeps no recent documents.
    if (tag >= kTagOpenRecent && tag <= kTagClearRecent)
        return true;
    if (tag >= kTagCut && tag <= kTagDelete)
        return true;
    if (tag >= kTagNextKeyFrame && tag <= kTagDeleteFrames)
        return true;
    return false;
}

void GVMain::PruneMenusForPlayer()
{
    QMenuBar* bar = mainMenu();
    if (!bar)
        return;
    // A copy of the list, so taking actions off the bar doesn't shift the indexes used here. Must
    // run after createMenus, which builds what is pruned.
    const QList<QAction*> top = bar->actions();
    for (int i = int(top.size()) - 1; i >= 0; --i) {
        QAction* item = top.at(i);
        const int tag = platform::tag(item);
        if (tag == kMenuEdit || tag == kMenuObjects || tag == kMenuSprite || tag == kMenuAnimation || tag == kMenuWindow) {
            bar->removeAction(item);
            // The menu is deleted from the event loop and not on the spot. Its items, and the
            // shortcuts they hold, go with it.
            if (QMenu* menu = item->menu())
                menu->deleteLater();
            continue;
        }
        QMenu* menu = item->menu();
        if (!menu)
            continue;
        // Of the File menu the player keeps Open: it neither imports into
        // its shows nor makes players.
        const bool fileMenu = tag == kMenuFile;
        const QList<QAction*> items = menu->actions();
        for (int j = int(items.size()) - 1; j >= 0; --j) {
            QAction* sub = items.at(j);
            const int subTag = platform::tag(sub);
            // Separators go in the Application and File menus and stay in the others. From About,
            // separator, Preferences, separator, Quit the player keeps About and Quit, with no
            // stray lines between them.
            const bool remove = sub->isSeparator()
                                    ? tag == kMenuApplication || fileMenu
                                    : RemoveMenuItemFromProjector(sub)
                                          || (fileMenu && (subTag == kTagImportSpriteFile || subTag == kTagMakePlayer));
            if (remove) {
                // Removing only detaches the action from the menu. The action itself still exists
                // until the deleteLater below takes effect.
                menu->removeAction(sub);
                sub->deleteLater();
            }
        }
    }

    // The player's View menu, before the last menu.
    auto* viewMenu = new QMenu(platform::localized("View"), bar);
    platform::setTag(viewMenu->menuAction(), kTagPlayerViewMenu);
    connect(viewMenu, &QMenu::aboutToShow, this, [this, viewMenu] { validateMenu(viewMenu); });
    const struct {
        const char* title;
        int tag;
        const char* key;
    } sizes[] = {
        // Ctrl+1...9 stay the Stage menu's cameras: a key shared by two
        // items fires neither.
        {"Half Size", kTagHalfSize, "Ctrl+Alt+0"},
        {"True Size", kTagTrueSize, "Ctrl+Alt+1"},
        {"Double Size", kTagDoubleSize, "Ctrl+Alt+2"},
        {"Fit To Screen", kTagFitToScreen, "Ctrl+Alt+3"},
    };
    for (const auto& s : sizes) {
        QAction* item = nullptr;
        item = addMenuItem(viewMenu, platform::localized(s.title), s.tag, QString::fromLatin1(s.key),
                           [this, s] {
                               // As with the stage cameras, the chosen size travels as the tag of
                               // a sender that lives only for the call.
                               QObject sender;
                               platform::setTag(&sender, s.tag);
                               SetViewSizeForPlayer(&sender);
                           });
        Q_UNUSED(item);
    }
    // Uses the same Ctrl+F as Full Screen in the Window menu, which is free because that menu was
    // removed in the loop above. Two live items with one key would leave it ambiguous.
    addMenuItem(viewMenu, platform::localized("Full Screen"), kTagPlayerFullScreen, QStringLiteral("Ctrl+F"),
                [this] { FullScreenOrNormalSize(); });
    const QList<QAction*> now = bar->actions();
    // An empty list has no last element to insert before, so the menu is appended in that case.
    // Normally it lands just before Help.
    if (now.isEmpty())
        bar->addMenu(viewMenu);
    else
        bar->insertMenu(now.last(), viewMenu);
}

// ---------------------------------------------------------------------------
// Commands served here

platform::UndoManager* GVMain::windowWillReturnUndoManager(QWidget*) const
{
    // The player offers no undo, and null tells the caller so. Elsewhere this is the manager that
    // the Undo and Redo commands work on.
    return platform::isPlayer() ? nullptr : ANUndo::sharedUndoManager();
}

void GVMain::undo(QObject*)
{
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
        manager->undo();
    // The step just undone changes what both items should say and whether they are enabled, so
    // they are updated at once and not at the next opening of the menu.
    retitleUndoItems();
}

void GVMain::redo(QObject*)
{
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
        manager->redo();
    // Redoing moves the manager's position just as undoing does, so the same update is needed.
    retitleUndoItems();
}

void GVMain::OpenPreferencesWindow(QObject* sender)
{
    if (platform::isPlayer() || !m_oPrefObj)
        return;
    // The window is made on first use and kept in mOwned, so later calls open the same one again.
    if (!mOwned->preferencesWindow)
        mOwned->preferencesWindow = std::make_unique<GVPreferencesWindow>(m_oPrefObj, m_oStageWindow);
    mOwned->preferencesWindow->OpenPreferencesWindow(sender);
}

void GVMain::OpenAboutWindow(QObject*)
{
    ANAbout::OpenAboutWindow(m_oStageWindow);
}

void GVMain::OpenInspectorWindow(QObject* sender)
{
    if (!m_mInspectorObj)
        return;
    // Grouped: the command opens or collapses the inspector's pane.
    if (gOneWindowLayout) {
        // In the grouped layout the pane stands in for the inspector's window, so the method
        // returns before the window would be opened. A null sender leaves the pane as it is.
        if (sender)
            ToggleInspectorSplitView();
        return;
    }
    m_mInspectorObj->OpenInspectorWindow(sender);
}

void GVMain::OpenBezierWindow(QObject* sender)
{
    if (m_mBeziersObj)
        m_mBeziersObj->OpenBezierWindow(sender);
}

void GVMain::OpenTexturesOptionsWindow(QObject* sender)
{
    if (m_mTexturesOptionsObj)
        m_mTexturesOptionsObj->OpenTexturesOptionsWindow(sender);
}

// ---------------------------------------------------------------------------
// Toolbar

// ---------------------------------------------------------------------------
// The toolbar's delegate

QStringList GVMain::toolbarDefaultItemIdentifiers(QToolBar* toolbar) const
{
    // Answers for the stage window's toolbar alone; another toolbar gets an empty list. The null
    // test comes first because toolbarCons() may itself be null, and two null pointers would
    // compare as equal.
    return toolbar && toolbar == toolbarCons() ? mToolbar->toolbarDefaultItemIdentifiers() : QStringList();
}

QStringList GVMain::toolbarAllowedItemIdentifiers(QToolBar* toolbar) const
{
    return toolbar && toolbar == toolbarCons() ? mToolbar->toolbarAllowedItemIdentifiers() : QStringList();
}

QAction* GVMain::toolbar(QToolBar* toolbar, const QString& itemForItemIdentifier, bool)
{
    // The same check as in the two lists above, with null as the refusal. The last argument isn't
    // used: the item is the same whatever its value.
    if (!toolbar || toolbar != toolbarCons())
        return nullptr;
    return mToolbar->itemForIdentifier(itemForItemIdentifier);
}
