// Reading written movies back in tests: ffprobe's view of streams,
// packets and tags, the file's top-level boxes, decoded frames.
#pragma once

#include "Platform/Media/MovieReader.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <vector>

namespace movieprobe {

// Runs ffprobe on a file and returns its JSON report, with "streams" and "format" and, on request,
// "packets". A missing tool fails the test and gives an empty object, in which the helpers below
// simply find nothing. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
inline QJsonObject probe(const QString& path, bool packets = false)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    EXPECT_FALSE(ffprobe.isEmpty()) << "ffprobe is missing: run scripts/install-deps";
    if (ffprobe.isEmpty())
        return {};
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                        QStringLiteral("json"), QStringLiteral("-show_streams"), QStringLiteral("-show_format")};
    // videoPts needs these entries; without them it returns an empty list.
    if (packets)
        args << QStringLiteral("-show_packets");
    args << path;
    QProcess p;
    p.start(ffprobe, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Gives the first stream of the type, or an empty object when there is none.
inline QJsonObject streamOfType(const QJsonObject& probed, const QString& type)
{
    for (const QJsonValue& v : probed.value(QStringLiteral("streams")).toArray())
        if (v.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return v.toObject();
    return {};
}

inline int streamCount(const QJsonObject& probed, const QString& type)
{
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const QJsonValue& v : probed.value(QStringLiteral("streams")).toArray())
        n += v.toObject().value(QStringLiteral("codec_type")).toString() == type;
    return n;
}

// Presentation times of the video packets, in display order.
inline std::vector<qint64> videoPts(const QJsonObject& probed)
{
    // Without a video stream the index becomes -1, which matches no packet. A default of 0 would
    // pick up the packets of stream 0, whatever its type.
    const int index = streamOfType(probed, QStringLiteral("video")).value(QStringLiteral("index")).toInt(-1);
    std::vector<qint64> pts;
    for (const QJsonValue& v : probed.value(QStringLiteral("packets")).toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value(QStringLiteral("stream_index")).toInt() == index)
            pts.push_back(p.value(QStringLiteral("pts")).toVariant().toLongLong());
    }
    // Packets are listed in file order, which is decode order. With B-frames, times such as 0, 3,
    // 1, 2 become 0, 1, 2, 3 here.
    std::sort(pts.begin(), pts.end());
    return pts;
}

// The sound packets of a movie as ffprobe reads them: time, size and an
// MD5 of their bytes each, in file order.
inline QStringList soundPackets(const QString& path)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    EXPECT_FALSE(ffprobe.isEmpty()) << "ffprobe is missing: run scripts/install-deps";
    if (ffprobe.isEmpty())
        return {};
    QProcess p;
    // The csv form puts each packet on a line of its own, so two movies carry the same sound
    // packets when their lists are equal.
    p.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                      QStringLiteral("a"), QStringLiteral("-show_packets"), QStringLiteral("-show_data_hash"),
                      QStringLiteral("MD5"), QStringLiteral("-show_entries"),
                      QStringLiteral("packet=pts,size,data_hash"), QStringLiteral("-of"), QStringLiteral("csv"), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The output ends with a newline, which would otherwise add an empty last entry.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QString formatTag(const QJsonObject& probed, const QString& key)
{
    // A key missing at any level ends as an empty string, so an absent tag and an empty one look
    // the same here.
    return probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject().value(key).toString();
}

// The movie's "software" item as ffprobe and the program's reader see it:
// under the full 'mdta' key name only, with the text given.
inline void expectSoftwareItem(const QJsonObject& probed, const QString& path, const QString& expected)
{
    EXPECT_EQ(formatTag(probed, QStringLiteral("com.apple.quicktime.software")), expected);
    // Checked apart from the text, because a second entry under the short name would not disturb
    // the comparison above.
    EXPECT_FALSE(probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject()
                     .contains(QStringLiteral("software")));
    platform::MediaError error;
    const std::unique_ptr<platform::MovieReader> reader = platform::MovieReader::open(path, &error);
    // This ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(reader) << error.message.toStdString();
    EXPECT_EQ(reader->software(), expected);
}

// The four-character types of the file's top-level boxes, in order.
inline QStringList topLevelBoxes(const QString& path)
{
    const QByteArray bytes = testsupport::readFile(path);
    QStringList boxes;
    qint64 at = 0;
    // Each box begins with a 32-bit big-endian size, which counts the header too, and a
    // four-character type. Fewer than 8 bytes left cannot hold a header.
    while (at + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        quint64 size = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
        boxes << QString::fromLatin1(bytes.mid(at + 4, 4));
        // A size of 1 means that the real size is in the 8 bytes after the type, again big-endian.
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | p[i];
        } else if (size == 0) {
            // A size of 0 means that the box reaches to the end of the file, so it is the last
            // one.
            size = quint64(bytes.size() - at);
        }
        // A box smaller than its own header would keep the loop on the same spot for a size of 0
        // and is malformed otherwise. Its type is already in the list.
        if (size < 8)
            break;
        // The content is skipped, not searched: a first box of 24 bytes puts the next header at
        // offset 24.
        at += qint64(size);
    }
    return boxes;
}

inline std::vector<QImage> readBackFrames(const QString& path, int expected)
{
    platform::MediaError error;
    auto reader = platform::MovieReader::open(path, &error, platform::MovieReader::Video);
    EXPECT_TRUE(reader) << error.message.toStdString();
    std::vector<QImage> frames;
    if (!reader)
        return frames;
    // Asks for up to two frames more than expected, so a movie with too many shows in the length
    // of the result, while the loop stays bounded.
    for (int k = 0; k < expected + 2; ++k) {
        const platform::VideoFrame f = reader->nextFrame(&error);
        if (f.isNull())
            break;
        frames.push_back(f.image);
    }
    return frames;
}

// Peak signal-to-noise ratio of the colour channels (and alpha when asked),
// infinite when equal.
inline double psnr(const QImage& a0, const QImage& b0, bool withAlpha = false)
{
    // Both pictures are brought to the same layout of 4 bytes per pixel in the order R, G, B, A,
    // so channels 0 to 2 are the colours and 3 is alpha.
    const QImage a = a0.convertToFormat(QImage::Format_RGBA8888);
    const QImage b = b0.convertToFormat(QImage::Format_RGBA8888);
    // Pictures of different size cannot be compared by pixel; 0 fails any positive threshold.
    if (a.size() != b.size())
        return 0.0;
    double sum = 0.0;
    qint64 n = 0;
    const int channels = withAlpha ? 4 : 3;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < channels; ++c) {
                const double d = double(pa[4 * x + c]) - double(pb[4 * x + c]);
                sum += d * d;
                ++n;
            }
    }
    // Equal pictures would otherwise lead to a division by zero below.
    if (sum == 0.0)
        return INFINITY;
    // A mean squared error of 1, as when each value is off by one, gives about 48.1 dB; larger
    // errors give less.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

} // namespace movieprobe
