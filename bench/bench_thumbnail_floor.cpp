// The floor of a thumbnail, a process of its own as the thumbnailer is:
// reads the whole document, scans its XML for the root dictionary's
// "quickLookDict" entry (skipping every other element, the sprite tree's
// data among them, without decoding it), decodes that entry's stored
// picture, shrinks it to fit SIZE and writes it as a PNG. It is the
// thumbnailer's work without its plug-in interface, its property-list
// values or its drawing into a request's context; bench_thumbnailer runs
// the two in turn and compares the pictures they write.
//
//   bench_thumbnail_floor SIZE INPUT OUTPUT
#include "Platform/PictureFitting.h"
#include "bench/BenchOptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The element starting at `at` (a '<'): its name, and where the tag ends.
struct Tag {
    QByteArray name;
    qsizetype end = -1; // one past '>'
    bool closing = false;
    bool empty = false; // "<true/>", "<dict/>"
};

Tag tagAt(const QByteArray& xml, qsizetype at)
{
    Tag t;
    const qsizetype close = xml.indexOf('>', at);
    if (close < 0)
        return t;
    t.end = close + 1;
    qsizetype from = at + 1;
    t.closing = xml[from] == '/';
    if (t.closing)
        ++from;
    t.empty = xml[close - 1] == '/';
    qsizetype to = from;
    while (to < close && xml[to] != ' ' && xml[to] != '/' && xml[to] != '>')
        ++to;
    t.name = xml.mid(from, to - from);
    return t;
}

// The text of the element whose start tag ends at `from`, up to its end tag.
QByteArray textUntil(const QByteArray& xml, qsizetype from, const char* endTag, qsizetype* after)
{
    const qsizetype end = xml.indexOf(endTag, from);
    if (end < 0)
        return {};
    *after = end + qsizetype(std::strlen(endTag));
    return xml.mid(from, end - from);
}

// The stored thumbnail's bytes: the "quickLookThumbnail" data of the root
// dictionary's "quickLookDict", whose "quickLookVersion" is 1.
QByteArray storedThumbnail(const QByteArray& xml)
{
    int depth = 0;
    bool wanted = false; // the last root key was quickLookDict
    qsizetype at = xml.indexOf("<plist");
    while (at >= 0 && (at = xml.indexOf('<', at + 1)) >= 0) {
        const Tag t = tagAt(xml, at);
        if (t.end < 0)
            return {};
        if (t.name.startsWith('?') || t.name.startsWith('!'))
            continue;
        if (t.name == "dict" || t.name == "array") {
            if (t.empty)
                continue;
            if (t.closing) {
                --depth;
                continue;
            }
            ++depth;
            if (depth == 2 && wanted) {
                // The entry's own dictionary: its keys and their values.
                QByteArray key, thumbnail;
                long long version = 0;
                qsizetype in = t.end;
                while ((in = xml.indexOf('<', in)) >= 0) {
                    const Tag e = tagAt(xml, in);
                    if (e.end < 0 || (e.closing && e.name == "dict"))
                        break;
                    qsizetype after = e.end;
                    if (e.name == "key") {
                        key = textUntil(xml, e.end, "</key>", &after);
                    } else if (e.name == "integer" && key == "quickLookVersion") {
                        version = textUntil(xml, e.end, "</integer>", &after).trimmed().toLongLong();
                    } else if (e.name == "data" && !e.empty) {
                        const QByteArray text = textUntil(xml, e.end, "</data>", &after);
                        if (key == "quickLookThumbnail")
                            thumbnail = QByteArray::fromBase64(text);
                    }
                    in = after;
                }
                return version == 1 ? thumbnail : QByteArray();
            }
            wanted = false;
            continue;
        }
        if (t.closing || t.empty)
            continue;
        // A leaf: its text is skipped whole (the sprite tree's data too).
        const QByteArray endTag = "</" + t.name + ">";
        qsizetype after = t.end;
        const QByteArray text = textUntil(xml, t.end, endTag.constData(), &after);
        if (after == t.end)
            return {};
        if (depth == 1 && t.name == "key")
            wanted = text == "quickLookDict";
        else if (depth == 1)
            wanted = false;
        at = after - 1;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    std::string sizeText, input, output;
    benchoptions::Options options("bench_thumbnail_floor",
                                  "The floor of a thumbnail: the document's stored picture found, decoded, shrunk to\n"
                                  "fit SIZE and written as a PNG; bench_thumbnailer runs it beside the thumbnailer.");
    options.positional("SIZE", "the largest side of the thumbnail, in pixels", &sizeText)
        .positional("INPUT", "the document", &input)
        .positional("OUTPUT", "the PNG file to write", &output)
        .required(3);
    options.parse(argc, argv);
    QCoreApplication app(argc, argv);
    const int size = std::atoi(sizeText.c_str());
    QFile file(QString::fromLocal8Bit(input.c_str()));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray stored = storedThumbnail(file.readAll());
    QBuffer buffer(&stored);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Premultiplied, as the thumbnailer's request holds it.
    QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return 1;
    const QRectF fitted = ShrinkToFitCentered(picture.width(), picture.height(), size, size);
    const QSize fit(qMax(1, int(fitted.width())), qMax(1, int(fitted.height())));
    if (fit != picture.size())
        picture = picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QSaveFile out(QString::fromLocal8Bit(output.c_str()));
    if (!out.open(QIODevice::WriteOnly) || !QImageWriter(&out, "png").write(picture) || !out.commit())
        return 1;
    return 0;
}
