// Zip archives from outside (sprite files, web-player bundles): one member
// read into memory, and whole-archive extraction, which must never write
// outside its folder.
#include "fuzz/FuzzTarget.h"

#include "Classes/Document/GVUtilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kMemberNames[] = {QStringLiteral("data"), QStringLiteral("folder/file.txt"), QStringLiteral("a")};

// Everything under the sandbox must be the chain down to the target folder
// or inside the target folder, made of plain folders and files only.
void checkSandbox(const QString& sandbox, const QString& target)
{
    QDirIterator it(sandbox, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            fuzz::fail("an extracted item vanished while checking");
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            fuzz::fail("extraction made a link or special file");
        const bool inside = path.startsWith(target + QLatin1Char('/'));
        const bool onTheWay = target.startsWith(path + QLatin1Char('/')) || path == target;
        if (!inside && !onTheWay)
            fuzz::fail("extraction wrote outside its folder");
        if (S_ISREG(st.st_mode) && !inside)
            fuzz::fail("extraction wrote a file outside its folder");
    }
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    GVUtilities util;
    std::vector<Seed> out;
    out.push_back({QStringLiteral("data.zip"), util.ZipData(QByteArray("hello, zip\n").repeated(40), kMemberNames[0])});
    out.push_back({QStringLiteral("empty-member.zip"), util.ZipData(QByteArray(), QStringLiteral("a"))});
    // A folder with nested files, zipped by the program's own writer.
    const QString folder = scratchFolder() + QStringLiteral("/seed-folder");
    QDir().mkpath(folder + QStringLiteral("/inner"));
    for (const auto& [name, text] : {std::pair{"one.txt", "first"}, std::pair{"inner/two.bin", "\x01\x02\x03"}}) {
        QFile f(folder + QLatin1Char('/') + QString::fromLatin1(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    out.push_back({QStringLiteral("folder.zip"), util.ZipFile(folder)});
    QDir(folder).removeRecursively();
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    static GVUtilities util;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& name : kMemberNames)
        (void)util.UnzipData(bytes, name);

    // The target lies three levels down a private sandbox, so that names
    // climbing out of it land somewhere the check sees.
    const QString sandbox = scratchFolder() + QStringLiteral("/unzip");
    const QString target = sandbox + QStringLiteral("/a/b/out");
    QDir(sandbox).removeRecursively();
    QString error;
    const bool ok = util.UnzipDataToFolder(bytes, target, &error);
    if (!ok && error.isEmpty())
        fail("extraction refused without a reason");
    if (QFileInfo::exists(sandbox))
        checkSandbox(sandbox, target);
    if (!ok && QFileInfo::exists(target) && !QDir(target).isEmpty())
        fail("a refused extraction left files behind");
    QDir(sandbox).removeRecursively();
    return ok;
}
