// Files and folders that appear whole or not at all: what a failed write,
// a process killed in the middle of a save and a maker still at work
// leave in the folder, with unnamed files and with the named parts of a
// file system that has none.
#include "Platform/Files/WholeFile.h"
#include "Platform/PropertyList.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace {

using platform::WholeFile;
using platform::WholeFolder;

QStringList listed(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList partsIn(const QString& folder)
{
    QStringList parts;
    for (const QString& name : listed(folder))
        if (platform::isPartName(name))
            parts << name;
    return parts;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct Mode {
    const char* name;
    bool named;
};
const Mode kModes[] = {{"unnamed where the file system allows", false}, {"named parts", true}};

// A document value of about a megabyte.
platform::Value largeDocument()
{
    platform::Array rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back(platform::Value(QStringLiteral("row %1 of a large document").arg(i)));
    return platform::Value(platform::Dict{{QStringLiteral("rows"), platform::Value(rows)}});
}

TEST(WholeFile, TheTargetIsReplacedWholeOrLeftAsItWas)
{
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const testsupport::ScopedNamedParts named(mode.named);
        testsupport::ScratchDir dir;
        const QString show = dir.file(QStringLiteral("Show.anm"));
        ASSERT_TRUE(testsupport::writeFile(show, "before"));
        ASSERT_EQ(::chmod(QFile::encodeName(show).constData(), 0640), 0);

        // Written, then dropped: the target is as it was and nothing is
        // left beside it. Meanwhile only a part (held) is there, which a
        // clean-up leaves alone.
        int error = 0;
        {
            std::unique_ptr<WholeFile> file = WholeFile::create(show, &error);
            ASSERT_TRUE(file) << strerror(error);
            ASSERT_TRUE(file->write("half", 4, &error));
            EXPECT_EQ(file->isUnnamed(), partsIn(dir.path()).isEmpty());
            EXPECT_EQ(listed(dir.path()).size(), file->isUnnamed() ? 1 : 2);
            EXPECT_EQ(platform::removeAbandonedParts(dir.path()), 0);
            EXPECT_EQ(listed(dir.path()).size(), file->isUnnamed() ? 1 : 2);
            if (mode.named) {
                EXPECT_FALSE(file->isUnnamed());
            }
        }
        EXPECT_EQ(listed(dir.path()).join(QLatin1Char('|')).toStdString(), "Show.anm");
        EXPECT_EQ(testsupport::readFile(show), QByteArray("before"));

        // Committed: the new bytes with the file's own modes.
        std::unique_ptr<WholeFile> file = WholeFile::create(show, &error);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write("after", 5, &error));
        ASSERT_TRUE(file->commit(&error)) << strerror(error);
        EXPECT_EQ(testsupport::readFile(show), QByteArray("after"));
        EXPECT_EQ(modeOf(show), mode_t(0640));

        // A new file gets the modes of any new file; a link is followed to
        // the file it names, and stays a link.
        const QString link = dir.file(QStringLiteral("Link.anm"));
        ASSERT_TRUE(QFile::link(show, link));
        for (const QString& target : {dir.file(QStringLiteral("New.anm")), link}) {
            file = WholeFile::create(target, &error);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->write("new", 3, &error));
            ASSERT_TRUE(file->commit(&error)) << strerror(error);
        }
        EXPECT_EQ(modeOf(dir.file(QStringLiteral("New.anm"))), newFileMode());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(testsupport::readFile(show), QByteArray("new"));

        // A folder in the way cannot be replaced: it stays, and nothing is
        // left beside it.
        const QString folder = dir.file(QStringLiteral("Folder.anm"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
        file = WholeFile::create(folder, &error);
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->commit(&error));
        EXPECT_EQ(error, EISDIR);
        file.reset();
        EXPECT_EQ(listed(folder).join(QLatin1Char('|')).toStdString(), "inside");
        EXPECT_EQ(listed(dir.path()).join(QLatin1Char('|')).toStdString(), "Folder.anm|Link.anm|New.anm|Show.anm");
    }
}

// A save killed in the middle of its write (here by the file size limit,
// which ends the process with a signal as a kill does): the document is as
// it was, and beside it is nothing, or on a file system without unnamed
// files the part, which the next save into the folder removes. A folder
// being built is left as a hidden part, removed the same way.
TEST(WholeFile, AKilledSaveLeavesTheDocumentAndNothingTheNextSaveKeeps)
{
    const QString folderVariable = QStringLiteral("ANIMORA_KILLED_SAVE_FOLDER");
    if (qEnvironmentVariableIsSet("ANIMORA_KILLED_SAVE_FOLDER")) {
        const QString folder = qEnvironmentVariable("ANIMORA_KILLED_SAVE_FOLDER");
        int error = 0;
        const std::unique_ptr<WholeFolder> build =
            WholeFolder::create(folder + QStringLiteral("/Show Player.app"), &error);
        ASSERT_TRUE(build) << strerror(error);
        ASSERT_TRUE(QDir().mkpath(build->path() + QStringLiteral("/Contents")));
        ASSERT_TRUE(testsupport::writeFile(build->path() + QStringLiteral("/Contents/half"), "half"));
        testsupport::dieWhenAFileGrowsPast(64 * 1024);
        platform::plist::writeFile(folder + QStringLiteral("/Show.anm"), largeDocument());
        ADD_FAILURE() << "the save was not cut short";
        return;
    }
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        testsupport::ScratchDir dir;
        const QString show = dir.file(QStringLiteral("Show.anm"));
        const platform::Value before(platform::Dict{{QStringLiteral("fileVersion"), platform::Value(7)}});
        ASSERT_TRUE(platform::plist::writeFile(show, before));
        const QByteArray onDisk = testsupport::readFile(show);

        const testsupport::ChildEnd end =
            testsupport::runTestInChild(folderVariable, dir.path(),
                                        {QStringLiteral("ANIMORA_NAMED_PARTS=%1").arg(mode.named ? 1 : 0)});
        ASSERT_TRUE(end.finished);
        EXPECT_TRUE(end.crashed) << end.output.toStdString();
        EXPECT_FALSE(end.output.contains(QLatin1String("Failure"))) << end.output.toStdString();

        EXPECT_EQ(testsupport::readFile(show), onDisk);
        const QStringList parts = partsIn(dir.path());
        // The folder's part, and the file's when it had a name.
        EXPECT_EQ(parts.size(), mode.named ? 2 : 1) << listed(dir.path()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(listed(dir.path()).size(), parts.size() + 1);
        for (const QString& part : parts)
            EXPECT_TRUE(part.startsWith(QLatin1String(".Show"))) << part.toStdString();

        // The next save removes what nobody holds any more.
        const testsupport::ScopedNamedParts named(mode.named);
        ASSERT_TRUE(platform::plist::writeFile(show, largeDocument()));
        EXPECT_EQ(listed(dir.path()).join(QLatin1Char('|')).toStdString(), "Show.anm");
        EXPECT_EQ(platform::plist::readFile(show), largeDocument());
    }
}

// Parts another process still holds are left alone, and so is whatever
// only looks like a part from afar; those nobody holds go whole, a folder
// with read-only folders inside included, and a link inside is removed,
// never followed.
TEST(WholeFile, OnlyAbandonedPartsAreRemoved)
{
    const testsupport::ScopedNamedParts named(true);
    testsupport::ScratchDir dir;
    int error = 0;
    const std::unique_ptr<WholeFile> held = WholeFile::create(dir.file(QStringLiteral("a.mov")), &error);
    ASSERT_TRUE(held);
    const std::unique_ptr<WholeFolder> building = WholeFolder::create(dir.file(QStringLiteral("P.app")), &error);
    ASSERT_TRUE(building);
    ASSERT_TRUE(QDir().mkpath(building->path()));
    const QStringList others = {QStringLiteral(".a.mov.animora-part-abc"), QStringLiteral("a.mov.animora-part-abcdef"),
                                QStringLiteral(".a.mov.animora-part-abc-ef"), QStringLiteral(".a.mov-ABCDEF.video.mov")};
    for (const QString& name : others)
        ASSERT_TRUE(testsupport::writeFile(dir.file(name), "user's"));
    const QStringList kept = listed(dir.path());
    ASSERT_EQ(kept.size(), others.size() + 2);

    // What killed makers left.
    const QString outside = dir.file(QStringLiteral("outside"));
    ASSERT_TRUE(testsupport::writeFile(outside, "kept"));
    const QString deadFolder = dir.file(QStringLiteral(".Q.app.animora-part-Zz0123"));
    ASSERT_TRUE(QDir().mkpath(deadFolder + QStringLiteral("/Q.app/locked/deep")));
    ASSERT_TRUE(QFile::link(outside, deadFolder + QStringLiteral("/Q.app/link")));
    ASSERT_EQ(::chmod(QFile::encodeName(deadFolder + QStringLiteral("/Q.app/locked")).constData(), 0555), 0);
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral(".b.mov.animora-part-q1W2e3")), "half"));

    EXPECT_EQ(platform::removeAbandonedParts(dir.path()), 2);
    EXPECT_EQ(listed(dir.path()).join(QLatin1Char('|')).toStdString(),
              (kept + QStringList{QStringLiteral("outside")}).join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(testsupport::readFile(outside), QByteArray("kept"));
}

} // namespace
