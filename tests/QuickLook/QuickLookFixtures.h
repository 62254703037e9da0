// Documents for the thumbnailer's tests, written the way the editor's
// document controller writes them: an XML property list whose
// "quickLookDict" holds LZW TIFF pictures. Also a run of the program with
// its exit status and peak memory, and hostile files.
#pragma once

#include "Platform/PropertyList.h"
#include "Platform/Value.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qltest {

// TIFF bytes, LZW compressed, as the editor stores them.
inline QByteArray tiffBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    return writer.write(image) ? bytes : QByteArray();
}

// A picture whose top band is red and bottom band blue, with a green
// diagonal and a grey ramp, so that flips, shifts and scaling show.
inline QImage bandedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 4, QColor(220, 20, 20));
    painter.fillRect(0, height - height / 4, width, height / 4, QColor(20, 20, 220));
    return image;
}

// {"quickLookVersion" 1, "quickLookPreview" 800 x 600, "quickLookThumbnail"
// 300 x 200}, as the entry of a document.
inline platform::Dict standardQuickLookDict()
{
    return platform::Dict{{QStringLiteral("quickLookVersion"), platform::Value(1)},
                          {QStringLiteral("quickLookPreview"), platform::Value(tiffBytes(bandedPicture(800, 600)))},
                          {QStringLiteral("quickLookThumbnail"), platform::Value(tiffBytes(bandedPicture(300, 200)))}};
}

// A document holding the entry (or none when the value is null).
inline QByteArray documentBytes(const platform::Value& quickLook)
{
    platform::Dict doc{{QStringLiteral("fileVersion"), platform::Value(6)},
                       {QStringLiteral("glViewSize"), platform::Value(QStringLiteral("{800, 600}"))}};
    if (!quickLook.isNull())
        doc[QStringLiteral("quickLookDict")] = quickLook;
    return platform::plist::toXml(platform::Value(std::move(doc)));
}

// A document whose root entries are written with these raw key bytes (a
// key may hold a NUL byte, an entity or a comment), in this order.
inline QByteArray documentWithRootEntries(const std::vector<std::pair<QByteArray, platform::Value>>& entries)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "<key>fileVersion</key><integer>6</integer>\n");
    for (const auto& [key, value] : entries) {
        // The value as the writer writes it, without its document around.
        const QByteArray whole = platform::plist::toXml(value);
        const QByteArray open("<plist version=\"1.0\">\n");
        const qsizetype from = whole.indexOf(open) + open.size();
        const qsizetype to = whole.lastIndexOf("</plist>");
        out += "<key>" + key + "</key>\n" + whole.mid(from, to - from);
    }
    out += "</dict>\n</plist>\n";
    return out;
}

// A TIFF that declares width x height over one real pixel: Qt's writer's
// output with its size tags rewritten as 32-bit values.
inline QByteArray tiffDeclaring(uint32_t width, uint32_t height)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray bytes = tiffBytes(one);
    if (bytes.size() < 8 || !bytes.startsWith("II"))
        return QByteArray();
    const auto u16 = [&bytes](qsizetype at) {
        return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
    };
    const auto put16 = [&bytes](qsizetype at, uint16_t v) {
        bytes[at] = char(v & 0xff);
        bytes[at + 1] = char(v >> 8);
    };
    const auto put32 = [&bytes](qsizetype at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    };
    uint32_t ifd = 0;
    std::memcpy(&ifd, bytes.constData() + 4, 4);
    const int entries = u16(ifd);
    for (int e = 0; e < entries; ++e) {
        const qsizetype at = ifd + 2 + e * 12;
        const uint16_t tag = u16(at);
        if (tag == 256 || tag == 257) {
            put16(at + 2, 4); // LONG
            put32(at + 4, 1);
            put32(at + 8, tag == 256 ? width : height);
        }
    }
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of that many bytes that takes no room on disk: an XML property
// list header, then a hole.
inline bool writeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("<?xml version=\"1.0\"?><plist><dict>") < 0)
        return false;
    return file.resize(size);
}

struct ProcessRun {
    int exitCode = -1;       // -1: did not end normally
    long peakKilobytes = 0;  // the child's peak resident set
    double seconds = 0.0;
    double cpuSeconds = 0.0; // the child's user and system time
};

// Runs a program with the given environment changes (NAME=VALUE sets,
// NAME alone removes) and waits for it, measuring its own peak memory.
inline ProcessRun runProgram(const QString& program, const QStringList& arguments,
                             const QStringList& environmentChanges = {})
{
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const QString& change : environmentChanges)
            changed = changed || change.section(QLatin1Char('='), 0, 0).toStdString() == name;
        if (!changed)
            env.push_back(entry);
    }
    for (const QString& change : environmentChanges)
        if (change.contains(QLatin1Char('=')))
            env.push_back(change.toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// The thumbnailer's install component (the program, its .thumbnailer entry
// and the document type) installed into a prefix from the build that holds
// the program, as a package would be, and the prefix's type database
// updated. False, with *error set, when a step fails.
inline bool installThumbnailer(const QString& program, const QString& prefix, QString* error)
{
    const auto run = [error](const QString& tool, const QStringList& arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStandardPaths::findExecutable(tool), arguments);
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        *error = tool + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    };
    return run(QStringLiteral("cmake"),
               {QStringLiteral("--install"), QFileInfo(program).absolutePath(), QStringLiteral("--component"),
                QStringLiteral("thumbnailer"), QStringLiteral("--prefix"), prefix})
        && run(QStringLiteral("update-mime-database"), {prefix + QStringLiteral("/share/mime")});
}

} // namespace qltest
