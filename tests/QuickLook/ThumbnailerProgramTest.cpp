// The animora-thumbnailer program as file managers run it: its sizes, its
// refusals (exit 1, no output), its installed files and what it links.
#include "tests/TestSupport.h"
#include "QuickLook/QuickLookThumbnailer.h"
#include "tests/QuickLook/QuickLookFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kThumbnailerProgram = testsupport::thumbnailerProgram();

// A display must never be needed: it is taken away from every run.
const QStringList kThumbnailerNoDisplay{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                             QStringLiteral("QT_QPA_PLATFORM")};

constexpr bool kThumbnailerSanitized = testsupport::kAddressSanitized;

class ThumbnailerProgramTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString document;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        document = dir.filePath(QStringLiteral("Scene.anm"));
        ASSERT_TRUE(qltest::writeFile(document, qltest::documentBytes(qltest::standardQuickLookDict())));
    }

    qltest::ProcessRun run(const QStringList& arguments)
    {
        return qltest::runProgram(kThumbnailerProgram, arguments, kThumbnailerNoDisplay);
    }
};

TEST_F(ThumbnailerProgramTest, WritesTheStoredPictureShrunkNeverEnlarged)
{
    const QImage stored = qltest::bandedPicture(300, 200).convertToFormat(QImage::Format_RGB32);
    struct Case {
        QStringList options;
        QSize size;
    };
    const Case cases[] = {
        {{QStringLiteral("-s"), QStringLiteral("256")}, QSize(256, 170)},
        {{QStringLiteral("-s"), QStringLiteral("512")}, QSize(300, 200)},
        {{QStringLiteral("-s"), QStringLiteral("100")}, QSize(100, 66)},
        {{}, QSize(300, 200)},
        {{QStringLiteral("--preview")}, QSize(800, 600)},
        {{QStringLiteral("--preview"), QStringLiteral("-s"), QStringLiteral("128")}, QSize(800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const QString output = dir.filePath(QStringLiteral("out.png"));
        QFile::remove(output);
        const qltest::ProcessRun r = run(c.options + QStringList{document, output});
        ASSERT_EQ(r.exitCode, 0);
        QImageReader reader(output);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage png = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(png.size(), c.size);
        // The top row stays on top.
        EXPECT_EQ(png.pixelColor(png.width() / 2, 1), QColor(220, 20, 20));
        EXPECT_EQ(png.pixelColor(png.width() / 2, png.height() - 2), QColor(20, 20, 220));
        if (c.size == QSize(300, 200)) {
            EXPECT_EQ(png, stored); // the stored pixels, untouched
        }
        // No temporary is left beside the output.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
}

TEST_F(ThumbnailerProgramTest, DocumentsWithNothingToShowWriteNoFile)
{
    platform::Dict version2 = qltest::standardQuickLookDict();
    version2[QStringLiteral("quickLookVersion")] = 2;
    platform::Dict noThumbnail = qltest::standardQuickLookDict();
    noThumbnail.erase(QStringLiteral("quickLookThumbnail"));
    platform::Dict hugeTiff = qltest::standardQuickLookDict();
    hugeTiff[QStringLiteral("quickLookThumbnail")] = qltest::tiffDeclaring(100000, 100000);
    const QByteArray whole = qltest::documentBytes(qltest::standardQuickLookDict());

    struct Case {
        const char* name;
        QByteArray bytes; // null: a 300 MiB file
    };
    const Case cases[] = {
        {"version 2", qltest::documentBytes(version2)},
        {"no quickLookDict", qltest::documentBytes(platform::Value())},
        {"no thumbnail", qltest::documentBytes(noThumbnail)},
        {"not a property list", QByteArray("\x89PNG but not really")},
        {"truncated", whole.left(whole.size() - 200)},
        {"a TIFF declaring 100000 x 100000", qltest::documentBytes(hugeTiff)},
        {"a 300 MiB file", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = dir.filePath(QStringLiteral("bad.anm"));
        if (c.bytes.isNull()) {
            ASSERT_TRUE(qltest::writeSparseFile(input, qint64(300) << 20));
        } else {
            ASSERT_TRUE(qltest::writeFile(input, c.bytes));
        }
        const QString output = dir.filePath(QStringLiteral("bad.png"));
        const qltest::ProcessRun r = run({QStringLiteral("-s"), QStringLiteral("256"), input, output});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // the document and the case
        // Memory is checked on the plain build (the sanitizers' shadow
        // memory would count); speed lives in bench_thumbnailer.
        if (!kThumbnailerSanitized) {
            EXPECT_LT(r.peakKilobytes, 200 * 1024);
        }
    }
    // Nothing drawn leaves an earlier output as it was.
    const QString output = dir.filePath(QStringLiteral("kept.png"));
    ASSERT_TRUE(qltest::writeFile(output, "earlier"));
    EXPECT_EQ(run({QStringLiteral("--"), dir.filePath(QStringLiteral("missing.anm")), output}).exitCode, 1);
    QFile kept(output);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

// A named pipe, a socket, a folder or a device given as the document is
// refused at once (no reader may block on it or read it without end).
TEST_F(ThumbnailerProgramTest, PathsThatAreNoFilesAreRefusedAtOnce)
{
    std::vector<testsupport::SpecialFile> files = testsupport::makeSpecialFiles(dir.path(), QStringLiteral("Show.anm"));
    files.push_back({"the device itself", QStringLiteral("/dev/zero")});
    testsupport::HangGuard guard(60, "the thumbnailer given paths that are no files");
    for (const testsupport::SpecialFile& file : files) {
        SCOPED_TRACE(file.kind);
        const QString output = dir.filePath(QStringLiteral("none.png"));
        const qltest::ProcessRun r = run({file.path, output});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

namespace {

// The program run with the error text it writes.
struct ThumbnailerOutcome {
    int exitCode = -1;
    QString error;
    QString output;
};

ThumbnailerOutcome runWithErrors(const QString& program, const QStringList& arguments,
                                 const std::function<void()>& inChild = {})
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : kThumbnailerNoDisplay)
        environment.remove(name);
    p.setProcessEnvironment(environment);
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(program, arguments);
    ThumbnailerOutcome outcome;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = p.exitCode();
    outcome.error = QString::fromLocal8Bit(p.readAllStandardError());
    outcome.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return outcome;
}

} // namespace

// A write that fails says what the system said.
TEST_F(ThumbnailerProgramTest, AFailedWriteGivesTheSystemsReason)
{
    // Files may not grow past 64 bytes (and passing that is no signal).
    const QString output = dir.filePath(QStringLiteral("out.png"));
    const ThumbnailerOutcome tooLarge = runWithErrors(kThumbnailerProgram, {document, output}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_TRUE(tooLarge.error.contains(QStringLiteral("cannot write %1: File too large").arg(output)))
        << tooLarge.error.toStdString();
    EXPECT_FALSE(tooLarge.error.contains(QStringLiteral("Unknown error")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Scene.anm")});

    // A full disk: a file system of its own, filled, in a mount namespace
    // where one may be made.
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k none \"$1\" || exit 77; "
        "dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null; "
        "exec \"$2\" \"$3\" \"$1/out.png\"");
    const ThumbnailerOutcome full =
        runWithErrors(unshare, {QStringLiteral("-rm"), sh, QStringLiteral("-c"), script, QStringLiteral("sh"), disk,
                                kThumbnailerProgram, document});
    if (unshare.isEmpty() || full.exitCode == 77 || full.exitCode == -1 || full.error.contains(QStringLiteral("unshare")))
        GTEST_SKIP() << "no file system of its own can be mounted here: " << full.error.toStdString();
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.error.contains(QStringLiteral("No space left on device"))) << full.error.toStdString();
    EXPECT_FALSE(full.error.contains(QStringLiteral("Unknown error")));
}

// A thumbnail service may make the output file itself and read the result
// through the descriptor it keeps: the PNG is written into that file. What
// a failed write leaves there is never taken for a picture.
TEST_F(ThumbnailerProgramTest, TheOutputFileIsWrittenWhereItIs)
{
    const QString output = dir.filePath(QStringLiteral("held.png"));
    ASSERT_TRUE(qltest::writeFile(output, QByteArray()));
    QFile held(output);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(run({QStringLiteral("-s"), QStringLiteral("128"), document, output}).exitCode, 0);
    QImageReader reader(&held, "png");
    EXPECT_EQ(reader.read().size(), QSize(128, 85)) << reader.errorString().toStdString();
    held.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary beside it

    // Files may not grow past 64 bytes: the write fails, or (the signal
    // left to its default) the program dies in the middle of it.
    const struct {
        const char* name;
        bool killed;
    } cases[] = {{"the write fails", false}, {"the program dies while it writes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qltest::writeFile(output, QByteArray("an earlier thumbnail")));
        const bool killed = c.killed;
        const ThumbnailerOutcome outcome = runWithErrors(kThumbnailerProgram, {document, output}, [killed] {
            ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(outcome.exitCode, killed ? -1 : 1) << outcome.error.toStdString();
        const QByteArray left = testsupport::readFile(output);
        if (!killed) {
            EXPECT_TRUE(left.isEmpty()) << left.size();
        }
        EXPECT_FALSE(left.startsWith("\x89PNG"));
        EXPECT_FALSE(left.contains("earlier"));
        EXPECT_FALSE(QImageReader(output).canRead());
    }
}

// An output that is a link, or the document itself under its own path or
// another name, is refused: the document, the file a link names and the
// link are left byte for byte as they were.
TEST_F(ThumbnailerProgramTest, ALinkOrTheDocumentAsOutputIsRefusedAndLeftAlone)
{
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(qltest::writeFile(notes, "the user's notes\n"));
    const QByteArray documentBytes = testsupport::readFile(document);
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    struct Case {
        const char* what;
        QString output;
        std::function<bool()> make; // makes the output
    };
    const QString symlink = dir.filePath(QStringLiteral("out.png"));
    const QString hardLink = dir.filePath(QStringLiteral("same.png"));
    const Case cases[] = {
        {"a link to another file", symlink, [&] { return QFile::link(notes, symlink); }},
        {"a link to nothing", symlink, [&] { return QFile::link(missing, symlink); }},
        {"a link to the document", symlink, [&] { return QFile::link(document, symlink); }},
        {"the document's own path", document, [] { return true; }},
        {"another name of the document", hardLink,
         [&] { return ::link(QFile::encodeName(document).constData(), QFile::encodeName(hardLink).constData()) == 0; }},
        {"another name of another file", hardLink,
         [&] { return ::link(QFile::encodeName(notes).constData(), QFile::encodeName(hardLink).constData()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const QString linkTarget = QFileInfo(c.output).symLinkTarget();
        const ThumbnailerOutcome outcome =
            runWithErrors(kThumbnailerProgram, {QStringLiteral("-s"), QStringLiteral("256"), document, c.output});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("cannot write %1").arg(c.output))) << outcome.error.toStdString();
        EXPECT_EQ(testsupport::readFile(document), documentBytes);
        EXPECT_EQ(testsupport::readFile(notes), QByteArray("the user's notes\n"));
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(QFileInfo(c.output).symLinkTarget(), linkTarget);
        if (c.output != document)
            QFile::remove(c.output);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name).join(QLatin1Char('|')).toStdString(),
              "Scene.anm|notes.txt");
}

// -h and --help print what the program takes, and do nothing else.
TEST_F(ThumbnailerProgramTest, HelpPrintsTheUsage)
{
    for (const QStringList& arguments : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
                                         QStringList{document, dir.filePath(QStringLiteral("o.png")), QStringLiteral("-h")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ThumbnailerOutcome outcome = runWithErrors(kThumbnailerProgram, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.output.startsWith(QStringLiteral("usage: animora-thumbnailer [-s SIZE] [--preview] INPUT OUTPUT\n")))
            << outcome.output.toStdString();
        EXPECT_TRUE(outcome.output.contains(QStringLiteral("--help"))) << outcome.output.toStdString();
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("o.png"))));
    }
}

TEST_F(ThumbnailerProgramTest, ArgumentsAreCheckedBeforeAnythingIsRead)
{
    const QString out = dir.filePath(QStringLiteral("o.png"));
    for (const QStringList& bad :
         {QStringList{}, QStringList{document}, QStringList{QStringLiteral("-s"), QStringLiteral("0"), document, out},
          QStringList{QStringLiteral("-s"), QStringLiteral("big"), document, out},
          QStringList{QStringLiteral("-s"), QStringLiteral("-4"), document, out},
          QStringList{QStringLiteral("--bogus"), document, out}, QStringList{document, out, out},
          QStringList{document, out, QStringLiteral("-s")}}) {
        SCOPED_TRACE(bad.join(QLatin1Char(' ')).toStdString());
        QString error;
        EXPECT_FALSE(ParseThumbnailerArguments(bad, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(run(bad).exitCode, 2);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    const std::optional<ThumbnailerOptions> ok = ParseThumbnailerArguments(
        {QStringLiteral("--preview"), QStringLiteral("-s"), QStringLiteral("64"), QStringLiteral("--"),
         QStringLiteral("-odd name.anm"), out},
        nullptr);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->preview);
    EXPECT_EQ(ok->size, 64);
    EXPECT_EQ(ok->input, QStringLiteral("-odd name.anm"));
    EXPECT_EQ(ok->output, out);
}

// The dynamic section of the program: no widgets, no GL, no media.
TEST(ThumbnailerLinkTest, LinksNoWidgetsGLOrMedia)
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    ASSERT_FALSE(readelf.isEmpty());
    QProcess p;
    p.start(readelf, {QStringLiteral("-d"), kThumbnailerProgram});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
    QStringList needed;
    const QRegularExpression line(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (auto it = line.globalMatch(text); it.hasNext();)
        needed += it.next().captured(1);
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Gui.so.6"))) << text.toStdString();
    const QRegularExpression forbidden(
        QStringLiteral("^lib(Qt6(Widgets|OpenGL|OpenGLWidgets)|GL|GLX|OpenGL|EGL|GLU|av[a-z]+|sw(scale|resample))\\.so"));
    for (const QString& library : needed)
        EXPECT_FALSE(forbidden.match(library).hasMatch()) << library.toStdString();
}

// Installed into a prefix as a package would be: the type is known by its
// glob once the database is updated, and the .thumbnailer's Exec line,
// filled as a file manager fills it, writes the PNG without a display.
// The thumbnailer's install component alone: it needs neither the editor
// nor the player built (tests/Shell/InstallTest.cpp installs everything).
TEST(ThumbnailerInstallTest, InstalledFilesNameTheTypeAndRunTheThumbnailer)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QString error;
    ASSERT_TRUE(qltest::installThumbnailer(kThumbnailerProgram, prefix.path(), &error)) << error.toStdString();

    const QString share = prefix.filePath(QStringLiteral("share"));
    const QString bin = prefix.filePath(QStringLiteral("bin/animora-thumbnailer"));
    ASSERT_TRUE(QFileInfo(bin).isExecutable());
    ASSERT_TRUE(QFileInfo::exists(share + QStringLiteral("/mime/packages/animora.xml")));

    QTemporaryDir docs;
    const QString document = docs.filePath(QStringLiteral("My Scene.anm"));
    ASSERT_TRUE(qltest::writeFile(document, qltest::documentBytes(qltest::standardQuickLookDict())));
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), share);
    env.insert(QStringLiteral("XDG_DATA_HOME"), docs.filePath(QStringLiteral("nothing")));
    gio.setProcessEnvironment(env);
    gio.start(QStandardPaths::findExecutable(QStringLiteral("gio")),
              {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), document});
    ASSERT_TRUE(gio.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(gio.readAllStandardOutput()).contains(QStringLiteral("application/x-animora-document")))
        << gio.readAllStandardError().toStdString();

    // The .thumbnailer entry, read as a file manager reads it.
    QFile entryFile(share + QStringLiteral("/thumbnailers/animora.thumbnailer"));
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entryFile.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.value(0), QStringLiteral("[Thumbnailer Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("TryExec=animora-thumbnailer")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-animora-document;")));
    QString exec;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("Exec=")))
            exec = l.mid(5);
    ASSERT_EQ(exec, QStringLiteral("animora-thumbnailer -s %s %i %o"));
    const QString output = docs.filePath(QStringLiteral("thumb.png"));
    QStringList argv = exec.split(QLatin1Char(' '));
    for (QString& a : argv) {
        if (a == QLatin1String("%s"))
            a = QStringLiteral("128");
        else if (a == QLatin1String("%i"))
            a = document;
        else if (a == QLatin1String("%o"))
            a = output;
    }
    // TryExec and Exec name the program on PATH: the prefix's own.
    ASSERT_EQ(argv.takeFirst(), QStringLiteral("animora-thumbnailer"));
    const qltest::ProcessRun r = qltest::runProgram(bin, argv, kThumbnailerNoDisplay);
    ASSERT_EQ(r.exitCode, 0);
    const QImage png(output);
    EXPECT_EQ(png.size(), QSize(128, 85));
}

} // namespace
