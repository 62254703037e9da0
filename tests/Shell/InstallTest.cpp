// The installed desktop program: `cmake --install` into a prefix, then
// everything a desktop does with it, with PATH, XDG_DATA_DIRS and the
// working folder on the prefix alone: the entries validate, the document
// type is known with its icon and opens with the editor, the entries' Exec
// lines start the editor and the player on a saved document, the
// thumbnailer writes its PNG. The same again once the whole prefix has
// moved, and no installed file names the build or the first prefix. Make
// Player copies the installed player, and the player it makes runs.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LaunchedPrograms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstring>
#include <unistd.h>
#include <optional>

using namespace filetest;

namespace {

using launched::DisplayWindows;
using launched::RunningProgram;

struct Finished {
    int exitCode = -1;
    QString output;
};

class InstallTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        for (const char* tool : {"cmake", "desktop-file-validate", "update-mime-database", "gio"}) {
            mTools[QLatin1String(tool)] = QStandardPaths::findExecutable(QLatin1String(tool));
            ASSERT_FALSE(mTools[QLatin1String(tool)].isEmpty()) << tool << " is not installed";
        }
        mUserHome = mScratch.file("user");
        for (const char* folder : {"home", "config", "config-dirs", "cache", "data"})
            QDir().mkpath(mUserHome + QLatin1Char('/') + QLatin1String(folder));
    }

    // The desktop's environment: the prefix's programs and data only, and
    // a user of its own (a running editor elsewhere is none of its business).
    QProcessEnvironment desktopEnvironment(const QString& prefix) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), prefix + QStringLiteral("/bin"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), prefix + QStringLiteral("/share"));
        env.insert(QStringLiteral("HOME"), mUserHome + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mUserHome + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), mUserHome + QStringLiteral("/config-dirs"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), mUserHome + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), mUserHome + QStringLiteral("/data"));
        return env;
    }
    Finished run(const QString& prefix, const QString& program, const QStringList& arguments,
                 std::optional<QProcessEnvironment> env = std::nullopt)
    {
        QProcess p;
        p.setProcessEnvironment(env ? *env : desktopEnvironment(prefix));
        p.setWorkingDirectory(prefix);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        Finished result;
        if (!p.waitForFinished(120000))
            return result;
        result.output = QString::fromUtf8(p.readAll());
        result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return result;
    }

    // A desktop file's keys of its main group.
    static std::map<QString, QString> desktopEntry(const QString& path)
    {
        std::map<QString, QString> keys;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return keys;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && !line.startsWith(QLatin1Char('#')))
                keys.emplace(line.left(equals), line.mid(equals + 1));
        }
        return keys;
    }
    // An Exec line filled as a launcher fills it for one file: the field
    // codes for files and URLs take the file, the others go.
    static QStringList filledExec(const QString& exec, const QString& file)
    {
        QStringList argv;
        for (const QString& word : exec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word == QLatin1String("%F") || word == QLatin1String("%f"))
                argv << file;
            else if (word == QLatin1String("%U") || word == QLatin1String("%u"))
                argv << QUrl::fromLocalFile(file).toString();
            else if (!(word.size() == 2 && word.startsWith(QLatin1Char('%'))))
                argv << word;
        }
        return argv;
    }

    // Starts an entry's Exec line on the document as a launcher would
    // (its program found on the desktop's PATH), waits for a shown window
    // whose title holds `title`, closes it as a user would and expects a
    // clean end. Returns the program the process ran, for the caller to
    // check, or an empty string.
    QString startAndClose(const QString& prefix, const QStringList& argv, const QString& title,
                          const QStringList& programPath)
    {
        const QString program = QStandardPaths::findExecutable(argv.value(0), programPath);
        EXPECT_FALSE(program.isEmpty()) << qPrintable(argv.value(0)) << " is not on the desktop's PATH";
        if (program.isEmpty())
            return QString();
        DisplayWindows display;
        EXPECT_TRUE(display.connected());
        if (!display.connected())
            return QString();
        RunningProgram running;
        running.process.setProcessEnvironment(desktopEnvironment(prefix));
        running.process.setWorkingDirectory(prefix);
        running.process.setProcessChannelMode(QProcess::MergedChannels);
        running.process.start(program, argv.mid(1));
        EXPECT_TRUE(running.process.waitForStarted(10000)) << qPrintable(program);
        const qint64 pid = running.process.processId();
        const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();

        QStringList seen;
        const std::optional<DisplayWindows::Window> window = display.waitForWindow(
            running.process, [&](const DisplayWindows::Window& w, const QRect&) { return w.title.contains(title); },
            seen);
        EXPECT_TRUE(window.has_value()) << "no window titled \"" << qPrintable(title) << "\"; shown: "
                                        << qPrintable(seen.join(QStringLiteral(", "))) << "; output:\n"
                                        << running.process.readAll().toStdString();
        if (!window)
            return QString();
        running.expectClosesCleanly(display, window->id);
        return executable;
    }

    // Each icon at the theme's usual sizes, drawn at its size, and scalable.
    static void expectIcon(const QString& prefix, const QString& context, const QString& name)
    {
        const QString theme = prefix + QStringLiteral("/share/icons/hicolor/");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QString path = theme + QStringLiteral("%1x%1/%2/%3.png").arg(size).arg(context, name);
            const QImage image(path);
            ASSERT_EQ(std::make_pair(image.width(), image.height()), std::make_pair(size, size)) << qPrintable(path);
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255;
            EXPECT_GT(opaque, size * size / 3) << qPrintable(path);
        }
        const QString svg = theme + QStringLiteral("scalable/%1/%2.svg").arg(context, name);
        QImageReader reader(svg);
        reader.setScaledSize(QSize(96, 96));
        const QImage drawn = reader.read();
        ASSERT_EQ(std::make_pair(drawn.width(), drawn.height()), std::make_pair(96, 96))
            << qPrintable(svg) << ": " << qPrintable(reader.errorString());
        // The same drawing as the pictures: the 96-pixel rendering of the
        // SVG against the 128-pixel picture at the same places.
        const QImage picture = QImage(theme + QStringLiteral("128x128/%1/%2.png").arg(context, name))
                                   .scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int far = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const QRgb a = drawn.pixel(x, y), b = picture.pixel(x, y);
                far += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                        + std::abs(qAlpha(a) - qAlpha(b))
                    > 160;
            }
        EXPECT_LT(far, 96 * 96 / 20) << qPrintable(svg) << " does not look like its pictures";
    }

    // Everything a desktop does with the prefix.
    void checkPrefix(const QString& prefix, const QString& document, const QString& title)
    {
        const QString share = prefix + QStringLiteral("/share");
        const QString editorEntry = share + QStringLiteral("/applications/animora.desktop");
        const QString playerEntry = share + QStringLiteral("/applications/animora-player.desktop");
        const QStringList path{prefix + QStringLiteral("/bin")};

        // The entries validate, and everything they name is installed.
        for (const QString& entry : {editorEntry, playerEntry}) {
            const Finished validate = run(prefix, mTools[QStringLiteral("desktop-file-validate")], {entry});
            EXPECT_EQ(validate.exitCode, 0) << qPrintable(validate.output);
            EXPECT_EQ(validate.output.trimmed().toStdString(), "") << qPrintable(entry);
            const auto keys = desktopEntry(entry);
            ASSERT_TRUE(keys.count(QStringLiteral("TryExec")) && keys.count(QStringLiteral("Icon"))) << qPrintable(entry);
            EXPECT_FALSE(QStandardPaths::findExecutable(keys.at(QStringLiteral("TryExec")), path).isEmpty());
            SCOPED_TRACE(entry.toStdString());
            expectIcon(prefix, QStringLiteral("apps"), keys.at(QStringLiteral("Icon")));
        }

        // The document type: known by its name with its icon, opened with
        // the editor.
        const Finished update = run(prefix, mTools[QStringLiteral("update-mime-database")], {share + QStringLiteral("/mime")});
        ASSERT_EQ(update.exitCode, 0) << qPrintable(update.output);
        const Finished info = run(prefix, mTools[QStringLiteral("gio")],
                                  {QStringLiteral("info"), QStringLiteral("-a"),
                                   QStringLiteral("standard::content-type,standard::icon"), document});
        ASSERT_EQ(info.exitCode, 0) << qPrintable(info.output);
        EXPECT_TRUE(info.output.contains(QStringLiteral("standard::content-type: application/x-animora-document")))
            << qPrintable(info.output);
        const QRegularExpressionMatch icons =
            QRegularExpression(QStringLiteral("standard::icon: ([^,\\n]+)")).match(info.output);
        ASSERT_TRUE(icons.hasMatch()) << qPrintable(info.output);
        EXPECT_EQ(icons.captured(1).toStdString(), "application-x-animora-document");
        // The icon is the type's own choice, recorded in the database.
        EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(share + QStringLiteral("/mime/icons")))
                        .split(QLatin1Char('\n'))
                        .contains(QStringLiteral("application/x-animora-document:application-x-animora-document")));
        {
            SCOPED_TRACE("the document type's icon");
            expectIcon(prefix, QStringLiteral("mimetypes"), icons.captured(1));
        }
        const Finished opener = run(prefix, mTools[QStringLiteral("gio")],
                                    {QStringLiteral("mime"), QStringLiteral("application/x-animora-document")});
        EXPECT_TRUE(opener.output.contains(QStringLiteral("Default application for \u201capplication/x-animora-document\u201d: animora.desktop")))
            << qPrintable(opener.output);

        // The editor and the player, started from their entries on the
        // saved document, each run from their own folder in the prefix.
        const QString apps = QFileInfo(prefix + QStringLiteral("/lib/animora")).canonicalFilePath();
        const QString editor = startAndClose(
            prefix, filledExec(desktopEntry(editorEntry)[QStringLiteral("Exec")], document),
            QStringLiteral("Stage - ") + title, path);
        EXPECT_EQ(editor.toStdString(), (apps + QStringLiteral("/Animora.app/Contents/Linux/animora")).toStdString());
        const QString player = startAndClose(
            prefix, filledExec(desktopEntry(playerEntry)[QStringLiteral("Exec")], document), title, path);
        EXPECT_EQ(player.toStdString(),
                  (apps + QStringLiteral("/Animora Player.app/Contents/Linux/animora-player")).toStdString());

        // The thumbnailer, from its entry as a file manager runs it.
        const auto thumbnailer = desktopEntry(share + QStringLiteral("/thumbnailers/animora.thumbnailer"));
        QStringList argv;
        for (const QString& word : thumbnailer.at(QStringLiteral("Exec")).split(QLatin1Char(' ')))
            argv << (word == QLatin1String("%s")   ? QStringLiteral("128")
                         : word == QLatin1String("%i") ? document
                         : word == QLatin1String("%o") ? mScratch.file("thumbnail.png")
                                                       : word);
        QFile::remove(mScratch.file("thumbnail.png"));
        const QString program = QStandardPaths::findExecutable(argv.takeFirst(), path);
        ASSERT_EQ(program.toStdString(), (prefix + QStringLiteral("/bin/animora-thumbnailer")).toStdString());
        QProcessEnvironment noDisplay = desktopEnvironment(prefix);
        noDisplay.remove(QStringLiteral("DISPLAY"));
        const Finished thumbnail = run(prefix, program, argv, noDisplay);
        EXPECT_EQ(thumbnail.exitCode, 0) << qPrintable(thumbnail.output);
        const QImage png(mScratch.file("thumbnail.png"));
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(std::max(png.width(), png.height()), 128);
    }

    // Every installed file and link, searched for the given paths; the
    // programs for `inPrograms` only.
    static QStringList filesNaming(const QString& prefix, const QStringList& paths, const QStringList& inPrograms)
    {
        QStringList naming;
        QDirIterator it(prefix, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QFileInfo info(file);
            if (info.isSymLink()) {
                // The link as written, not as Qt resolves it.
                char buffer[4096];
                const ssize_t n = ::readlink(QFile::encodeName(file).constData(), buffer, sizeof buffer);
                if (n <= 0 || buffer[0] == '/')
                    naming << file + QStringLiteral(" (an absolute link)");
                continue;
            }
            if (!info.isFile())
                continue;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                naming << file + QStringLiteral(" (unreadable)");
                continue;
            }
            if (f.size() == 0)
                continue;
            const uchar* bytes = f.map(0, f.size());
            const QByteArrayView view(reinterpret_cast<const char*>(bytes), f.size());
            for (const QString& path : view.startsWith("\x7f" "ELF") ? inPrograms : paths)
                if (view.indexOf(QFile::encodeName(path)) >= 0)
                    naming << file + QStringLiteral(" names ") + path;
        }
        return naming;
    }

    std::map<QString, QString> mTools;
    QString mUserHome;
};

TEST_F(InstallTest, TheInstalledProgramsRunFromThePrefixAndStillAfterItMoves)
{
    // A saved document, with the pictures the thumbnailer shows.
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    trigger(4003); // Objects > Cube
    QDir().mkpath(mScratch.file("docs"));
    const QString document = saveAsNamed(mScratch.file("docs/Show"));
    ASSERT_TRUE(QFileInfo::exists(document));

    const QString first = mScratch.file("first/prefix");
    const Finished install = run(mScratch.path(), mTools[QStringLiteral("cmake")],
                                 {QStringLiteral("--install"), testsupport::buildFolder(), QStringLiteral("--prefix"), first},
                                 QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(install.exitCode, 0) << qPrintable(install.output);
    {
        SCOPED_TRACE("installed");
        checkPrefix(first, document, QStringLiteral("Show"));
    }

    const QString moved = mScratch.file("moved/elsewhere");
    QDir().mkpath(mScratch.file("moved"));
    ASSERT_TRUE(QDir().rename(first, moved));
    ASSERT_FALSE(QFileInfo::exists(first));
    {
        SCOPED_TRACE("moved");
        checkPrefix(moved, document, QStringLiteral("Show"));
    }
    const QString sources = QFileInfo(testsupport::sourceResourcesPath()).absolutePath();
    const QStringList anyPath{testsupport::buildFolder(), sources, first};
    // AddressSanitizer records each source file's path in the programs for
    // its reports; those programs are never what users install.
    const QStringList inPrograms = testsupport::kAddressSanitized ? QStringList{first} : anyPath;
    EXPECT_EQ(filesNaming(moved, anyPath, inPrograms).join(QLatin1Char('\n')).toStdString(), "");

    // Make Player in the installed layout: the player beside the installed
    // editor is copied, and the player made from it opens its embedded
    // show by itself.
    mMain->makePlayer().setEditorApplicationFolder(moved + QStringLiteral("/lib/animora/Animora.app"));
    mMain->oPlayerEmbedAnimation()->button(1)->setChecked(true);
    mMain->oPlayerFullScreen()->setChecked(false);
    mMain->oPlayerHideMouseCursor()->setChecked(false);
    mUi->savePanelAnswers.push_back(mScratch.file("out/Show Player"));
    mMain->MakePlayer(nullptr);
    ASSERT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
    const QString made = mScratch.file("out/Show Player.app");
    const QString madePlayer = startAndClose(moved, {made + QStringLiteral("/AppRun")}, QStringLiteral("Show Player"), {});
    EXPECT_EQ(madePlayer.toStdString(),
              QFileInfo(made + QStringLiteral("/Contents/Linux/animora-player")).canonicalFilePath().toStdString());

    // No installed program or module carries debug information, and so no
    // player made from them: it weighs little more than its show. (The
    // sanitizer builds keep theirs in the programs: their reports read it.)
    if (testsupport::kAddressSanitized)
        return;
    const qint64 beyondShow =
        launched::folderBytes(made) - launched::folderBytes(made + QStringLiteral("/Contents/Resources/EmbeddedAnimation"));
    EXPECT_LE(beyondShow, 15 * 1024 * 1024);
    const QStringList programs = launched::elfFilesIn(moved);
    EXPECT_EQ(programs.size(), 7) << qPrintable(programs.join(QLatin1Char('\n')));
    const bool debugInfoBuilt = !QDir(testsupport::buildFolder() + QStringLiteral("/debug/.build-id")).isEmpty();
    // It installs apart on request, where debuggers look it up by each
    // program's build id.
    const QString debugPrefix = mScratch.file("debug-prefix");
    const Finished debugInstall =
        run(mScratch.path(), mTools[QStringLiteral("cmake")],
            {QStringLiteral("--install"), testsupport::buildFolder(), QStringLiteral("--prefix"), debugPrefix,
             QStringLiteral("--component"), QStringLiteral("debug")},
            QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(debugInstall.exitCode, 0) << qPrintable(debugInstall.output);
    EXPECT_FALSE(QFileInfo::exists(moved + QStringLiteral("/lib/debug"))) << "installed by default";
    for (const QString& program : programs) {
        const launched::ElfSections sections = launched::elfSections(program);
        ASSERT_TRUE(sections.elf) << qPrintable(program);
        EXPECT_EQ(sections.names.filter(QRegularExpression(QStringLiteral("^\\.debug_"))).join(QLatin1Char(' ')).toStdString(), "")
            << qPrintable(program);
        if (!debugInfoBuilt)
            continue;
        EXPECT_TRUE(sections.names.contains(QStringLiteral(".gnu_debuglink"))) << qPrintable(program);
        const QByteArray id = sections.buildId.toHex();
        ASSERT_GE(id.size(), 4) << qPrintable(program);
        const QString debugFile = debugPrefix + QStringLiteral("/lib/debug/.build-id/%1/%2.debug")
                                                    .arg(QString::fromLatin1(id.left(2)), QString::fromLatin1(id.mid(2)));
        const launched::ElfSections debug = launched::elfSections(debugFile);
        EXPECT_TRUE(debug.names.contains(QStringLiteral(".debug_line"))) << qPrintable(program) << ": " << qPrintable(debugFile);
        EXPECT_EQ(debug.buildId, sections.buildId) << qPrintable(debugFile);
    }
}

} // namespace
