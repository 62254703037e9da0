// Make Player: copies the player application that lies beside the editor
// to a new application the user names, writes its settings file
// "PlayerDict.plist" into the copy's resources and, when asked, embeds the
// current document's folder as "EmbeddedAnimation".
//
// The new application is an AppDir, as the player it copies: AppRun at its
// top, and beside it a desktop entry named after it and the icon the entry
// names, so launchers and AppImage tools take it as it is.
//
// The new application replaces whatever is at the chosen path, so that
// path is checked while the panel is up: it may not be or hold the player
// it is copied from, the editor, the folder of the document being
// embedded, the first animation, the home folder or the root, nor lie
// inside the player or the editor. It may lie inside the embedded
// document's folder (the panel starts there): the copy of that folder
// then leaves the new player out of itself. The new application is built
// in a hidden part beside that path (platform::WholeFolder) and put there
// once it is complete; what it replaces goes to the trash only then, so a
// failure or a kill on the way costs nothing that was there.
#include "Classes/Shell/GVMainMakePlayer.h"

#include "Classes/Shell/GVMain.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/FileOperations.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/Localization.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <memory>

namespace {

const QString kPlayerApplicationName = QStringLiteral("Animora Player.app");
const QString kEmbeddedFolder = QStringLiteral("EmbeddedAnimation");
const QString kEmbeddedFile = QStringLiteral("EmbeddedAnimation.anm");
// The player's own entry, copied with it, is replaced by one for the new
// player: one entry at the top, as AppImage tools want.
const QString kDesktopEntryFile = QStringLiteral("animora-player.desktop");

using platform::localized;

// The command's alerts; the system's reason, when there is one, on a line
// of its own.
void makePlayerAlert(const QString& message, const QString& reason = QString())
{
    platform::runAlert(localized("Make Player"), message, {localized("OK")}, platform::AlertRequest::Warning,
                       reason.isEmpty() ? QString() : localized("Reason: %1.").arg(reason));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString resourcesOf(const QString& application)
{
    return application + QStringLiteral("/Contents/Resources");
}

// The application a panel answer names: absolute, with the extension "app".
QString makePlayerTarget(const QString& answer)
{
    QString chosen = QDir::cleanPath(QFileInfo(answer).absoluteFilePath());
    if (QFileInfo(chosen).suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) != 0)
        chosen += QStringLiteral(".app");
    return chosen;
}

} // namespace

GVMainMakePlayer::GVMainMakePlayer(GVMain& main)
    : mMain(main)
{
}

GVMainMakePlayer::~GVMainMakePlayer() = default;

// ---------------------------------------------------------------------------
// Where the player is

QString GVMainMakePlayer::EditorApplicationFolder() const
{
    return mEditorApplicationFolder.isEmpty() ? platform::applicationFolderPath() : mEditorApplicationFolder;
}

QString GVMainMakePlayer::PlayerApplicationPath() const
{
    const QString editor = EditorApplicationFolder();
    if (editor.isEmpty())
        return QString();
    return QFileInfo(editor).absolutePath() + QLatin1Char('/') + kPlayerApplicationName;
}

// ---------------------------------------------------------------------------
// The accessory view

QWidget* GVMainMakePlayer::oPlayerMakeAccessoryView()
{
    if (mPlayerAccessoryHolder)
        return mPlayerAccessoryHolder.get();
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("oPlayerMakeAccessoryView"));
    auto* grid = new QGridLayout(view.get());
    auto* embed = new QRadioButton(localized("Embed the current animation"), view.get());
    embed->setObjectName(QStringLiteral("oPlayerEmbedAnimationEmbed"));
    auto* first = new QRadioButton(localized("First animation file:"), view.get());
    first->setObjectName(QStringLiteral("oPlayerEmbedAnimationFirst"));
    m_oPlayerEmbedAnimation = new QButtonGroup(view.get());
    m_oPlayerEmbedAnimation->setObjectName(QStringLiteral("oPlayerEmbedAnimation"));
    m_oPlayerEmbedAnimation->addButton(embed, 1);
    m_oPlayerEmbedAnimation->addButton(first, 0);
    embed->setChecked(true);
    m_oPlayerFirstAnimationPath = new QLineEdit(view.get());
    m_oPlayerFirstAnimationPath->setObjectName(QStringLiteral("oPlayerFirstAnimationPath"));
    auto* choose = new QPushButton(localized("Choose..."), view.get());
    connect(choose, &QPushButton::clicked, this, [this] { PickFirstAnimationForMakePlayer(); });
    m_oPlayerFullScreen = new QCheckBox(localized("Full Screen"), view.get());
    m_oPlayerFullScreen->setObjectName(QStringLiteral("oPlayerFullScreen"));
    m_oPlayerHideMouseCursor = new QCheckBox(localized("Hide Mouse Cursor"), view.get());
    m_oPlayerHideMouseCursor->setObjectName(QStringLiteral("oPlayerHideMouseCursor"));
    grid->addWidget(embed, 0, 0, 1, 3);
    grid->addWidget(first, 1, 0);
    grid->addWidget(m_oPlayerFirstAnimationPath, 1, 1);
    grid->addWidget(choose, 1, 2);
    grid->addWidget(m_oPlayerFullScreen, 2, 0, 1, 3);
    grid->addWidget(m_oPlayerHideMouseCursor, 3, 0, 1, 3);
    mPlayerAccessoryHolder = std::move(view);
    return mPlayerAccessoryHolder.get();
}

QButtonGroup* GVMainMakePlayer::oPlayerEmbedAnimation()
{
    oPlayerMakeAccessoryView();
    return m_oPlayerEmbedAnimation;
}

QLineEdit* GVMainMakePlayer::oPlayerFirstAnimationPath()
{
    oPlayerMakeAccessoryView();
    return m_oPlayerFirstAnimationPath;
}

QCheckBox* GVMainMakePlayer::oPlayerFullScreen()
{
    oPlayerMakeAccessoryView();
    return m_oPlayerFullScreen;
}

QCheckBox* GVMainMakePlayer::oPlayerHideMouseCursor()
{
    oPlayerMakeAccessoryView();
    return m_oPlayerHideMouseCursor;
}

void GVMainMakePlayer::PickFirstAnimationForMakePlayer()
{
    if (platform::isPlayer() || ExportRunning())
        return;
    platform::OpenPanelRequest request;
    request.allowedExtensions = {QStringLiteral("anm")};
    request.filterName = localized("Animora document");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.directory = mMain.recentDocuments().PanelStartFolder();
    const QStringList chosen = platform::UiServices::instance().runOpenPanel(request);
    if (chosen.isEmpty())
        return;
    mMain.recentDocuments().NotePanelFolder(QFileInfo(chosen.constFirst()).absolutePath());
    const QString resolved = QFileInfo(chosen.constFirst()).canonicalFilePath();
    oPlayerFirstAnimationPath()->setText(resolved.isEmpty() ? chosen.constFirst() : resolved);
}

// ---------------------------------------------------------------------------
// The settings file

platform::Dict GVMainMakePlayer::PlayerSettingsDict(bool embedded, const QString& firstAnimationPath, bool fullScreen,
                                          bool hideMouseCursor) const
{
    platform::Dict settings;
    settings[QStringLiteral("fullScreen")] = fullScreen;
    settings[QStringLiteral("hideMouseCursor")] = hideMouseCursor;
    settings[QStringLiteral("embeddedAnimation")] = embedded;
    settings[QStringLiteral("firstAnimationPath")] = embedded ? QString() : firstAnimationPath;
    if (GVPreferences* prefObj = mMain.oPrefObj()) {
        platform::Dict prefs = prefObj->mPrefDict();
        prefs.erase(ANKeys::metadata);
        // The user's own file paths stay on this machine.
        prefs.erase(ANKeys::recentDocuments);
        prefs.erase(ANKeys::lastPanelFolder);
        prefs[QStringLiteral("browserScanFolder")] = QStringLiteral("/");
        prefs[QStringLiteral("exportFrameLastFolderChosen")] = QStringLiteral("/");
        prefs[QStringLiteral("exportMovieLastFolderChosen")] = QStringLiteral("/");
        settings[ANKeys::prefDict] = std::move(prefs);
    }
    return settings;
}

QByteArray GVMainMakePlayer::PlayerDesktopEntry(const QString& playerName)
{
    // A value of the entry: the format's escapes, and no other control
    // character (a file name may hold any).
    QString name;
    for (const QChar c : playerName) {
        switch (c.unicode()) {
        case '\\':
            name += QStringLiteral("\\\\");
            break;
        case '\n':
            name += QStringLiteral("\\n");
            break;
        case '\t':
            name += QStringLiteral("\\t");
            break;
        case '\r':
            name += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
                name += c;
        }
    }
    if (name.startsWith(QLatin1Char(' ')))
        name.replace(0, 1, QStringLiteral("\\s"));
    if (name.isEmpty())
        name = localized("Animora Player");
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Comment=%2\n"
                                         "Icon=animora-player\n"
                                         "Exec=AppRun\n"
                                         "Terminal=false\n"
                                         "Categories=Graphics;3DGraphics;Viewer;\n")
                              .arg(name, localized("An Animora presentation"));
    return entry.toUtf8();
}

// ---------------------------------------------------------------------------
// The choice of what the player opens

QString GVMainMakePlayer::MakePlayerEmbedRefusal() const
{
    if (mMain.DocumentFile().isEmpty() || !mMain.isDocumentOpen())
        return localized("Open an animation before embedding it within the Player.");
    if (!mMain.isDocumentSaved())
        return localized("Save the current animation before embedding it within the Player.");
    return QString();
}

QString GVMainMakePlayer::MakePlayerChoiceRefusal(const QString& application)
{
    const bool embed = oPlayerEmbedAnimation()->checkedId() != 0;
    const QString firstPath = QDir::cleanPath(oPlayerFirstAnimationPath()->text().trimmed());
    if (embed) {
        if (const QString refusal = MakePlayerEmbedRefusal(); !refusal.isEmpty())
            return refusal;
    } else {
        if (QFileInfo(firstPath).suffix().toLower() != QLatin1String("anm"))
            return localized("You must choose a anm animation file as first animation.");
        const QString targetFolder = QFileInfo(application).absolutePath();
        if (!firstPath.startsWith(QLatin1Char('/'))
            || !firstPath.startsWith(targetFolder == QLatin1String("/") ? targetFolder : targetFolder + QLatin1Char('/')))
            return localized("The first animation.anm file must be placed within the same folder or in a subfolder of %1")
                .arg(targetFolder);
    }
    return MakePlayerPlaceRefusal(application, embed, firstPath);
}

namespace {

// How a place stands to an item it may not replace: the end of a refusal
// ("that place holds ..."); empty when they are apart.
QString placeAgainstItem(const QString& place, const QString& item, const QString& itemName)
{
    if (item.isEmpty())
        return QString();
    if (fileops::canonicalPath(place) == fileops::canonicalPath(item))
        return localized("that place is %1.").arg(itemName);
    if (fileops::isSameOrInside(item, place))
        return localized("that place holds %1.").arg(itemName);
    if (fileops::isSameOrInside(place, item))
        return localized("that place lies inside %1.").arg(itemName);
    return QString();
}

} // namespace

QString GVMainMakePlayer::MakePlayerPlaceRefusal(const QString& application, bool embed,
                                                 const QString& firstPath) const
{
    const auto refusal = [&application](const QString& reason) {
        return localized("Cannot create the Player at %1: %2").arg(application, reason);
    };
    if (application == QLatin1String("/"))
        return refusal(localized("that place is the root folder."));
    const QString home = platform::paths::homeFolder();
    // A place inside the home folder is fine; one that is or holds it is not.
    if (fileops::isSameOrInside(home, application))
        return refusal(placeAgainstItem(application, home, localized("your home folder (%1)").arg(home)));
    // Neither the player copied nor the editor may be replaced or receive
    // the copy.
    const struct {
        QString path;
        QString name;
    } applications[] = {
        {PlayerApplicationPath(), localized("the Player application it copies (%1)").arg(PlayerApplicationPath())},
        {EditorApplicationFolder(), localized("the editor (%1)").arg(EditorApplicationFolder())},
    };
    for (const auto& item : applications)
        if (const QString reason = placeAgainstItem(application, item.path, item.name); !reason.isEmpty())
            return refusal(reason);
    if (embed) {
        // Inside the document's folder the copy of that folder leaves the
        // new player out; a folder that holds the home folder (or is the
        // root) is not copied around a player.
        const QString folder = mMain.DocumentFolder();
        const QString name = localized("the folder of the animation (%1)").arg(folder);
        const bool copiesAround = folder != QLatin1String("/") && !fileops::isSameOrInside(home, folder);
        if (fileops::isSameOrInside(folder, application) || (!copiesAround && fileops::isSameOrInside(application, folder)))
            return refusal(placeAgainstItem(application, folder, name));
    } else if (fileops::isSameOrInside(firstPath, application)) {
        return refusal(localized("that place holds the first animation (%1).").arg(firstPath));
    }
    return QString();
}

// ---------------------------------------------------------------------------
// The command

void GVMainMakePlayer::AlertPlayerMissing()
{
    const QString editorFolder = QFileInfo(EditorApplicationFolder()).absolutePath();
    QString text = localized("In order to create a standalone custom Player application, the application \"Animora\" "
                             "and the application \"Animora Player\" must be both placed within the same folder\r%1\r"
                             "Cannot find the application \"Animora Player\" within that folder.\r"
                             "Please move it to that folder or download it from our web site ")
                       .arg(editorFolder);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    platform::AlertRequest request;
    request.title = localized("\"Animora Player\" application missed");
    request.message = text.trimmed();
    request.buttons = {localized("OK")};
    request.parent = mMain.oStageWindow();
    platform::UiServices::instance().runAlert(request);
}

bool GVMainMakePlayer::EmbedDocument(const QString& resources, const QStringList& players)
{
    const QString documentFolder = mMain.DocumentFolder();
    QString reason;
    const QString embedded = resources + QLatin1Char('/') + kEmbeddedFolder;
    QStringList leftOut;
    for (const QString& item : players)
        if (fileops::itemExists(item) && fileops::isSameOrInside(item, documentFolder))
            leftOut << item;
    const bool copied = leftOut.isEmpty() ? fileops::copyItem(documentFolder, embedded, &reason)
                                          : fileops::copyItemLeavingOut(documentFolder, embedded, leftOut, &reason);
    if (!copied) {
        makePlayerAlert(localized("Cannot embed the current animation to the Player."), reason);
        return false;
    }
    const QString copiedFile = embedded + QLatin1Char('/') + QFileInfo(mMain.DocumentFile()).fileName();
    const QString embeddedFile = embedded + QLatin1Char('/') + kEmbeddedFile;
    if (copiedFile != embeddedFile && !QFile::rename(copiedFile, embeddedFile)) {
        makePlayerAlert(localized("Cannot set the proper name to the embedded animation within the Player."));
        return false;
    }
    return true;
}

void GVMainMakePlayer::MakePlayer()
{
    if (platform::isPlayer() || ExportRunning() || mMain.documentLoading())
        return;

    // 2. The player beside the editor.
    const QString player = PlayerApplicationPath();
    if (player.isEmpty() || !QFileInfo(player).isDir()) {
        AlertPlayerMissing();
        return;
    }

    // 3-4. The new application's name and place. Only a document with a
    // place of its own can be embedded: the choice says so before the
    // panel opens, and the panel's check refuses what cannot be made while
    // it is still up.
    const QString documentFile = mMain.DocumentFile();
    const bool named = mMain.isDocumentOpen() && !documentFile.isEmpty() && !mMain.isTempFile();
    QAbstractButton* embedChoice = oPlayerEmbedAnimation()->button(1);
    const QString embedRefusal = MakePlayerEmbedRefusal();
    embedChoice->setEnabled(embedRefusal.isEmpty());
    embedChoice->setToolTip(embedRefusal);
    if (!embedRefusal.isEmpty() && embedChoice->isChecked())
        oPlayerEmbedAnimation()->button(0)->setChecked(true);
    platform::SavePanelRequest request;
    request.title = localized("Make Player");
    request.requiredExtension = QStringLiteral("app");
    request.accessory = oPlayerMakeAccessoryView();
    request.fileName = named ? QFileInfo(documentFile).completeBaseName() + QStringLiteral(" Player")
                             : QStringLiteral("MyPlayer");
    request.directory = mMain.recentDocuments().PanelStartFolder();
    request.parent = mMain.oStageWindow();
    // An existing application folder may be picked to be replaced.
    request.isPackage = [](const QString& folder) {
        return QFileInfo(folder).suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
    };
    request.replaceMessage = localized("The existing item will be moved to the trash.");
    request.check = [this](const QString& path) {
        const QString refusal = MakePlayerChoiceRefusal(makePlayerTarget(path));
        if (refusal.isEmpty())
            return true;
        makePlayerAlert(refusal);
        return false;
    };
    const QString answer = platform::UiServices::instance().runSavePanel(request);
    if (answer.isEmpty())
        return;
    mMain.recentDocuments().NotePanelFolder(QFileInfo(answer).absolutePath());
    const QString chosen = makePlayerTarget(answer);
    const QString targetFolder = QFileInfo(chosen).absolutePath();

    // 5-7. What the player opens, and the place (checked again: a panel
    // may be answered without its check).
    if (const QString refusal = MakePlayerChoiceRefusal(chosen); !refusal.isEmpty()) {
        makePlayerAlert(refusal);
        return;
    }
    const bool embed = oPlayerEmbedAnimation()->checkedId() != 0;
    const QString firstPath = QDir::cleanPath(oPlayerFirstAnimationPath()->text().trimmed());
    QString firstRelative;
    if (embed) {
        // The player carries the file as it is on disk: unsaved edits would
        // be left out without a word.
        if (mMain.IsDocumentChanged()) {
            platform::AlertRequest question;
            question.title = localized("Make Player");
            question.message = localized("The current animation has unsaved changes. Save it before embedding it within the Player?");
            question.buttons = {localized("Save"), localized("Cancel")};
            question.parent = mMain.oStageWindow();
            if (platform::UiServices::instance().runAlert(question) != platform::UiServices::AlertFirstButtonReturn)
                return;
            if (!mMain.SaveTheFile())
                return;
        }
    } else {
        firstRelative = firstPath.mid(targetFolder == QLatin1String("/") ? 0 : targetFolder.size());
    }

    // 8. The player is built in a hidden part beside the chosen place and
    // put there whole once it is complete: a failure or a kill leaves no
    // half-made player, and what was at that place stays until then (a
    // killed run's part goes with the next player made in that folder).
    QString reason;
    if (!fileops::makeFolderPath(targetFolder, &reason)) {
        makePlayerAlert(localized("Cannot create the Animora Player."), reason);
        return;
    }
    int error = 0;
    const std::unique_ptr<platform::WholeFolder> build = platform::WholeFolder::create(chosen, &error);
    if (!build) {
        makePlayerAlert(localized("Cannot create the Animora Player."), systemReason(error));
        return;
    }
    const QString made = build->path();
    if (!fileops::copyItem(player, made, &reason)) {
        makePlayerAlert(localized("Cannot create the Animora Player."), reason);
        return;
    }

    // 9. The settings.
    if (GVPreferences* prefObj = mMain.oPrefObj())
        prefObj->SavePreferences();
    const platform::Dict settings = PlayerSettingsDict(embed, firstRelative, oPlayerFullScreen()->isChecked(),
                                                       oPlayerHideMouseCursor()->isChecked());
    const QString resources = resourcesOf(made);
    if (!fileops::makeFolderPath(resources, &reason)
        || !platform::plist::writeFile(resources + QStringLiteral("/PlayerDict.plist"), platform::Value(settings),
                                       nullptr, &reason)) {
        makePlayerAlert(localized("Cannot save the user's choices to the Player."), reason);
        return;
    }
    // Its name on the desktop.
    if (!platform::writeWholeFile(made + QLatin1Char('/') + kDesktopEntryFile,
                                  PlayerDesktopEntry(QFileInfo(chosen).completeBaseName()), &error)) {
        makePlayerAlert(localized("Cannot create the Animora Player."), systemReason(error));
        return;
    }

    // 11. The document's whole folder, its file renamed. A player made
    // inside that folder is left out of its copy: the one being built and
    // the one it replaces.
    if (embed && !EmbedDocument(resources, {build->partPath(), chosen}))
        return;

    // What the new player replaces goes to the trash, then the player takes
    // its place.
    if (fileops::itemExists(chosen) && !fileops::moveToTrash(chosen)) {
        makePlayerAlert(localized("Cannot create the Animora Player."),
                        localized("what is at %1 cannot be moved to the trash").arg(chosen));
        return;
    }
    if (!build->commit(&error)) {
        makePlayerAlert(localized("Cannot create the Animora Player."), systemReason(error));
        return;
    }
}
