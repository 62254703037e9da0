// Stand-ins for the stage and the monitor in the export's tests: a
// renderer that paints what the test says, a monitor that keeps what it
// was told.
#pragma once

#include "Classes/ExportMovie/ANExportFrameReader.h"

#include <QImage>

#include <cstring>
#include <functional>
#include <vector>

namespace exporttest {

class FakeRenderer : public ANExportRenderer {
public:
    // Paints pixel (x, y) of the upright frame (y = 0 the top row); the
    // frame number is the one the test set before the tick.
    std::function<QColor(int frame, int x, int y)> paint = [](int, int, int) { return QColor(0, 0, 0); };
    QSize size;
    int frame = 0;
    bool fail = false;
    std::vector<int> framesDrawn;
    std::vector<int> rowBytesSeen;
    // Called as each frame starts drawing (the test may stop the export there).
    std::function<void(int frame)> onDraw;

    bool DrawFrame(uint8_t* buffer, size_t capacity, int rowBytes) override
    {
        rowBytesSeen.push_back(rowBytes);
        if (onDraw)
            onDraw(frame);
        if (fail)
            return false;
        framesDrawn.push_back(frame);
        // Rows bottom first, as GL reads them; the padding past each row's
        // pixels gets garbage that must not matter.
        std::memset(buffer, 0x5A, capacity);
        for (int y = 0; y < size.height() && size_t(y + 1) * size_t(rowBytes) <= capacity; ++y) {
            uint8_t* row = buffer + size_t(size.height() - 1 - y) * size_t(rowBytes);
            for (int x = 0; x < size.width(); ++x) {
                const QColor c = paint(frame, x, y);
                row[4 * x + 0] = uint8_t(c.red());
                row[4 * x + 1] = uint8_t(c.green());
                row[4 * x + 2] = uint8_t(c.blue());
                row[4 * x + 3] = uint8_t(c.alpha());
            }
        }
        return true;
    }
};

class FakeMonitor : public ANExportMonitorSink {
public:
    QImage image;
    int images = 0;
    std::vector<int> frames;
    QStringList fields;
    void SetOutputImage(const QImage& i) override
    {
        image = i;
        ++images;
    }
    void UpdateExportSheet(int frame) override { frames.push_back(frame); }
    void WriteMonitorFields(const QString& frame, const QString&) override
    {
        if (!frame.isNull())
            fields << frame;
    }
};

} // namespace exporttest
