/*
 * Checks the GVUtilities calls for zip archives, file names, links, favourite folders, sizes,
 * dates and rounded outlines against real files in a scratch folder. The archive tests build their
 * input with libzip directly or edit the finished bytes, then pass it to UnzipData or
 * UnzipDataToFolder and look at both the answer and what is left on disk. Two tests touch state
 * outside their scratch folder, the GTK bookmarks file and the process-wide handler for file URLs,
 * and put it back before their last checks. UrlRecorder has a slot called by name, which is why
 * the moc output is included at the end.
 */
#include "Classes/Document/GVUtilities.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Tags.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <zip.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Random bytes
// hardly compress, which keeps the zipped form about as long as the input.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    // The buffer starts with undefined content; the loop below must fill it to the last byte.
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(gen.generate() & 0xff);
    return out;
}

// One member for makeZip. A name ending in a slash with empty data becomes a folder entry.
// unixMode is a full st_mode, type bits included, so 0120777 makes a symbolic link whose data is
// the link's target.
struct ZipEntrySpec {
    QByteArray name;
    QByteArray data;
    quint32 unixMode = 0; // 0: leave libzip's default attributes
};

// An archive made with libzip directly, so names and attributes can be
// anything, hostile ones included.
QByteArray makeZip(const std::vector<ZipEntrySpec>& entries, bool store = false)
{
    zip_error_t error;
    zip_error_init(&error);
    // Starts from an empty in-memory source, so the archive is written to a buffer and not to a
    // file.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    // zip_close drops the archive's own reference to the source. This extra one keeps the finished
    // bytes readable afterwards, and is given back by zip_source_free at the end.
    zip_source_keep(src);
    for (const ZipEntrySpec& e : entries) {
        // The last argument 0 means libzip neither copies nor frees the data. It is read only when
        // zip_close writes the archive, so the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t index = e.name.endsWith('/') && e.data.isEmpty()
                                      ? zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_RAW)
                                      : zip_file_add(za, e.name.constData(), s, ZIP_FL_ENC_RAW);
        // zip_file_add takes over the source when it succeeds, but zip_dir_add has no use for one,
        // so for a folder entry it still belongs to this function.
        if (e.name.endsWith('/') && e.data.isEmpty())
            zip_source_free(s);
        EXPECT_GE(index, 0) << e.name.constData();
        if (store)
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // Unix archives keep the mode in the upper 16 bits of the external attributes: 0100755 is
        // 0x81ED and is stored as 0x81ED0000. The host system must be set to Unix too, or a reader
        // would not take these bits for a mode.
        if (e.unixMode)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // The archive is written into src here, and za is gone afterwards. Asking src for its size
    // before this point would not give the size of the finished archive.
    EXPECT_EQ(zip_close(za), 0);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_source_stat(src, &st);
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_source_open(src);
    zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&error);
    return out;
}

// Member names of an archive.
QStringList memberNames(const QByteArray& archive)
{
    // Data that cannot be opened as an archive gives an empty list, the same as an archive without
    // members.
    QStringList names;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za) {
        // The source passes to the archive only when opening succeeds; after a failure it has to
        // be freed here.
        zip_source_free(src);
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    // zip_discard closes without writing and frees the source along with the archive.
    zip_discard(za);
    // Sorted so that the expected lists don't depend on the order in which members were added. A
    // leading dot sorts before letters.
    names.sort();
    return names;
}

// Everything below a folder, relative, sorted.
QStringList treeOf(const QString& folder)
{
    QStringList out;
    // Hidden brings in dot files and System brings in dangling links, so leftovers of either kind
    // show up. Without FollowSymlinks, a link to a folder is listed but not entered. A folder that
    // doesn't exist gives an empty list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Replaces every occurrence of a 32-bit little-endian field value at the
// given offset after each signature.
void patchSizeFields(QByteArray& zip, quint32 newSize)
{
    // Writes the lowest byte first, as zip fields are stored: 10 becomes 0A 00 00 00.
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    for (qsizetype i = 0; i + 4 <= zip.size(); ++i) {
        // Both copies of the size are changed, so the local header and the central directory still
        // agree with each other. The field lies two bytes further on in the central directory
        // because that record has one more 16-bit version field in front. The search goes by
        // signature alone, so member data must not contain these byte sequences.
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4))
            put32(i + 22, newSize); // local header: uncompressed size
        else if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4))
            put32(i + 24, newSize); // central directory: uncompressed size
    }
}

// Sets or clears the immutable attribute and tells whether that worked. False also covers a path
// that can't be opened, a file system without such attributes, and a process without the privilege
// to change this one.
bool setImmutable(const QString& path, bool on)
{
    // Read-only access is enough for the ioctl, and an immutable file could not be opened for
    // writing. O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Starts from the flags just read and changes one bit, so that the file's other attributes
        // are kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// False also stands for a file that can't be opened or a file system without these attributes, so
// only true is a firm answer.
bool isImmutable(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool on = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    return on;
}

} // namespace

// --- Zip and unzip -------------------------------------------------------------------

TEST(GVUtilitiesZip, DataRoundTrip)
{
    GVUtilities u;
    // Three kinds of payload: noise that hardly compresses, a few bytes of text, and 1 MiB of
    // zeros. The last shrinks to a tiny fraction, so it also shows that a high compression ratio
    // alone is no reason to refuse an archive.
    for (const QByteArray& bytes : {randomBytes(300000, 1), QByteArray("short text"), QByteArray(1 << 20, '\0')}) {
        const QByteArray zipped = u.ZipData(bytes, QStringLiteral("payload.bin"));
        ASSERT_FALSE(zipped.isNull());
        EXPECT_EQ(memberNames(zipped), QStringList{QStringLiteral("payload.bin")});
        EXPECT_EQ(u.UnzipData(zipped, QStringLiteral("payload.bin")), bytes);
        // A member that isn't in the archive gives a null array, as a failure does.
        EXPECT_TRUE(u.UnzipData(zipped, QStringLiteral("other.bin")).isNull());
    }
    // An empty member is empty data, not a failure.
    const QByteArray emptyZip = u.ZipData(QByteArray(), QStringLiteral("empty"));
    ASSERT_FALSE(emptyZip.isNull());
    const QByteArray empty = u.UnzipData(emptyZip, QStringLiteral("empty"));
    // Callers tell failure from an empty member by isNull alone; isEmpty is true for both, so both
    // properties are checked.
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    // Names with blanks and non-ASCII letters survive.
    const QString name = QStringLiteral("Späť file.txt");
    EXPECT_EQ(u.UnzipData(u.ZipData("x", name), name), QByteArray("x"));
    // A name that is no plain file name is refused.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("..")})
        EXPECT_TRUE(u.ZipData("x", bad).isNull()) << bad.toStdString();
}

TEST(GVUtilitiesZip, BrokenArchivesAnswerNil)
{
    GVUtilities u;
    const QByteArray good = u.ZipData(randomBytes(5000, 2), QStringLiteral("m"));
    QByteArray flipped = good;
    // The fixed part of a local header takes 30 bytes and the name here is one letter, so with no
    // extra fields the data starts at offset 31. The XOR with a nonzero value is bound to change
    // the byte, whatever it was.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55); // inside the compressed data
    // Half an archive lacks the central directory, which stands at the end of a zip file.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a zip at all"), randomBytes(4000, 3),
                                good.left(good.size() / 2), flipped};
    for (const QByteArray& data : cases)
        EXPECT_TRUE(u.UnzipData(data, QStringLiteral("m")).isNull());
}

TEST(GVUtilitiesZip, SizesBeyondWhatIsDeclaredAreRefused)
{
    GVUtilities u;
    ScratchDir dir;
    // An entry that declares more than the limit (a zip bomb's header).
    QByteArray huge = makeZip({{"big", QByteArray(1000, 'a')}}, true);
    // 0xF0000000 is 4026531840 bytes, against 1000 really stored. It stays below 0xFFFFFFFF, the
    // value that would send a reader to the zip64 fields.
    patchSizeFields(huge, 0xF0000000u);
    EXPECT_TRUE(u.UnzipData(huge, QStringLiteral("big")).isNull());
    QString error;
    EXPECT_FALSE(u.UnzipDataToFolder(huge, dir.file(QStringLiteral("out")), &error));
    EXPECT_FALSE(error.isEmpty());
    // An entry that expands past what it declares.
    QByteArray liar = makeZip({{"liar", QByteArray(100000, 'b')}});
    patchSizeFields(liar, 10);
    EXPECT_TRUE(u.UnzipData(liar, QStringLiteral("liar")).isNull());
    EXPECT_FALSE(u.UnzipDataToFolder(liar, dir.file(QStringLiteral("out")), &error));
    // Covers both attempts at once: neither may leave the out folder or a partly written member
    // behind.
    EXPECT_TRUE(treeOf(dir.path()).isEmpty());
}

TEST(GVUtilitiesZip, ZipFileOfAFileAndOfAFolder)
{
    GVUtilities u;
    ScratchDir dir;
    const QString single = dir.file(QStringLiteral("single.txt"));
    ASSERT_TRUE(writeFile(single, "one file"));
    const QByteArray one = u.ZipFile(single);
    EXPECT_EQ(memberNames(one), QStringList{QStringLiteral("single.txt")});
    EXPECT_EQ(u.UnzipData(one, QStringLiteral("single.txt")), QByteArray("one file"));

    // A folder: every file under its own name, hidden ones too; a link to
    // a file gives its target's bytes; a link to a folder is not followed.
    const QString tree = dir.file(QStringLiteral("tree"));
    // The tree has one entry for each rule: nested files, a hidden file, an empty folder, a link
    // to a file, a link to a folder and a dangling link.
    ASSERT_TRUE(QDir().mkpath(tree + "/sub/deeper"));
    ASSERT_TRUE(QDir().mkpath(tree + "/empty"));
    const QByteArray binary = randomBytes(70000, 4);
    ASSERT_TRUE(writeFile(tree + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(tree + "/sub/b.bin", binary));
    ASSERT_TRUE(writeFile(tree + "/sub/deeper/.hidden", "secret"));
    ASSERT_TRUE(QFile::link(tree + "/a.txt", tree + "/sub/alink"));
    ASSERT_TRUE(QFile::link(tree + "/sub", tree + "/dirlink"));
    ASSERT_TRUE(QFile::link(tree + "/nowhere", tree + "/dangling"));
    const QByteArray folderZip = u.ZipFile(tree);
    // Only four names appear. The empty folder, the link to a folder and the dangling link add
    // nothing. Had dirlink been followed, b.bin would have turned up a second time under the same
    // name.
    EXPECT_EQ(memberNames(folderZip),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("a.txt"), QStringLiteral("alink"),
                           QStringLiteral("b.bin")}));
    EXPECT_EQ(u.UnzipData(folderZip, QStringLiteral("b.bin")), binary);
    EXPECT_EQ(u.UnzipData(folderZip, QStringLiteral("alink")), QByteArray("alpha"));
    // The same archive read from a file on disk.
    const QString archive = dir.file(QStringLiteral("tree.zip"));
    ASSERT_TRUE(writeFile(archive, folderZip));
    EXPECT_EQ(u.UnzipFile(archive, QStringLiteral(".hidden")), QByteArray("secret"));
    EXPECT_TRUE(u.UnzipFile(archive, QStringLiteral("sub/b.bin")).isNull()); // names were junked
    EXPECT_TRUE(u.UnzipFile(dir.file(QStringLiteral("missing.zip")), QStringLiteral("a.txt")).isNull());
    EXPECT_TRUE(u.UnzipFile(single, QStringLiteral("a.txt")).isNull()); // not an archive

    // Nothing there, nothing to archive, or two files one name: null.
    EXPECT_TRUE(u.ZipFile(dir.file(QStringLiteral("missing"))).isNull());
    EXPECT_TRUE(u.ZipFile(tree + "/empty").isNull());
    // Paths are dropped in the archive, so a.txt and sub/a.txt would both become a.txt. The call
    // refuses the whole folder rather than lose one of them. This file is added last because it
    // spoils the tree for the checks above.
    ASSERT_TRUE(writeFile(tree + "/sub/a.txt", "clash"));
    EXPECT_TRUE(u.ZipFile(tree).isNull());
}

TEST(GVUtilitiesZip, ExtractsAWellFormedArchive)
{
    GVUtilities u;
    ScratchDir dir;
    const QByteArray data = randomBytes(12345, 5);
    // There is no entry for folder/inner, so the extractor has to make that parent itself. Only
    // tool carries a mode, with the executable bits set.
    const QByteArray zip = makeZip({{"top.txt", "top"},
                                    {"folder/", {}},
                                    {"folder/inner/deep.bin", data},
                                    {"tool", "#!", 0100755}});
    // None of x, y and out exists yet; the target and its parents are made on the way.
    const QString out = dir.file(QStringLiteral("x/y/out"));
    QString error;
    ASSERT_TRUE(u.UnzipDataToFolder(zip, out, &error)) << error.toStdString();
    EXPECT_EQ(treeOf(out), (QStringList{QStringLiteral("folder"), QStringLiteral("folder/inner"),
                                        QStringLiteral("folder/inner/deep.bin"), QStringLiteral("tool"),
                                        QStringLiteral("top.txt")}));
    EXPECT_EQ(readFile(out + "/folder/inner/deep.bin"), data);
    EXPECT_EQ(readFile(out + "/top.txt"), QByteArray("top"));
    EXPECT_TRUE(QFileInfo(out + "/tool").isExecutable());
    EXPECT_FALSE(QFileInfo(out + "/top.txt").isExecutable());
}

TEST(GVUtilitiesZip, HostileArchivesAreRefusedWhole)
{
    GVUtilities u;
    const QByteArray harmless = "harmless";
    struct Case {
        const char* why;
        std::vector<ZipEntrySpec> entries;
    };
    // Many cases put an acceptable member first. An extractor that checks names while it writes
    // would leave ok.txt behind, so these cases demand that the whole list is checked before
    // anything is written. The modes 0120777 and 0020644 mark a symbolic link and a character
    // device.
    const std::vector<Case> cases = {
        {"parent folder", {{"ok.txt", harmless}, {"../evil", "x"}}},
        {"parent deeper", {{"ok.txt", harmless}, {"a/../../evil", "x"}}},
        {"absolute", {{"ok.txt", harmless}, {"/abs", "x"}}},
        {"absolute into tmp", {{"/tmp/animora-evil-test", "x"}}},
        {"backslash", {{"ok.txt", harmless}, {"a\\b", "x"}}},
        {"backslash parent", {{"..\\evil", "x"}}},
        {"colon", {{"ok.txt", harmless}, {"c:d", "x"}}},
        {"drive", {{"C:/evil", "x"}}},
        {"symlink entry", {{"ok.txt", harmless}, {"link", "/etc/passwd", 0120777}}},
        {"symlink then write through", {{"link", "..", 0120777}, {"link/evil", "x"}}},
        {"device entry", {{"dev", "", 0020644}}},
        {"dot component", {{"a/./b", "x"}}},
        {"empty component", {{"a//b", "x"}}},
        {"control character", {{"a\nb", "x"}}},
        {"file and folder", {{"same", "x"}, {"same/inner", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const QByteArray zip = makeZip(c.entries);
        ASSERT_FALSE(zip.isEmpty());
        // The target lies two levels down, so that ../evil would end up as target/evil, still
        // inside the scratch folder where treeOf finds it.
        const QString out = dir.file(QStringLiteral("target/inside"));
        QString error;
        EXPECT_FALSE(u.UnzipDataToFolder(zip, out, &error));
        EXPECT_FALSE(error.isEmpty());
        // Nothing written at all: not even the target folder.
        EXPECT_TRUE(treeOf(dir.path()).isEmpty()) << treeOf(dir.path()).join(' ').toStdString();
        // These places lie outside the scratch folder, where treeOf can't see them.
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("../evil")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/animora-evil-test")));
    }

    // One name twice (libzip will not write that, so the bytes are edited).
    ScratchDir dir;
    // The two names have equal length, so renaming one in the bytes leaves offsets and sizes
    // valid. The replacement reaches the local header and the central directory alike.
    QByteArray twice = makeZip({{"same", "x"}, {"samf", "y"}}, true);
    twice.replace("samf", "same");
    EXPECT_FALSE(u.UnzipDataToFolder(twice, dir.file(QStringLiteral("out"))));
    EXPECT_TRUE(treeOf(dir.path()).isEmpty());
}

TEST(GVUtilitiesZip, ALinkAlreadyInTheTargetIsNotWrittenThrough)
{
    GVUtilities u;
    ScratchDir dir;
    const QString outside = dir.file(QStringLiteral("outside"));
    const QString target = dir.file(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(target));
    // Two kinds of link stand in the target: sub leads to an existing folder, and leaf dangles
    // towards a file that writing through it would create in outside.
    ASSERT_TRUE(QFile::link(outside, target + "/sub"));
    ASSERT_TRUE(QFile::link(outside + "/victim", target + "/leaf"));

    QString error;
    EXPECT_FALSE(u.UnzipDataToFolder(makeZip({{"sub/evil", "x"}}), target, &error));
    // first comes before leaf, so it can already be on disk when leaf fails. That makes this call
    // a test of the clean-up, in a target folder that existed beforehand and so can't simply be
    // deleted.
    EXPECT_FALSE(u.UnzipDataToFolder(makeZip({{"first", "1"}, {"leaf", "x"}}), target, &error));
    EXPECT_TRUE(treeOf(outside).isEmpty());
    // What was written before the failure is taken away again.
    EXPECT_FALSE(QFileInfo::exists(target + "/first"));
}

// --- Folders and names --------------------------------------------------------------

TEST(GVUtilities, CreateFolderWithFoldersInBetween)
{
    GVUtilities u;
    ScratchDir dir;
    const QString deep = dir.file(QStringLiteral("a/b/c"));
    EXPECT_TRUE(u.CreateFolderWithFoldersInBetween(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // An existing folder counts as success, so callers need not look first.
    EXPECT_TRUE(u.CreateFolderWithFoldersInBetween(deep)); // already there
    const QString file = dir.file(QStringLiteral("file"));
    ASSERT_TRUE(writeFile(file, "x"));
    // An existing file at the path is a failure and must be left as it is. The same goes for a
    // file where a parent folder would be needed.
    EXPECT_FALSE(u.CreateFolderWithFoldersInBetween(file));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(u.CreateFolderWithFoldersInBetween(file + "/below"));
    EXPECT_FALSE(u.CreateFolderWithFoldersInBetween(QString()));
}

TEST(GVUtilities, FindUniqueNameInFolder)
{
    GVUtilities u;
    ScratchDir dir;
    const QString a = dir.file(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(a));
    for (const char* name : {"b.png", "b_1.png", "readme", "arch.tar.gz", ".profile"})
        ASSERT_TRUE(writeFile(a + '/' + name, "x"));
    ASSERT_TRUE(QFile::link(a + "/nowhere", a + "/c_1.txt")); // a dangling link takes its name
    ASSERT_TRUE(writeFile(a + "/c.txt", "x"));

    struct Case {
        QString in;
        bool ok;
        QString out;
    };
    // The number goes before the last extension: b.png finds b_1.png taken and becomes b_2.png,
    // and arch.tar.gz becomes arch.tar_1.gz. The dot at the start of .profile doesn't begin an
    // extension. For c.txt the first candidate is a dangling link, which a plain exists() test
    // would report as free. A name that is free already comes back unchanged.
    const Case cases[] = {
        {a + "/b.png", true, a + "/b_2.png"},
        {a + "/readme", true, a + "/readme_1"},
        {a + "/arch.tar.gz", true, a + "/arch.tar_1.gz"},
        {a + "/.profile", true, a + "/.profile_1"},
        {a + "/c.txt", true, a + "/c_2.txt"},
        {a + "/free.png", true, a + "/free.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        // The call rewrites its argument, so it works on a copy and the table keeps the input.
        QString p = c.in;
        EXPECT_EQ(u.FindUniqueNameInFolder(&p), c.ok);
        EXPECT_EQ(p, c.out);
    }
    EXPECT_FALSE(u.FindUniqueNameInFolder(nullptr));
}

TEST(GVUtilities, FindUniqueNameStopsAtTheFileNameByteLimit)
{
    GVUtilities u;
    ScratchDir dir;
    const QString e = QStringLiteral("é"); // two bytes in UTF-8
    // 125 "é" + ".png": 254 bytes, a legal name; "_1" makes 256 bytes.
    const QString tooLong = dir.file(e.repeated(125) + ".png");
    ASSERT_TRUE(writeFile(tooLong, "x"));
    QString p = tooLong;
    EXPECT_FALSE(u.FindUniqueNameInFolder(&p));
    // After a failure the argument still holds the original path, not a half-built candidate.
    EXPECT_EQ(p, tooLong);
    // One byte less and the free name is exactly 255 bytes.
    const QString justFits = dir.file(e.repeated(124) + "a.png");
    ASSERT_TRUE(writeFile(justFits, "x"));
    p = justFits;
    EXPECT_TRUE(u.FindUniqueNameInFolder(&p));
    EXPECT_EQ(QFileInfo(p).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(writeFile(p, "y")); // the file system takes it
}

TEST(GVUtilities, RenameItem)
{
    GVUtilities u;
    ScratchDir dir;
    const QString from = dir.file(QStringLiteral("old.txt"));
    ASSERT_TRUE(writeFile(from, "content"));
    EXPECT_TRUE(u.RenameItem(from, QStringLiteral("new.txt")));
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("new.txt"))), QByteArray("content"));

    // An existing destination is never replaced.
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("other.txt")), "other"));
    // A plain rename() would silently replace the destination on Linux, so both files are read
    // afterwards to show that neither changed.
    EXPECT_FALSE(u.RenameItem(dir.file(QStringLiteral("new.txt")), QStringLiteral("other.txt")));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("other.txt"))), QByteArray("other"));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("new.txt"))), QByteArray("content"));

    // Folders rename too; a write-protected file is not locked.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("folder"))));
    EXPECT_TRUE(u.RenameItem(dir.file(QStringLiteral("folder")), QStringLiteral("renamed")));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("renamed"))).isDir());
    // Renaming needs write access to the folder, not to the file, so a read-only file must still
    // rename.
    QFile::setPermissions(dir.file(QStringLiteral("other.txt")), QFileDevice::ReadOwner);
    EXPECT_TRUE(u.RenameItem(dir.file(QStringLiteral("other.txt")), QStringLiteral("ro.txt")));

    // Names that would move the item elsewhere, and missing items.
    EXPECT_FALSE(u.RenameItem(dir.file(QStringLiteral("new.txt")), QStringLiteral("renamed/x.txt")));
    EXPECT_FALSE(u.RenameItem(dir.file(QStringLiteral("new.txt")), QStringLiteral("..")));
    EXPECT_FALSE(u.RenameItem(dir.file(QStringLiteral("missing")), QStringLiteral("y")));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("new.txt"))));
}

TEST(GVUtilities, RenameItemKeepsALockedItemLocked)
{
    GVUtilities u;
    ScratchDir dir;
    const QString from = dir.file(QStringLiteral("locked.txt"));
    ASSERT_TRUE(writeFile(from, "locked"));
    // Setting the attribute needs a privilege and a file system that supports it, so the test is
    // skipped where either is lacking.
    if (!setImmutable(from, true)) {
        GTEST_SKIP() << "this process may not set the immutable attribute here";
    }
    const QString to = dir.file(QStringLiteral("still locked.txt"));
    // Linux refuses to rename an immutable file, so success means the lock was lifted for the
    // move; it must be set again under the new name.
    const bool renamed = u.RenameItem(from, QStringLiteral("still locked.txt"));
    // Read before the clean-up below, which clears the attribute. The attribute is cleared on both
    // paths, because the file is at one or the other depending on the outcome, and a locked file
    // could not be deleted with the scratch folder.
    const bool lockedAfter = isImmutable(to);
    setImmutable(from, false);
    setImmutable(to, false);
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(lockedAfter);
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readFile(to), QByteArray("locked"));
}

TEST(GVUtilities, RelativePathOf)
{
    GVUtilities u;
    struct Case {
        const char* path;
        const char* base;
        const char* relative;
    };
    // The base is a file, so its last component doesn't count as a folder. From /Users/x/doc/d.anm
    // to /Users/x/media/m.png the common part is /Users/x, which leaves one step up out of doc and
    // then media/m.png. With only the root in common there is one step up for each folder of the
    // base. An absolute path against a relative one, or relative paths that share no first folder,
    // come back unchanged.
    const Case cases[] = {
        {"/Users/x/media/m.png", "/Users/x/doc/d.anm", "../media/m.png"},
        {"/Users/x/doc/m/t.png", "/Users/x/doc/d.anm", "m/t.png"},
        {"/Users/x/doc/m.png", "/Users/x/doc/d.anm", "m.png"},
        {"/Volumes/y/m.png", "/Users/x/doc/d.anm", "../../../Volumes/y/m.png"},
        {"/m.png", "/Users/x/d.anm", "../../m.png"},
        {"media/m.png", "/Users/x/doc/d.anm", "media/m.png"}, // nothing in common
        {"/a/b/c.png", "a/b/d.anm", "/a/b/c.png"},
        {"a/b/c.png", "a/d.anm", "b/c.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(u.RelativePathOf(QString::fromUtf8(c.path), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.relative));
    }
}

TEST(GVUtilities, IsStringAndStr255)
{
    GVUtilities u;
    // The order of the arguments matters: the second is the shorter text looked for in the first,
    // and a second string longer than the first can't match. Case is ignored for accented letters
    // too, and a null string on either side answers false.
    EXPECT_TRUE(u.IsString(QStringLiteral("Abcdef"), QStringLiteral("aBC")));
    EXPECT_FALSE(u.IsString(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_FALSE(u.IsString(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(u.IsString(QString(), QStringLiteral("a")));
    EXPECT_FALSE(u.IsString(QStringLiteral("a"), QString()));
    EXPECT_TRUE(u.IsString(QStringLiteral("ÉCOLE"), QStringLiteral("éco")));

    // The first byte gives the length, so 5 takes hello and ignores the rest.
    EXPECT_EQ(u.Str255ToNSString(QByteArray("\x05hello world")), QStringLiteral("hello"));
    // The size is passed because the constructor would otherwise stop at the zero byte and give an
    // empty array, which is the next case.
    EXPECT_EQ(u.Str255ToNSString(QByteArray("\x00tail", 5)), QString());
    EXPECT_EQ(u.Str255ToNSString(QByteArray()), QString());
    // The literal is split so that abc isn't read as more digits of the hex escape. The length
    // byte says 127 but three bytes follow, and those three are taken.
    EXPECT_EQ(u.Str255ToNSString(QByteArray("\x7f" "abc")), QStringLiteral("abc")); // length past the data
    // The length counts bytes, not characters: three bytes make the two characters é and !.
    EXPECT_EQ(u.Str255ToNSString(QByteArray("\x03\xc3\xa9!")), QStringLiteral("é!"));
}

// --- Links, favourites and visibility -----------------------------------------------

TEST(GVUtilities, AliasesAreSymbolicLinks)
{
    GVUtilities u;
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("target.txt"));
    ASSERT_TRUE(writeFile(file, "x"));
    // The scratch path may itself lead through links, so results are compared with the canonical
    // form.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    ASSERT_TRUE(QFile::link(file, dir.file(QStringLiteral("one"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("one")), dir.file(QStringLiteral("two"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("gone")), dir.file(QStringLiteral("dangling"))));

    // two points at one and one at the file, so the whole chain has to be followed, not just the
    // first link.
    QString p = dir.file(QStringLiteral("two"));
    EXPECT_TRUE(u.ResolveTheAlias(&p));
    EXPECT_EQ(p, canonical);
    p = file;
    EXPECT_TRUE(u.ResolveTheAlias(&p)); // no alias: true, unchanged
    EXPECT_EQ(p, file);
    // After a failure the caller's path must be unchanged.
    for (const QString& bad : {dir.file(QStringLiteral("dangling")), dir.file(QStringLiteral("missing")), QString()}) {
        p = bad;
        EXPECT_FALSE(u.ResolveTheAlias(&p));
        EXPECT_EQ(p, bad);
    }
    EXPECT_FALSE(u.ResolveTheAlias(nullptr));

    EXPECT_TRUE(u.IsAlias(dir.file(QStringLiteral("two"))));
    // The question is about the link itself, so a dangling one is still an alias, although it
    // can't be resolved.
    EXPECT_TRUE(u.IsAlias(dir.file(QStringLiteral("dangling"))));
    EXPECT_FALSE(u.IsAlias(file));
    EXPECT_FALSE(u.IsAlias(dir.file(QStringLiteral("missing"))));

    EXPECT_EQ(u.GetPathFromAliasData(dir.file(QStringLiteral("two")).toUtf8()), canonical);
    // A trailing zero byte, as left by a C string, isn't taken as part of the path.
    EXPECT_EQ(u.GetPathFromAliasData(file.toUtf8() + '\0'), canonical);
    EXPECT_TRUE(u.GetPathFromAliasData(QByteArray()).isNull());
    EXPECT_TRUE(u.GetPathFromAliasData(dir.file(QStringLiteral("dangling")).toUtf8()).isNull());
    EXPECT_TRUE(u.GetPathFromAliasData("relative/path").isNull());
}

TEST(GVUtilities, FavouriteFoldersFromUserFoldersAndBookmarks)
{
    GVUtilities u;
    ScratchDir dir;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    ASSERT_FALSE(music.isEmpty());
    // Stops the test before it writes anything if the user folders don't lie in the test home;
    // otherwise the bookmarks file written below could replace a real one.
    ASSERT_TRUE(music.startsWith(testsupport::testHome()));
    // Remembered so that the clean-up removes the music folder only if this test made it.
    const bool madeMusic = !QFileInfo::exists(music);
    ASSERT_TRUE(QDir().mkpath(music));

    const QString spaced = dir.file(QStringLiteral("My Projects"));
    const QString accented = dir.file(QStringLiteral("Média"));
    ASSERT_TRUE(QDir().mkpath(spaced));
    ASSERT_TRUE(QDir().mkpath(accented));
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("plain file")), "x"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString bookmarks = config + "/gtk-3.0/bookmarks";
    ASSERT_TRUE(QDir().mkpath(config + "/gtk-3.0"));
    // toEncoded turns the blank in My Projects into %20, so the first real blank on a line
    // separates the address from the label. Between the two usable folders stand a remote address,
    // a missing folder, a plain file and an empty line, and at the end the first folder comes
    // again under another label.
    const QByteArray lines = QUrl::fromLocalFile(spaced).toEncoded() + " Projects\n"
                             + "sftp://host/remote Remote\n"
                             + QUrl::fromLocalFile(dir.file(QStringLiteral("missing"))).toEncoded() + "\n"
                             + QUrl::fromLocalFile(dir.file(QStringLiteral("plain file"))).toEncoded() + "\n"
                             + "\n"
                             + QUrl::fromLocalFile(accented).toEncoded() + "\n"
                             + QUrl::fromLocalFile(spaced).toEncoded() + " Again\n";
    ASSERT_TRUE(writeFile(bookmarks, lines));

    const auto favourites = u.GetFavouriteUserFolders();
    QStringList paths;
    if (favourites) {
        for (const platform::Value& v : *favourites) {
            // Each favourite is a dictionary with path as its single key.
            EXPECT_TRUE(v.isDict());
            EXPECT_EQ(v.toDict().size(), 1u);
            paths << v["path"].toString();
            EXPECT_TRUE(QFileInfo(paths.last()).isDir()) << paths.last().toStdString();
        }
    }
    // The clean-up comes before the assertions below, since a failed ASSERT leaves the function at
    // once and would leave the bookmarks file for later tests.
    QFile::remove(bookmarks);
    if (madeMusic)
        QDir(music).removeRecursively();

    ASSERT_TRUE(favourites.has_value());
    EXPECT_TRUE(paths.contains(QDir::cleanPath(music)));
    // Bookmarks follow the user folders, decoded, existing folders only, once.
    const qsizetype first = paths.indexOf(spaced);
    ASSERT_GE(first, 0) << paths.join('|').toStdString();
    EXPECT_GT(first, paths.indexOf(QDir::cleanPath(music)));
    // Being direct neighbours proves that the four lines between them added nothing.
    EXPECT_EQ(paths.indexOf(accented), first + 1);
    EXPECT_EQ(paths.count(spaced), 1);
}

TEST(GVUtilities, IsInvisible)
{
    GVUtilities u;
    ScratchDir dir;
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral(".dot")), "x"));
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("shown")), "x"));
    EXPECT_TRUE(u.IsInvisible(dir.file(QStringLiteral(".dot")), true));
    EXPECT_TRUE(u.IsInvisible(dir.file(QStringLiteral(".dot")), false));
    EXPECT_FALSE(u.IsInvisible(dir.file(QStringLiteral("shown")), true));
    EXPECT_FALSE(u.IsInvisible(dir.file(QStringLiteral("shown")), false));
    // With true the name alone decides, so the item need not exist. With false a missing item is
    // an error.
    EXPECT_TRUE(u.IsInvisible(dir.file(QStringLiteral(".missing")), true));
    EXPECT_FALSE(u.IsInvisible(dir.file(QStringLiteral(".missing")), false)); // an error answers false
}

namespace {
// Collects the addresses the program asks the desktop to open, so that nothing is started during
// the test.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this through the meta-object by the name open, so it must stay a slot
    // with a single QUrl argument, and the class needs Q_OBJECT.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

TEST(GVUtilities, RevealOrOpenFollowsTheTag)
{
    GVUtilities u;
    // A service name that nobody answers to forces the fallback, whatever desktop the test runs
    // on.
    u.setFileManagerService(QStringLiteral("org.animora.test.NoFileManagerHere"));
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("movie.mov"));
    ASSERT_TRUE(writeFile(file, "x"));
    UrlRecorder recorder;
    // The handler is registered for the whole process and points at a local object, so it has to
    // be removed before the test returns.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");

    QObject item;
    platform::setRepresentedObject(&item, file);
    platform::setTag(&item, 1);
    u.RevealOrOpenInFinder(&item);
    // Tag 1 opens the file itself, and the address is recorded before the call returns, with no
    // event processing.
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(file));

    // Tag 0 reveals; with no file manager answering, the folder opens.
    platform::setTag(&item, 0);
    u.RevealOrOpenInFinder(&item);
    // The fallback happens only after the attempt to reach the file manager has failed, which may
    // need the event loop. The loop ends as soon as the second address arrives and gives up after
    // ten seconds.
    QDeadlineTimer deadline(10000);
    while (recorder.urls.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(dir.path()));

    // Other tags, no path and no sender do nothing.
    platform::setTag(&item, 2);
    u.RevealOrOpenInFinder(&item);
    QObject empty;
    platform::setTag(&empty, 1);
    u.RevealOrOpenInFinder(&empty);
    u.RevealOrOpenInFinder(nullptr);
    // Gives a late request the chance to arrive while the handler is still in place, so the final
    // count would show it.
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(recorder.urls.size(), 2);
}

// --- Sizes and dates ------------------------------------------------------------------

TEST(GVUtilities, FileAndFolderSizes)
{
    GVUtilities u;
    ScratchDir dir;
    const QString big = dir.file(QStringLiteral("big"));
    ASSERT_TRUE(writeFile(big, QByteArray(5000, 'b')));
    const QString tree = dir.file(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + "/sub"));
    ASSERT_TRUE(writeFile(tree + "/a", QByteArray(10, 'a')));
    ASSERT_TRUE(writeFile(tree + "/.hidden", QByteArray(20, 'h')));
    ASSERT_TRUE(writeFile(tree + "/sub/c", QByteArray(30, 'c')));
    // Links count by their own size (the length of what they point at).
    const QString target = big;
    ASSERT_TRUE(QFile::link(target, tree + "/filelink"));
    // This link leads back to a folder above the tree. Following it would count big as well and
    // run in circles.
    ASSERT_TRUE(QFile::link(dir.path(), tree + "/sub/dirlink"));
    // The size of a symbolic link is the length of its target in bytes, hence the encoded names
    // and not the character counts. The regular files add 10 + 20 + 30 = 60.
    const quint64 links = static_cast<quint64>(QFile::encodeName(target).size() + QFile::encodeName(dir.path()).size());

    EXPECT_EQ(u.FileSize(big), 5000u);
    EXPECT_EQ(u.FileSize(tree + "/filelink"), 5000u); // a link to a file is followed
    // FileSize answers 0 for a folder as it does for a missing item; ItemSize is the call that
    // handles both files and folders.
    EXPECT_EQ(u.FileSize(tree), 0u);
    EXPECT_EQ(u.FileSize(dir.file(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(u.FolderSize(tree), 60u + links);
    EXPECT_EQ(u.ItemSize(tree), 60u + links);
    EXPECT_EQ(u.ItemSize(big), 5000u);
    EXPECT_EQ(u.ItemSize(dir.file(QStringLiteral("missing"))), 0u);
}

TEST(GVUtilities, FileSizeString)
{
    GVUtilities u;
    ScratchDir dir;
    struct Case {
        qint64 size;
        const char* text;
    };
    // A unit changes only once its limit is exceeded: 1024 is still in bytes, 1025 is 1 KB, and
    // 1048576 is still 1024 KB. KB are whole numbers rounded down, so 1536 gives 1, while MB and
    // GB have one decimal. GB is the largest unit, so 5 TiB reads 5120.0 GB. The qint64 casts keep
    // the products from being computed in int, where the last would overflow.
    const Case cases[] = {
        {0, "0 bytes"},
        {1000, "1000 bytes"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1536, "1 KB"},
        {1024 * 1024, "1024 KB"},
        {3 * 1024 * 1024, "3.0 MB"},
        {qint64(1536) * 1024 * 1024, "1.5 GB"},
        {qint64(5) * 1024 * 1024 * 1024 * 1024, "5120.0 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString p = dir.file(QString::number(c.size));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (!f.resize(c.size)) { // sparse: no real space taken
            GTEST_SKIP() << "no sparse files here";
        }
        f.close();
        EXPECT_EQ(u.FileSizeString(p), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(u.FileSizeString(dir.file(QStringLiteral("missing"))), QStringLiteral("0 bytes"));
}

TEST(GVUtilities, FileDates)
{
    GVUtilities u;
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("f"));
    ASSERT_TRUE(writeFile(file, "x"));
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(file, link));

    const QDateTime when = QDateTime::fromString(QStringLiteral("2020-02-29T12:34:56.789Z"), Qt::ISODateWithMs);
    ASSERT_TRUE(when.isValid());
    // Taken before the target's date changes, to show later that the link's own date didn't move
    // with it.
    const QDateTime linkBefore = u.GetDate(link, 1);
    ASSERT_TRUE(u.SetModificationDate(file, when));
    // Selector 1 is the modification date and 0 the creation date. The comparison includes the
    // milliseconds, so they must survive both setting and reading.
    EXPECT_EQ(u.GetDate(file, 1), when);
    EXPECT_EQ(QFileInfo(file).lastModified(), when);

    // A link is left alone and answers its own date, in whole seconds.
    EXPECT_TRUE(u.SetModificationDate(link, QDateTime::fromSecsSinceEpoch(1000)));
    EXPECT_EQ(u.GetDate(link, 1), linkBefore);
    EXPECT_EQ(u.GetDate(link, 1).time().msec(), 0);
    EXPECT_NE(u.GetDate(link, 1), when);

    // The creation date, when the file system keeps one, is recent.
    const QDateTime born = u.GetDate(file, 0);
    // An invalid date is accepted here, because not every file system records when a file was
    // made. The extra second below allows for rounding and a coarse file clock.
    if (born.isValid()) {
        EXPECT_LE(born, QDateTime::currentDateTimeUtc().addSecs(1));
        EXPECT_GT(born, QDateTime::currentDateTimeUtc().addDays(-1));
    }
    EXPECT_FALSE(u.GetDate(file, 2).isValid()); // no backup dates here
    EXPECT_FALSE(u.GetDate(file, 7).isValid());
    EXPECT_FALSE(u.GetDate(dir.file(QStringLiteral("missing")), 1).isValid());

    EXPECT_FALSE(u.SetModificationDate(file, QDateTime()));
    EXPECT_FALSE(u.SetModificationDate(dir.file(QStringLiteral("missing")), when));
    // Folders take a date too.
    ASSERT_TRUE(u.SetModificationDate(dir.path(), when));
    EXPECT_EQ(u.GetDate(dir.path(), 1), when);
}

TEST(GVUtilities, MacAddressForm)
{
    GVUtilities u;
    const QString address = u.GetLocalMacAddress();
    // An empty answer is allowed, for machines without a usable network interface. Otherwise the
    // form is pairs of uppercase hex digits separated by dots, and not all zeros, as the loopback
    // interface would give.
    if (!address.isEmpty()) {
        static const QRegularExpression form(QStringLiteral("^[0-9A-F]{2}(\\.[0-9A-F]{2})+$"));
        EXPECT_TRUE(form.match(address).hasMatch()) << address.toStdString();
        EXPECT_NE(address, QStringLiteral("00.00.00.00.00.00"));
    }
}

// --- Drawing ----------------------------------------------------------------------------

TEST(GVUtilities, RoundedRectOutline)
{
    using platform::BezierPath;
    GVUtilities u;
    const BezierPath path = u.BezierPathWithRoundedRect(QRectF(10, 20, 100, 50), 10);
    const BezierPath::ElementType types[] = {BezierPath::MoveTo,  BezierPath::LineTo, BezierPath::CurveTo,
                                             BezierPath::LineTo,  BezierPath::CurveTo, BezierPath::LineTo,
                                             BezierPath::CurveTo, BezierPath::LineTo, BezierPath::CurveTo,
                                             BezierPath::ClosePath};
    // End points for x 10 to 110, y 20 to 70 and radius 10. The outline starts at (10, 30), one
    // radius above the lower left corner, runs up the left side to (10, 60), and curves to (20,
    // 70). The other three sides follow in the same way, and the last curve ends at the start.
    const QPointF ends[] = {{10, 30}, {10, 60}, {20, 70}, {100, 70}, {110, 60},
                            {110, 30}, {100, 20}, {20, 20}, {10, 30}};
    ASSERT_EQ(path.elementCount(), 10);
    double area = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(path.element(i).type, types[i]);
        // The closing element has no end point of its own to compare.
        if (i == 9)
            break;
        // A curve keeps its two control points first and its end point third.
        const QPointF end = path.element(i).type == BezierPath::CurveTo ? path.element(i).points[2]
                                                                         : path.element(i).points[0];
        EXPECT_NEAR(end.x(), ends[i].x(), 1e-9);
        EXPECT_NEAR(end.y(), ends[i].y(), 1e-9);
        // Sums the cross products of neighbouring end points, which gives twice the signed area of
        // the polygon through them. That is -9600 here: 5000 for the rectangle less 50 for each
        // cut corner, doubled, and negative because the path turns clockwise.
        const QPointF next = ends[(i + 1) % 9];
        area += end.x() * next.y() - next.x() * end.y();
    }
    EXPECT_LT(area, 0); // clockwise with y up
    // The bounds include the control points, so none of them may lie outside the rectangle.
    EXPECT_EQ(path.controlPointBounds(), QRectF(10, 20, 100, 50));
    // The first corner's curve bulges towards the rectangle's corner.
    const auto& corner = path.element(2).points;
    EXPECT_NEAR(corner[0].x(), 10, 1e-9);
    EXPECT_GT(corner[0].y(), 60);
    EXPECT_GT(corner[1].x(), 10);
    EXPECT_NEAR(corner[1].y(), 70, 1e-9);

    // The radius is limited to half the shorter side.
    const BezierPath pill = u.BezierPathWithRoundedRect(QRectF(0, 0, 100, 50), 80);
    // Room for three points, as many as a curve element has.
    QPointF p[3];
    EXPECT_EQ(pill.elementAtIndex(0, p), BezierPath::MoveTo);
    EXPECT_EQ(p[0], QPointF(0, 25));
    EXPECT_EQ(pill.elementAtIndex(3, p), BezierPath::LineTo);
    EXPECT_EQ(p[0], QPointF(75, 50));
    EXPECT_EQ(pill.controlPointBounds(), QRectF(0, 0, 100, 50));
}

TEST(GVUtilities, ColorStringFromFloat)
{
    GVUtilities u;
    const float c[4] = {1, 0.5f, 0, 1};
    EXPECT_EQ(u.GetColorStringFromFloat(c), QStringLiteral("{{1, 0.5}, {0, 1}}"));
    // The text must be readable by the matching parser and give the same colour back. The
    // components used are exact in binary, so no rounding gets in the way.
    EXPECT_EQ(AnimoraAdditions::RGBAColorFromString(u.GetColorStringFromFloat(c)), QColor::fromRgbF(1, 0.5f, 0, 1));
    EXPECT_EQ(u.GetColorStringFromFloat(nullptr), QStringLiteral("{{0, 0}, {0, 0}}"));
}

#include "GVUtilitiesTest.moc"
