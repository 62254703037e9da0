// A 1 kHz tone as a 16-bit stereo WAV at 48 kHz, its level shaped per
// sample, for the tests that follow a sound through the export.
#pragma once

#include <QDataStream>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>

namespace exporttest {

constexpr int kToneRate = 48000;

// Sample n is amplitude(n) x sin(2 pi 1000 n / 48000); empty when the file
// cannot be written.
inline QString writeToneWav(const QString& path, double seconds, const std::function<double(int64_t)>& amplitude)
{
    const int64_t n = int64_t(seconds * kToneRate);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(n * 4);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(kToneRate) << quint32(kToneRate * 4) << quint16(4)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int64_t i = 0; i < n; ++i) {
        const auto v = qint16(std::lround(32767.0 * amplitude(i) * std::sin(2.0 * M_PI * 1000.0 * double(i) / kToneRate)));
        out << v << v;
    }
    return out.status() == QDataStream::Ok ? path : QString();
}

} // namespace exporttest
