// Opening outside files: only regular files (links followed), never
// blocking on a named pipe, never reading a device without end, with the
// system's reason when refused.
#include "Platform/Files/RegularFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

namespace {

using platform::FileError;

// What every way in answers for one path.
struct Answers {
    // One slot for each entry point, so a test can ask the same error of all four or leave one
    // out.
    FileError checked, opened, read, mapped;
};

// Keeps only the errors and drops the return values. The default bound of 1 MiB is far above the
// one readable file these tests pass in, so TooLarge cannot hide the kind a test expects.
Answers answersFor(const QString& path, qint64 maxBytes = 1 << 20)
{
    Answers a;
    platform::checkRegularFile(path, &a.checked);
    platform::openRegularFile(path, &a.opened);
    platform::readRegularFile(path, maxBytes, &a.read);
    platform::MappedRegularFile::map(path, maxBytes, &a.mapped);
    return a;
}

TEST(RegularFiles, WhatIsNoRegularFileIsRefusedAtOnceByEveryWayIn)
{
    testsupport::ScratchDir scratch;
    std::vector<testsupport::SpecialFile> special = testsupport::makeSpecialFiles(scratch.path(), QStringLiteral("Show.anm"));
    // A link is followed to what it names.
    const QString linkToPipe = scratch.file(QStringLiteral("link-to-pipe"));
    // The first special file has to be the named pipe: the link made here is expected to give the
    // pipe's reason, so the order in which makeSpecialFiles lists its kinds matters.
    ASSERT_EQ(::symlink(QFile::encodeName(special[0].path).constData(), QFile::encodeName(linkToPipe).constData()), 0);
    special.push_back({"link to a named pipe", linkToPipe});
    special.push_back({"device", QStringLiteral("/dev/zero")});
    // Looked up with at(), which throws for an unknown key, so a kind added to makeSpecialFiles
    // needs its reason here too.
    const std::map<std::string, QString> reasons = {{"named pipe", QStringLiteral("a named pipe")},
                                                    {"link to a named pipe", QStringLiteral("a named pipe")},
                                                    {"socket", QStringLiteral("a socket")},
                                                    {"folder", QStringLiteral("a folder")},
                                                    {"device", QStringLiteral("a device")}};
    // The clock below is read only after the calls return. A plain open of a pipe without a writer
    // waits forever, so a hang needs a guard of its own.
    testsupport::HangGuard guard(20, "opening files that are no regular files");
    for (const testsupport::SpecialFile& file : special) {
        SCOPED_TRACE(file.kind);
        QElapsedTimer clock;
        clock.start();
        const Answers a = answersFor(file.path);
        // One limit for all four calls together, wider under the address sanitizer, which slows
        // everything down.
        EXPECT_LT(clock.elapsed(), testsupport::kAddressSanitized ? 10000 : 1000);
        for (const FileError& e : {a.checked, a.opened, a.read, a.mapped}) {
            EXPECT_EQ(e.kind, FileError::Kind::NotRegular);
            EXPECT_EQ(e.reason, reasons.at(file.kind));
        }
        // The message names the file without its folder: for /dev/zero it reads “zero” is a
        // device, not a file.
        EXPECT_EQ(a.read.describe(file.path),
                  QStringLiteral("“%1” is %2, not a file.").arg(QFileInfo(file.path).fileName(), reasons.at(file.kind)));
    }
}

TEST(RegularFiles, MissingFilesAndDanglingLinksAreNotFoundWithTheSystemsReason)
{
    testsupport::ScratchDir scratch;
    const QString dangling = scratch.file(QStringLiteral("dangling"));
    // The target is relative, so it is looked up in the link's own folder, where nothing has that
    // name.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    // The empty path is the third case: it must come back as not found, not as some other kind of
    // error.
    for (const QString& path : {scratch.file(QStringLiteral("missing.anm")), dangling, QString()}) {
        SCOPED_TRACE(path.toStdString());
        const Answers a = answersFor(path);
        for (const FileError& e : {a.checked, a.opened, a.read, a.mapped})
            EXPECT_EQ(e.kind, FileError::Kind::NotFound);
    }
    const Answers missing = answersFor(scratch.file(QStringLiteral("missing.anm")));
    EXPECT_EQ(missing.read.systemError, ENOENT);
    EXPECT_EQ(missing.read.reason, QStringLiteral("No such file or directory"));
    // The name comes from the path given to describe, not from the one that failed, and only its
    // last part is shown.
    EXPECT_EQ(missing.read.describe(QStringLiteral("/x/missing.anm")),
              QStringLiteral("Cannot read “missing.anm”: No such file or directory."));
}

TEST(RegularFiles, AFileTheUserMayNotReadSaysSo)
{
    // Permission bits do not stop root, so the refusal expected below would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    testsupport::ScratchDir scratch;
    const QString locked = scratch.file(QStringLiteral("locked"));
    ASSERT_TRUE(testsupport::writeFile(locked, "secret"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const Answers a = answersFor(locked);
    // Looking at a file's type needs access to its folder, not to the file, so the check succeeds
    // and a.checked is left out of the loop below.
    EXPECT_TRUE(platform::checkRegularFile(locked)); // there, and a file
    for (const FileError& e : {a.opened, a.read, a.mapped}) {
        EXPECT_EQ(e.kind, FileError::Kind::NoPermission);
        EXPECT_EQ(e.systemError, EACCES);
    }
}

TEST(RegularFiles, ARegularFileIsReadWholeWithinItsBoundAndNotBeyond)
{
    testsupport::ScratchDir scratch;
    const QString path = scratch.file(QStringLiteral("doc.anm"));
    QByteArray bytes(100000, Qt::Uninitialized);
    // Since 7 and 256 share no factor, the bytes run through all 256 values before repeating.
    // Zeros and line ends are among them, so a read that stopped at or translated one would show.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    const QString link = scratch.file(QStringLiteral("link.anm"));
    ASSERT_EQ(::symlink("doc.anm", QFile::encodeName(link).constData()), 0);

    for (const QString& p : {path, link}) {
        FileError error;
        qint64 size = 0;
        EXPECT_TRUE(platform::checkRegularFile(p, &error, &size));
        // For the link this is the size of the file it names, not the length of the link.
        EXPECT_EQ(size, bytes.size());
        // The bound is inclusive: a file of exactly 100000 bytes passes a bound of 100000.
        EXPECT_EQ(platform::readRegularFile(p, bytes.size(), &error), bytes);
        EXPECT_FALSE(error.isError());
        const std::unique_ptr<QFile> file = platform::openRegularFile(p, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->readAll(), bytes);
        const auto mapped = platform::MappedRegularFile::map(p, bytes.size(), &error);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(mapped->bytes(), bytes);
    }
    // One byte past the bound is refused, by reading and by mapping.
    FileError error;
    // With a bound of 99999 the result is no value at all, not the first 99999 bytes.
    EXPECT_FALSE(platform::readRegularFile(path, bytes.size() - 1, &error));
    EXPECT_EQ(error.kind, FileError::Kind::TooLarge);
    EXPECT_FALSE(platform::MappedRegularFile::map(path, bytes.size() - 1, &error));
    EXPECT_EQ(error.kind, FileError::Kind::TooLarge);
    // An empty file is read as empty.
    const QString empty = scratch.file(QStringLiteral("empty"));
    ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
    // Success with nothing in it: the optional holds an empty array, while a failure would hold no
    // value and compare unequal.
    EXPECT_EQ(platform::readRegularFile(empty, 10), QByteArray());
    // The system refuses a mapping of length zero, so an empty file needs its own path to a
    // non-null object without bytes.
    const auto mappedEmpty = platform::MappedRegularFile::map(empty, 10);
    ASSERT_NE(mappedEmpty, nullptr);
    EXPECT_TRUE(mappedEmpty->bytes().isEmpty());
}

TEST(RegularFiles, AFileThatReportsNoSizeIsStillReadOnlyUpToTheBound)
{
    // Files of /proc are regular and report size 0, yet hold bytes.
    const std::optional<QByteArray> status = platform::readRegularFile(QStringLiteral("/proc/self/status"), 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:"));
    FileError error;
    // The reported size 0 is within 16, so this refusal can only come from counting the bytes as
    // they are read.
    EXPECT_FALSE(platform::readRegularFile(QStringLiteral("/proc/self/status"), 16, &error));
    EXPECT_EQ(error.kind, FileError::Kind::TooLarge);
}

TEST(RegularFiles, AMappedFileReadsTheSameAfterItsPagesAreGivenBack)
{
    testsupport::ScratchDir scratch;
    const QString path = scratch.file(QStringLiteral("big"));
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    // The largest product, about 412 million, still fits an int. The values vary along each page,
    // so a page that came back as zeros would differ.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) >> 3);
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    const auto mapped = platform::MappedRegularFile::map(path, bytes.size());
    ASSERT_NE(mapped, nullptr);
    // Taken once and compared before and after the releases, so the same view has to stay
    // readable.
    const QByteArray view = mapped->bytes();
    EXPECT_EQ(view, bytes);
    mapped->releaseBefore(2 << 20);
    mapped->releaseBefore(1 << 20); // going back changes nothing
    // Far past the end of the 3 MiB file, which must be harmless. The cast comes first because
    // shifting an int by 40 is undefined.
    mapped->releaseBefore(qint64(1) << 40);
    EXPECT_EQ(view, bytes);
}

} // namespace
