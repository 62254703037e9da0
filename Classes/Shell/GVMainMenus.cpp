// The application controller's menus (built here, validated as they open
// and before a key equivalent fires), the player's pruning of them, and the
// stage window's toolbar with its customisation and autosave.
#include "Classes/Shell/GVMain.h"
#include "Platform/RemoteControlSource.h"

#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Shell/ANAbout.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/NotBuiltCommands.h"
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

QString GVMain::kSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");
QString GVMain::kSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
QString GVMain::kFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
QString GVMain::kCustomizeItemIdentifier = QStringLiteral("NSToolbarCustomizeToolbarItem");

namespace {
// The inspector's surfaces tab, where the edit commands may act on faces.
GVInspectorSurfaces* surfacesOf(const GVMain* main)
{
    GVInspector* inspector = main ? main->mInspectorObj() : nullptr;
    return inspector ? inspector->surfaces() : nullptr;
}

const QString kAnimationControls = QStringLiteral("Animation Controls");
const QString kToolbarItemsKey = QStringLiteral("TB Item Identifiers");
constexpr int kGLLine = 0x1B01;
// The x a toolbar source view had when it was made (the toolbar takes the
// views away from their source, so the order is kept apart).
const char* const kFrameXProperty = "animoraFrameX";
const char* const kMatrixTitleProperty = "animoraMatrixTitle";
const char* const kTransientProperty = "animoraToolbarTransient";
// Set on every menu item that does something when chosen.
const char* const kHasHandlerProperty = "animoraHasHandler";
// Set on the items of the timeline's menus: the timeline validates them.
const char* const kTimelineItemProperty = "animoraTimelineItem";
} // namespace

QMenuBar* GVMain::mainMenu() const
{
    return m_oStageWindow ? m_oStageWindow->menuBar() : nullptr;
}

QAction* GVMain::menuItemWithTag(int tag) const
{
    QMenuBar* bar = mainMenu();
    if (!bar)
        return nullptr;
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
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
    QAction* item = menu->addAction(title);
    platform::setTag(item, tag);
    if (!key.isEmpty())
        item->setShortcut(QKeySequence(key));
    item->setProperty(kHasHandlerProperty, bool(action));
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
    QMenuBar* bar = mainMenu();
    const bool player = platform::isPlayer();
    auto topMenu = [&](const QString& title, int tag) {
        QMenu* menu = bar->addMenu(title);
        platform::setTag(menu->menuAction(), tag);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
        return menu;
    };
    const auto L = [](const char* s) { return platform::localized(s); };
    // Commands whose owners do not exist yet are here with their tags and
    // no handler; the table of NotBuiltCommands keeps them disabled.
    const std::function<void()> none;

    QMenu* app = topMenu(player ? L("Animora Player") : L("Animora"), kMenuApplication);
    addMenuItem(app, L("About Animora"), kTagAbout, QString(), [this] { OpenAboutWindow(); });
    app->addSeparator();
    addMenuItem(app, L("Preferences..."), kTagPreferences, QStringLiteral("Ctrl+,"), [this] { OpenPreferencesWindow(); });
    app->addSeparator();
    QAction* quit = addMenuItem(app, L("Quit Animora"), kTagQuit, QStringLiteral("Ctrl+Q"), [this] { AskQuit(); });
    quit->setMenuRole(QAction::QuitRole);

    QMenu* file = topMenu(L("File"), kMenuFile);
    addMenuItem(file, L("New"), kTagNew, QStringLiteral("Ctrl+N"), [this] { FileNew(); });
    addMenuItem(file, L("Open..."), kTagOpen, QStringLiteral("Ctrl+O"), [this] { FileOpen(); });
    if (!player) {
        mOpenRecentMenu = file->addMenu(L("Open Recent"));
        mOpenRecentMenu->setObjectName(QStringLiteral("openRecentMenu"));
        platform::setTag(mOpenRecentMenu->menuAction(), kTagOpenRecent);
        connect(mOpenRecentMenu, &QMenu::aboutToShow, this, [this] {
            UpdateRecentDocumentsMenu();
            validateMenu(mOpenRecentMenu);
        });
        UpdateRecentDocumentsMenu();
    }
    // The same import as the Objects menu's.
    addMenuItem(file, L("Import Sprite File..."), kTagImportSpriteFile, QString(), [this] { NewObjectOfTag(kTagImportSprite); });
    addMenuItem(file, L("Make Player..."), kTagMakePlayer, QString(), [this] { MakePlayer(); });
    file->addSeparator();
    addMenuItem(file, L("Close"), kTagClose, QStringLiteral("Ctrl+W"), [this] { FileClose(); });
    addMenuItem(file, L("Save"), kTagSave, QStringLiteral("Ctrl+S"), [this] { SaveFile(); });
    addMenuItem(file, L("Save As..."), kTagSaveAs, QStringLiteral("Ctrl+Shift+S"), [this] { SaveFileAs(); });
    addMenuItem(file, L("Save for Web..."), 2008, QString(), [this] { SaveWebpluginFile(); });
    file->addSeparator();
    addMenuItem(file, L("Export Movie..."), 2009, QStringLiteral("Ctrl+E"), [this] { ExportMovie(); });
    addMenuItem(file, L("Export Sprite..."), 2011, QString(), [this] { SaveSprite(); });
    addMenuItem(file, L("Export Pictures..."), 2012, QString(), [this] { ExportPicture(); });
    file->addSeparator();
    addMenuItem(file, L("Document Metadata..."), 2013, QString(), [this] { OpenMetadataWindow(); });
    addMenuItem(file, L("Open Media Folder"), 2010, QString(), none);
    addMenuItem(file, L("Purge Media Folder..."), 2014, QString(), [this] { PurgeMediaFolder(); });

    QMenu* edit = topMenu(L("Edit"), kMenuEdit);
    addMenuItem(edit, L("Undo"), kTagUndo, QStringLiteral("Ctrl+Z"), [this] { undo(); });
    addMenuItem(edit, L("Redo"), kTagRedo, QStringLiteral("Ctrl+Shift+Z"), [this] { redo(); });
    edit->addSeparator();
    // The sprites' edit commands, or the inspector's surfaces commands while
    // surface rows of a mesh are selected (or surfaces are on the
    // clipboard for Paste).
    addMenuItem(edit, L("Cut"), kTagCut, QStringLiteral("Ctrl+X"), [this] {
        if (!gSpritesSelectedSprite)
            return;
        if (GVInspectorSurfaces* surfaces = surfacesOf(this); surfaces && surfaces->CanCutOrDeleteSurfaces()) {
            surfaces->CutSurfaces();
            return;
        }
        if (m_oSpritesObj && !m_oSpritesObj->CopySprite().isEmpty())
            m_oSpritesObj->DeleteSelectedItems();
    });
    addMenuItem(edit, L("Copy"), kTagCopy, QStringLiteral("Ctrl+C"), [this] {
        if (!gSpritesSelectedSprite)
            return;
        if (GVInspectorSurfaces* surfaces = surfacesOf(this); surfaces && surfaces->CanCopySurfaces()) {
            surfaces->CopySurfaces();
            return;
        }
        if (m_oSpritesObj)
            m_oSpritesObj->CopySprite();
    });
    addMenuItem(edit, L("Paste"), kTagPaste, QStringLiteral("Ctrl+V"), [this] {
        if (GVInspectorSurfaces* surfaces = surfacesOf(this); surfaces && surfaces->CanPasteSurfaces()) {
            surfaces->PasteSurfaces();
            return;
        }
        const QMimeData* data = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
        if (m_oSpritesObj && data && data->hasFormat(ANPasteboardTypes::GVSpritePboardType))
            m_oSpritesObj->PasteSprite(data->data(ANPasteboardTypes::GVSpritePboardType));
    });
    QAction* deleteItem = addMenuItem(edit, L("Delete"), kTagDelete, QString(), [this] {
        if (!gSpritesSelectedSprite)
            return;
        if (GVInspectorSurfaces* surfaces = surfacesOf(this); surfaces && surfaces->CanCutOrDeleteSurfaces()) {
            surfaces->DeleteSurfaces();
            return;
        }
        if (m_oSpritesObj)
            m_oSpritesObj->DeleteSelectedItems();
    });
    // The Delete key (the platform's Delete binding without its Ctrl+D,
    // which is Duplicate here); a focused text field still takes it first.
    deleteItem->setShortcut(QKeySequence(Qt::Key_Delete));
    addMenuItem(edit, L("Select All"), kTagSelectAll, QStringLiteral("Ctrl+A"),
                [this] { if (m_oStageWindow) m_oStageWindow->selectAll(); });

    QMenu* objects = topMenu(L("Objects"), kMenuObjects);
    const std::pair<int, const char*> objectItems[] = {
        {kTagNew2DText, "2D Text"}, {kTagNewLettering, "Lettering"}, {kTagNew2DCounter, "2D Counter"},
        {kTagNew3DText, "3D Text..."}, {0, nullptr},
        {kTagNewRectangle, "Rectangle"}, {kTagNewDisk, "Disk"}, {kTagNewCube, "Cube"},
        {kTagNewSphere, "Sphere"}, {kTagNewCylinder, "Cylinder"}, {kTagNewTube, "Tube"},
        {kTagNewCone, "Cone"}, {kTagNewPie, "Pie"}, {kTagNewTorus, "Torus"}, {kTagNewStar, "Star"},
        {0, nullptr},
        {kTagNewPath, "Path"}, {kTagNewCamera, "Camera"}, {kTagNewLight, "Light"}, {kTagNewGroup, "Group"},
        {0, nullptr},
        {kTagNewActionGoToFrame, "Action: Go To Frame"}, {kTagNewActionPlay, "Action: Play"},
        {kTagNewActionStop, "Action: Stop"}, {kTagNewActionOpenDocument, "Action: Open Document"},
        {kTagNewActionOpenLink, "Action: Open Link"}, {0, nullptr},
        {kTagImportSprite, "Import Sprite File..."}, {kTagImportSVGExtrude, "Import SVG Extrude..."},
        {kTagImportSVGRevolve, "Import SVG Revolve..."}, {kTagImportOBJ, "Import OBJ File..."},
        {kTagImport3DS, "Import 3DS File..."}, {kTagImportAudio, "Import Audio File..."},
    };
    for (const auto& [tag, title] : objectItems) {
        if (!title)
            objects->addSeparator();
        else
            addMenuItem(objects, L(title), tag, QString(), [this, tag = tag] { NewObjectOfTag(tag); });
    }

    QMenu* animation = topMenu(L("Animation"), kMenuAnimation);
    addMenuItem(animation, L("Play                         space"), kTagPlay, QString(),
                [this] { PlayStop(kTagPlay); });
    addMenuItem(animation, L("Play from Start"), kTagPlayFromStart, QString(),
                [this] { PlayStop(kTagPlayFromStart); });
    // The timeline's transport (validated by the timeline).
    QAction* loop = addMenuItem(animation, L("Play in Loop"), kTagPlayInLoop, QString(),
                                [this] { if (m_oSpritesObj) m_oSpritesObj->ChoosePlayInLoop(); });
    loop->setCheckable(true);
    addMenuItem(animation, L("Go to Beginning"), kTagGoToBeginning, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheBeginning(); });
    addMenuItem(animation, L("Go to End"), kTagGoToEnd, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheEnd(); });
    addMenuItem(animation, L("Go to Frame..."), kTagGoToFrame, QString(),
                [this] { if (m_oSpritesObj) m_oSpritesObj->ChooseGoToFrame(); });
    animation->addSeparator();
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
    QAction* interactivity = addMenuItem(animation, L("Allow Interactivity"), kTagAllowInteractivity, QString(), [this] {
        if (m_mDocObj)
            m_mDocObj->setMAllowInteractivity(!m_mDocObj->mAllowInteractivity());
    });
    interactivity->setCheckable(true);
    addMenuItem(animation, L("Use Remote Control"), kTagUseRemoteControl, QString(), [this] { ChooseUseRemoteControl(); })->setCheckable(true);
    // Keys at the play head of the current sprite, for groups of channels
    // (7100-7105) and single channels (10000 + the channel), each with its
    // present value. The player edits no keys.
    if (!player)
        createSetKeyFrameMenu(animation);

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
    addMenuItem(window, L("Full Screen"), kTagFullScreen, QStringLiteral("Ctrl+F"), [this] { FullScreenOrNormalSize(); });
    addMenuItem(window, QStringLiteral("Group Windows"), kTagGroupWindows, QString(), [this] { ChooseOneWindow(); });

    QMenu* view = topMenu(L("Stage"), kMenuView);
    const char* cameras[] = {"Front", "Back", "Left", "Right", "Top", "Bottom", "Work", "Default", "Sprites"};
    for (int i = 0; i < 9; ++i) {
        QAction* item = addMenuItem(view, L(cameras[i]), 9001 + i, QStringLiteral("Ctrl+%1").arg(i + 1), [this, i] {
            if (GVGLView* w = workingView())
                w->CameraSetView(i);
        });
        item->setCheckable(true);
    }
    view->addSeparator();
    addMenuItem(view, L("Reset Current View"), kTagResetView, QString(), [this] { ResetCamera(); });
    addMenuItem(view, L("Polygon WireFrame"), kTagPolygonMode, QString(), [this] {
        if (GVGLView* w = workingView())
            w->SetPolygonMode(w->mPolygonMode() == kGLLine ? 0x1B02 : kGLLine);
    });
    addMenuItem(view, L("4 Views"), kTagFourViews, QString(), [this] { Choose4Views(); });
    addMenuItem(view, L("Show Camera Icon"), kTagCameraIcon, QString(), [this] {
        if (m_mDocObj)
            m_mDocObj->setMShowCameraIcon(!m_mDocObj->mShowCameraIcon());
    });
    addMenuItem(view, L("Show Grid"), kTagGrid, QString(), [this] {
        if (GVGLView* w = workingView())
            w->ToggleGrid();
    });

    QMenu* help = topMenu(L("Help"), kMenuHelp);
    addMenuItem(help, L("Animora Support Page"), kTagSupportPage, QString(), [this] { GoToAnimoraSupportPage(); });
}

void GVMain::createSetKeyFrameMenu(QMenu* animation)
{
    const auto L = [](const char* s) { return platform::localized(s); };
    QMenu* keys = animation->addMenu(L("Set Keyframe"));
    connect(keys, &QMenu::aboutToShow, this, [this, keys] { validateMenu(keys); });
    const std::pair<int, const char*> keyItems[] = {
        {7100, "Keyframe on All Parameters"}, {7101, "Position, Rotation and Size"}, {7102, "Camera or Light"},
        {7103, "Position"}, {7104, "Rotation"}, {7105, "Size"}, {0, nullptr},
        {10000, "X Position"}, {10001, "Y Position"}, {10002, "Z Position"},
        {10003, "X Rotation"}, {10004, "Y Rotation"}, {10005, "Z Rotation"},
        {10006, "X Size"}, {10007, "Y Size"}, {10008, "Z Size"},
        {10015, "Fade"}, {10016, "Volume"},
    };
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
    auto* sprite = new QMenu(L("Sprite"), bar);
    platform::setTag(sprite->menuAction(), kMenuSprite);
    bar->insertMenu(before, sprite);
    connect(sprite, &QMenu::aboutToShow, this, [this, sprite] { validateMenu(sprite); });
    // Items the timeline validates (its own tags may repeat GVMain's).
    const auto timelineItem = [](QAction* item) {
        item->setProperty(kTimelineItemProperty, true);
        return item;
    };
    const auto run = [this](void (GVSprites::*command)(QObject*)) {
        return [this, command] {
            if (m_oSpritesObj)
                (m_oSpritesObj->*command)(nullptr);
        };
    };
    timelineItem(addMenuItem(sprite, L("Edit Sprite"), kTagEditSprite, QString(), run(&GVSprites::EditBehaviour)));
    sprite->addSeparator();
    timelineItem(addMenuItem(sprite, L("Duplicate"), 5002, QStringLiteral("Ctrl+D"), run(&GVSprites::DuplicateSprite)));
    timelineItem(addMenuItem(sprite, L("Duplicate Multiple..."), 5003, QString(),
                             run(&GVSprites::DuplicateSpriteMultiple)));
    timelineItem(addMenuItem(sprite, L("Group"), 5006, QStringLiteral("Ctrl+G"), run(&GVSprites::ChooseGroupSprites)));
    timelineItem(addMenuItem(sprite, L("Lock"), 5004, QStringLiteral("Ctrl+L"),
                             run(&GVSprites::ChooseToggleSpriteLock)));
    timelineItem(addMenuItem(sprite, L("Select All Brothers"), 3008, QString(),
                             run(&GVSprites::ChooseSelectAllBrothers)));
    timelineItem(addMenuItem(sprite, L("Show Selected Sprite Only"), kTagShowSelectedSpriteOnly, QString(),
                             run(&GVSprites::ChooseShowSelectedSpriteOnly)))
        ->setCheckable(true);
    timelineItem(addMenuItem(sprite, L("Surfaces to New Sprite"), kTagSurfacesToNewSprite, QString(),
                             run(&GVSprites::ChooseSurfaceToSprite)));
    sprite->addSeparator();
    // 5008 mirrors the keys within their own span, 5009 within the sprite.
    for (const auto& [tag, title] : {std::pair<int, const char*>{5008, "Invert Animation"},
                                     std::pair<int, const char*>{5009, "Invert Animation in Sprite"}}) {
        QAction* item = addMenuItem(sprite, L(title), tag, QString(), {});
        timelineItem(item)->setProperty(kHasHandlerProperty, true);
        connect(item, &QAction::triggered, this, [this, item, tag = tag] {
            if (m_oSpritesObj && m_oSpritesObj->ValidateMenuTag(tag))
                m_oSpritesObj->ChooseInvertAnimation(tag, item->text());
        });
    }
    QMenu* flip = sprite->addMenu(L("Flip"));
    platform::setTag(flip->menuAction(), 5010);
    timelineItem(flip->menuAction());
    sprite->addSeparator();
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
        {7100, "All Parameters"}, {7101, "Position, Rotation and Size"}, {7102, "All Positions and Rotations"},
        {7103, "Position"}, {7104, "Rotation"}, {7105, "Size"}, {7106, "Center"}, {7107, "Anchor"},
        {7108, "Camera Eye"}, {7109, "Camera Target"}, {7110, "Light Source"}, {7111, "Light Target"},
    };
    for (const auto& [menuTag, menuTitle] : keyMenus) {
        QMenu* keys = sprite->addMenu(L(menuTitle));
        platform::setTag(keys->menuAction(), menuTag);
        timelineItem(keys->menuAction());
        for (const auto& [tag, title] : groups) {
            QAction* item = keys->addAction(L(title));
            platform::setTag(item, tag);
            timelineItem(item)->setProperty(kHasHandlerProperty, true);
        }
        keys->addSeparator();
        QAction* channels = keys->addAction(L("Parameter"));
        platform::setTag(channels, 7099);
        timelineItem(channels)->setProperty(kHasHandlerProperty, true);
        channels->setMenu(new QMenu(keys));
        if (m_oSpritesObj)
            m_oSpritesObj->SetTargetAndActionToKeyFrameMenuItem(keys->menuAction());
    }
}

// ---------------------------------------------------------------------------
// Validation

void GVMain::validateMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu()) {
            // A submenu the timeline may rebuild or switch off as a whole.
            if (item->property(kTimelineItemProperty).toBool())
                validateMenuItem(item);
            validateMenu(item->menu());
        } else {
            validateMenuItem(item);
        }
    }
}

void GVMain::retitleUndoItems()
{
    if (QAction* item = menuItemWithTag(kTagUndo))
        validateMenuItem(item);
    if (QAction* item = menuItemWithTag(kTagRedo))
        validateMenuItem(item);
}

bool GVMain::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const int tag = platform::tag(item);
    const bool player = platform::isPlayer();
    const bool doc = m_isDocumentOpen;
    const bool sprite = gSpritesSelectedSprite != nullptr;
    const bool noExport = !ExportRunning();
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    const bool playing = clock && clock->mAnimationOn();
    const unsigned flags = currentModifierFlags();
    const bool option = flags & platform::input::AlternateKeyMask;
    const bool command = flags & platform::input::CommandKeyMask;
    GVGLView* working = workingView();
    const auto L = [](const char* s) { return platform::localized(s); };

    // Commands that are not built yet stay off whatever the rules below say
    // (the player's own View menu shares tags with keyframe commands).
    const bool playerView = player && tag >= kTagHalfSize && tag <= kTagPlayerFullScreen;
    const bool notBuilt = !playerView && notbuilt::isNotBuilt(tag);
    auto answer = [item, notBuilt](bool enabled) {
        enabled = enabled && !notBuilt;
        item->setEnabled(enabled);
        return enabled;
    };

    if (player) {
        if (tag == kTagPlayerFullScreen && working && working->mFullScreen())
            return answer(true);
        if (tag >= kTagHalfSize && tag <= kTagPlayerFullScreen)
            return answer(doc);
        if (RemoveMenuItemFromProjector(item))
            return answer(false);
    }

    // The timeline's menus: the timeline decides (and rebuilds its
    // submenus on the way).
    if (item->property(kTimelineItemProperty).toBool() && m_oSpritesObj) {
        QString title;
        bool checked = item->isChecked();
        bool enabled = noExport && m_oSpritesObj->ValidateMenuTag(tag, &title, &checked);
        if (tag == 5010)
            enabled = m_oSpritesObj->RebuildFlipSubMenu(item) && enabled;
        else if (tag == 7099)
            enabled = m_oSpritesObj->CreateKeyFrameParameterSubMenu(item) && enabled;
        if (!title.isEmpty())
            item->setText(title);
        if (item->isCheckable())
            item->setChecked(checked);
        return answer(enabled);
    }
    if (tag == kTagPreferences && m_oPrefObj)
        return answer(m_oPrefObj->ValidateMenuItemTag(tag));
    bool handled = false;
    const bool windowRule = GVStageWindow::validateMenuItemTag(tag, &handled);
    if (handled)
        return answer(windowRule);

    switch (tag) {
    case kTagAbout:
    case 2001: case 2002: case 2004:
    case kTagRecentDocument:
        return answer(noExport);
    case 2003:
        // The import lands in the open document.
        return answer(noExport && doc);
    case kTagClearRecent:
        return answer(noExport && !RecentDocuments().isEmpty());
    case 2005: case 2006: case 2010: case 2014:
    case 2009: case 2012: case 2013:
        return answer(doc && noExport);
    case 2007: case 2008:
        return answer(doc && !playing && noExport);
    case 2011:
        return answer(sprite && noExport);
    case kTagUndo:
    case kTagRedo: {
        platform::UndoManager* manager = ANUndo::sharedUndoManager();
        const bool isUndo = tag == kTagUndo;
        item->setText(manager ? (isUndo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle())
                              : (isUndo ? L("Undo") : L("Redo")));
        return answer(noExport && manager && (isUndo ? manager->canUndo() : manager->canRedo()));
    }
    case kTagCut:
    case kTagCopy:
    case kTagDelete: {
        GVInspectorSurfaces* surfaces = surfacesOf(this);
        const int rows = surfaces ? surfaces->mTotSurfacesSelected() : 0;
        const bool surfaceTitle = surfaces && sprite
            && (tag == kTagCopy ? surfaces->CanCopySurfaces() : surfaces->CanCutOrDeleteSurfaces());
        if (surfaceTitle) {
            const char* titles[3][2] = {{"Cut Surface", "Cut Surfaces"}, {"Copy Surface", "Copy Surfaces"},
                                        {"Delete Surface", "Delete Surfaces"}};
            const int which = tag == kTagCut ? 0 : tag == kTagCopy ? 1 : 2;
            item->setText(L(titles[which][rows == 1 ? 0 : 1]));
            return answer(noExport);
        }
        item->setText(tag == kTagCut ? L("Cut") : tag == kTagCopy ? L("Copy") : L("Delete"));
        return answer(sprite && noExport);
    }
    case kTagPaste: {
        if (GVInspectorSurfaces* surfaces = surfacesOf(this); surfaces && surfaces->CanPasteSurfaces()) {
            item->setText(L("Paste Surfaces"));
            return answer(noExport);
        }
        item->setText(L("Paste"));
        const QMimeData* data = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
        return answer(data && data->hasFormat(ANPasteboardTypes::GVSpritePboardType) && noExport);
    }
    case 4009: case 4010: case kTagNew3DTextMorphing:
        return answer(true);
    case kTagPlay:
        item->setText(playing ? L("Stop                         space") : L("Play                         space"));
        return answer(doc && noExport);
    case kTagPlayFromStart:
        return answer(doc && !playing && noExport);
    case kTagNextKeyFrame: case kTagPreviousKeyFrame:
        return answer(sprite && noExport);
    case kTagInsertFrames: case kTagDeleteFrames:
        return answer(doc && noExport && !playing);
    case kTagAllowInteractivity:
        item->setChecked(m_mDocObj && m_mDocObj->mAllowInteractivity());
        return answer(doc && noExport);
    case kTagUseRemoteControl:
        item->setChecked(mRemoteControl && mRemoteControl->isActive());
        return answer(noExport && mRemoteControl && mRemoteControl->isInstalled());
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
        item->setText(option && gFourViewsLayout ? L("Reset 4 Views") : L("Reset Current View"));
        return answer(doc && noExport);
    case kTagPolygonMode:
        item->setText(working && working->mPolygonMode() == kGLLine ? L("Polygon Fill") : L("Polygon WireFrame"));
        return answer(doc && noExport);
    case kTagFourViews:
        item->setText(gFourViewsLayout ? L("1 View") : L("4 Views"));
        return answer(doc && noExport);
    case kTagCameraIcon:
        item->setText(m_mDocObj && m_mDocObj->mShowCameraIcon() ? L("Hide Camera Icon") : L("Show Camera Icon"));
        return answer(doc && noExport);
    case kTagSupportPage:
        return answer(!mSupportPageAddress.isEmpty());
    case kTagGrid:
        item->setText(command ? L("Edit Grid...")
                              : (working && working->mGridOn() ? L("Hide Grid") : L("Show Grid")));
        return answer(doc && noExport);
    default:
        break;
    }
    if ((tag >= kTagNew2DText && tag <= kTagImportAudio))
        return answer(doc && noExport);
    if (tag >= 9001 && tag <= 9009) {
        item->setChecked(working && working->mCurrCamIdx() == tag - 9001);
        return answer(doc && noExport);
    }
    if ((tag >= 7100 && tag <= 7105) || (tag >= 10000 && tag <= 10008) || tag == 10015 || tag == 10016)
        return answer(sprite && noExport);
    // The items of the timeline's own menus.
    if (m_oSpritesObj) {
        QString title;
        bool checked = item->isChecked();
        const bool enabled = m_oSpritesObj->ValidateMenuTag(tag, &title, &checked);
        if (!title.isEmpty())
            item->setText(title);
        if (item->isCheckable())
            item->setChecked(checked);
        return answer(enabled);
    }
    return answer(true);
}

// ---------------------------------------------------------------------------
// Player

bool GVMain::RemoveMenuItemFromProjector(QAction* item)
{
    const int tag = platform::tag(item);
    if (tag == kTagAbout) {
        item->setText(platform::localized("About Animora Player"));
        return false;
    }
    if (tag == kTagQuit) {
        item->setText(platform::localized("Quit Animora Player"));
        return false;
    }
    if (tag == kTagPreferences)
        return true;
    if (tag < 2001)
        return false;
    if (tag == 2001 || (tag >= 2005 && tag <= 2014))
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
    const QList<QAction*> top = bar->actions();
    for (int i = int(top.size()) - 1; i >= 0; --i) {
        QAction* item = top.at(i);
        const int tag = platform::tag(item);
        if (tag == 2 || tag == 3 || tag == 4 || tag == 5 || tag == 7 || tag == 8) {
            bar->removeAction(item);
            if (QMenu* menu = item->menu())
                menu->deleteLater();
            continue;
        }
        QMenu* menu = item->menu();
        if (!menu)
            continue;
        const QList<QAction*> items = menu->actions();
        for (int j = int(items.size()) - 1; j >= 0; --j) {
            QAction* sub = items.at(j);
            if ((tag == kMenuApplication && sub->isSeparator()) || (!sub->isSeparator() && RemoveMenuItemFromProjector(sub))) {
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
                               QObject sender;
                               platform::setTag(&sender, s.tag);
                               SetViewSizeForPlayer(&sender);
                           });
        Q_UNUSED(item);
    }
    addMenuItem(viewMenu, platform::localized("Full Screen"), kTagPlayerFullScreen, QStringLiteral("Ctrl+F"),
                [this] { FullScreenOrNormalSize(); });
    const QList<QAction*> now = bar->actions();
    if (now.isEmpty())
        bar->addMenu(viewMenu);
    else
        bar->insertMenu(now.last(), viewMenu);
}

// ---------------------------------------------------------------------------
// Commands served here

platform::UndoManager* GVMain::windowWillReturnUndoManager(QWidget*) const
{
    return platform::isPlayer() ? nullptr : ANUndo::sharedUndoManager();
}

void GVMain::undo(QObject*)
{
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
        manager->undo();
    retitleUndoItems();
}

void GVMain::redo(QObject*)
{
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
        manager->redo();
    retitleUndoItems();
}

void GVMain::OpenPreferencesWindow(QObject* sender)
{
    if (platform::isPlayer() || !m_oPrefObj)
        return;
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

int GVMain::CompareViewsByFrameX(QWidget* a, QWidget* b)
{
    const auto x = [](QWidget* w) {
        const QVariant stored = w->property(kFrameXProperty);
        return stored.isValid() ? stored.toInt() : w->geometry().x();
    };
    const int ax = x(a), bx = x(b);
    return ax < bx ? -1 : (ax > bx ? 1 : 0);
}

QString GVMain::toolbarItemTitle(QWidget* view) const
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

QStringList GVMain::toolbarDefaultItemIdentifiers() const
{
    QList<QWidget*> views;
    for (const auto& v : mToolbarSourceViews)
        if (v && !v->property("animoraHidden").toBool())
            views << v;
    std::stable_sort(views.begin(), views.end(), [](QWidget* a, QWidget* b) { return CompareViewsByFrameX(a, b) < 0; });
    QStringList ids;
    for (QWidget* v : views) {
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

QStringList GVMain::toolbarAllowedItemIdentifiers() const
{
    QList<QWidget*> views;
    for (const auto& v : mToolbarSourceViews)
        if (v && !v->property("animoraHidden").toBool())
            views << v;
    std::stable_sort(views.begin(), views.end(), [](QWidget* a, QWidget* b) { return CompareViewsByFrameX(a, b) < 0; });
    QStringList ids;
    for (QWidget* v : views) {
        if (v == m_toolBarAnimationControlsView)
            ids << kAnimationControls;
        else if (platform::tag(v) >= 1)
            if (const QString title = toolbarItemTitle(v); !title.isEmpty())
                ids << title;
    }
    ids << kSeparatorItemIdentifier << kSpaceItemIdentifier << kFlexibleSpaceItemIdentifier << kCustomizeItemIdentifier;
    return ids;
}

QStringList GVMain::toolbarDefaultItemIdentifiers(QToolBar* toolbar) const
{
    return toolbar && toolbar == m_toolbarCons ? toolbarDefaultItemIdentifiers() : QStringList();
}

QStringList GVMain::toolbarAllowedItemIdentifiers(QToolBar* toolbar) const
{
    return toolbar && toolbar == m_toolbarCons ? toolbarAllowedItemIdentifiers() : QStringList();
}

QAction* GVMain::toolbar(QToolBar* toolbar, const QString& itemForItemIdentifier, bool)
{
    if (!toolbar || toolbar != m_toolbarCons)
        return nullptr;
    QWidget* view = toolbarItemView(itemForItemIdentifier);
    if (!view)
        return nullptr;
    QWidgetAction* action = toolbarActionFor(view);
    action->setProperty("animoraIdentifier", itemForItemIdentifier);
    return action;
}

QWidget* GVMain::toolbarItemView(const QString& identifier) const
{
    for (const auto& v : mToolbarSourceViews) {
        if (!v || v->property("animoraHidden").toBool())
            continue;
        if (v != m_toolBarAnimationControlsView && platform::tag(v) < 0)
            continue;
        if (toolbarItemTitle(v) == identifier)
            return v;
    }
    return nullptr;
}

QWidgetAction* GVMain::toolbarActionFor(QWidget* view)
{
    if (QWidgetAction* action = mToolbarActions.value(view))
        return action;
    auto* action = new QWidgetAction(m_oStageWindow);
    const QString identifier = toolbarItemTitle(view);
    action->setText(identifier);
    action->setDefaultWidget(view);
    view->setToolTip(identifier == QStringLiteral("Selector") ? QString() : identifier);
    view->setFixedSize(view->sizeHint());
    mToolbarActions.insert(view, action);
    return action;
}

QStringList GVMain::toolbarItemIdentifiers() const
{
    QStringList ids;
    if (!m_toolbarCons)
        return ids;
    for (QAction* action : m_toolbarCons->actions())
        ids << action->property("animoraIdentifier").toString();
    return ids;
}

void GVMain::applyToolbarIdentifiers(const QStringList& identifiers)
{
    QToolBar* bar = m_toolbarCons;
    if (!bar)
        return;
    const QList<QAction*> old = bar->actions();
    bar->clear();
    for (QAction* action : old)
        if (action->property(kTransientProperty).toBool())
            action->deleteLater();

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
            bar->addAction(action);
            view->show();
            action->setProperty("animoraIdentifier", id);
            continue;
        } else {
            continue;
        }
        action->setProperty(kTransientProperty, true);
        action->setProperty("animoraIdentifier", id);
    }
}

QString GVMain::toolbarAutosavePath() const
{
    return QFileInfo(platform::paths::preferencesFile()).absolutePath() + QStringLiteral("/StageToolbar.plist");
}

void GVMain::SetToolbarItemIdentifiers(const QStringList& identifiers)
{
    applyToolbarIdentifiers(identifiers);
    // The configuration is kept as soon as it changes.
    platform::Dict d;
    d[kToolbarItemsKey] = toolbarItemIdentifiers();
    QString error;
    QDir().mkpath(QFileInfo(toolbarAutosavePath()).absolutePath());
    if (!platform::plist::writeFile(toolbarAutosavePath(), platform::Value(std::move(d)), &error))
        qWarning("StageToolbar: cannot save %s: %s", qPrintable(toolbarAutosavePath()), qPrintable(error));
}

void GVMain::createToolbarSourceView()
{
    // The item views, laid out left to right as the default toolbar shows
    // them; the tags classify them (-1 separator, -2 flexible space, 1 or
    // more may be added by customisation, 0 in the default set only).
    m_toolBarView = new QWidget(m_oStageWindow);
    m_toolBarView->setObjectName(QStringLiteral("toolBarView"));
    m_toolBarView->hide();
    int x = 0;
    auto add = [&](QWidget* view, int tag) {
        view->setParent(m_toolBarView);
        platform::setTag(view, tag);
        view->setProperty(kFrameXProperty, x);
        view->move(x, 0);
        x += 60;
        mToolbarSourceViews << view;
        return view;
    };
    auto matrix = [&](const QString& title, const QStringList& cells, QList<QAbstractButton**> outlets,
                      std::function<void(QButtonGroup*, int)> chosen) {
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
            platform::setTag(button, i);
            group->addButton(button, i);
            layout->addWidget(button);
            if (i < outlets.size() && outlets.at(i))
                *outlets.at(i) = button;
        }
        if (group->button(0))
            group->button(0)->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [group, chosen](int id) { chosen(group, id); });
        return box;
    };
    const auto L = [](const char* s) { return platform::localized(s); };

    add(matrix(QStringLiteral("Selector"), {L("Arrow"), L("Pen"), L("Zoom")},
               {&m_toolBarBtnArrow, &m_toolBarBtnPen, &m_toolBarBtnZoom},
               [this](QButtonGroup*, int id) {
                   if (!ExportRunning())
                       SetSelector(id == 0 ? 0 : id == 1 ? 3 : 5);
               }),
        0);
    add(new QWidget, -1);
    if (m_oTransparentCurtainObj) {
        const std::pair<int, const char*> palettes[] = {{kTagNew2DText, "2D Objects"}, {kTagNewCube, "3D Objects"}, {kTagImportSprite, "Import"}};
        for (const auto& [tag, title] : palettes) {
            auto* button = new ANToolbarButton(m_oTransparentCurtainObj, tag);
            button->setText(L(title));
            button->setIcon(QIcon(ANTransparentCurtain::ToolbarIcon(tag)));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            add(button, 1);
            platform::setTag(button, 1);
            button->setProperty("animoraPaneTag", tag);
            // A palette of objects that cannot be made yet is off, like
            // their menu items.
            button->setEnabled(PaneHasBuiltObject(tag));
        }
    }
    add(new QWidget, -2);
    {
        auto* controls = new QWidget;
        controls->setObjectName(QStringLiteral("toolBarAnimationControlsView"));
        auto* layout = new QHBoxLayout(controls);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        // Each button carries the menu command it stands for, so that a
        // command that is not built yet is off here too.
        const struct {
            const char* text;
            int command;
            std::function<void()> action;
        } buttons[] = {
            {"|<", 0, [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheBeginning(nullptr); }},
            {">", kTagPlay, [this] { PlayStop(kTagPlay); }},
            {">|", 0, [this] { if (m_oSpritesObj) m_oSpritesObj->GoToTheEnd(nullptr); }},
        };
        for (const auto& button : buttons) {
            auto* b = new QToolButton(controls);
            b->setText(QString::fromLatin1(button.text));
            b->setAutoRaise(true);
            b->setProperty("animoraCommandTag", button.command);
            b->setEnabled(!notbuilt::isNotBuilt(button.command));
            connect(b, &QToolButton::clicked, this, button.action);
            layout->addWidget(b);
        }
        m_toolBarAnimationControlsView = controls;
        add(controls, 0);
    }
    add(new QWidget, -2);
    add(matrix(QStringLiteral("Views"), {L("1 View"), L("4 Views")}, {&m_toolBarBtnViews1, &m_toolBarBtnViews4},
               [this](QButtonGroup* group, int) { Choose4Views(group); }),
        1);
    // Tag 0 is the grouped window, 1 separate windows.
    add(matrix(QStringLiteral("Layout"), {L("Grouped"), L("Separate")},
               {&m_toolBarBtnStageGrouped, &m_toolBarBtnStageUnique},
               [this](QButtonGroup* group, int) { ChooseOneWindow(group); }),
        1);
    {
        auto* inspector = new QToolButton;
        inspector->setText(L("Inspector"));
        inspector->setAutoRaise(true);
        connect(inspector, &QToolButton::clicked, this, [this] { OpenInspectorWindow(m_toolBarBtnInspector); });
        inspector->setProperty("animoraCommandTag", kTagInspectorWindow);
        inspector->setEnabled(!notbuilt::isNotBuilt(kTagInspectorWindow));
        m_toolBarBtnInspector = inspector;
        add(inspector, 1);
    }
}

void GVMain::createToolbar()
{
    if (m_toolbarCons || !m_oStageWindow || platform::isPlayer())
        return;
    if (!m_toolBarView)
        createToolbarSourceView();
    auto* bar = new QToolBar(platform::localized("Toolbar"), m_oStageWindow);
    bar->setObjectName(QStringLiteral("StageToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) {
        QMenu menu;
        menu.addAction(platform::localized("Customize Toolbar..."), this, [this] { customize(); });
        menu.exec(bar->mapToGlobal(at));
    });
    m_toolbarCons = bar;
    m_oStageWindow->addToolBar(Qt::TopToolBarArea, bar);

    QStringList ids = toolbarDefaultItemIdentifiers();
    const std::optional<platform::Value> saved = platform::plist::readFile(toolbarAutosavePath());
    if (saved && saved->isDict()) {
        const platform::Value& list = (*saved)[kToolbarItemsKey];
        if (list.isArray()) {
            QStringList stored;
            for (const platform::Value& v : list.toArray())
                if (v.isString())
                    stored << v.toString();
            ids = stored;
        }
    }
    applyToolbarIdentifiers(ids);
}

void GVMain::customize(QObject*)
{
    if (!m_toolbarCons)
        return;
    QDialog dialog(m_oStageWindow);
    dialog.setObjectName(QStringLiteral("customizeToolbar"));
    dialog.setWindowTitle(platform::localized("Customize Toolbar"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("toolbarItems"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(list);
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
            rest.removeOne(id);
        }
        for (const QString& id : rest) {
            auto* item = new QListWidgetItem(label(id), list);
            item->setData(Qt::UserRole, id);
            item->setCheckState(Qt::Unchecked);
        }
    };
    fill(toolbarItemIdentifiers());
    auto* defaults = new QPushButton(platform::localized("Use Default Set"), &dialog);
    defaults->setObjectName(QStringLiteral("useDefaultSet"));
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
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << list->item(i)->data(Qt::UserRole).toString();
    SetToolbarItemIdentifiers(chosen);
}
