// Measures, before libplist parses XML, how deep the tree it would build
// nests.
//
// libplist's XML reader builds its tree without recursion, but freeing,
// copying and converting that tree recurse once per level, so a deep tree
// overflows the stack after a successful (or failed) parse. The bound must
// therefore hold for the tree libplist builds, not for the document as a
// standard XML reader sees it: the two disagree (libplist knows only double
// quotes inside tags, ends a processing instruction at a "?>" right after
// "<", reads a tag name up to a NUL byte, stops at the root's end tag and
// ignores what follows). The scanner tokenizes exactly as libplist 2.x
// does (comments, CDATA in text, processing instructions, DOCTYPE with an
// internal subset, quoted attribute values, self-closing tags, keys) and
// stops where libplist stops, so every prefix of the input it accepts nests
// no deeper than what it reports.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform::plist {

class XmlPlistScanner {
public:
    struct Result {
        // False when the structure is malformed (libplist would refuse it
        // too) or nests deeper than the limit; error says which.
        bool ok = false;
        // Deepest nesting of arrays and dictionaries seen (root = 1), up to
        // where the scan stopped.
        int deepest = 0;
        QString error;
    };

    static Result scan(const QByteArray& xml, int maxDepth);

    // Where the value of one key of the root dictionary lies, so that a
    // reader wanting one entry of a large document parses only that.
    struct Entry {
        enum class Found { Yes, No, Unsure };
        // Unsure when the scan cannot tell without decoding: a root key
        // written with entities, comments or CDATA, one holding a NUL byte
        // (libplist cuts it there), or the key twice.
        Found found = Found::No;
        // The value element's bytes [begin, end) when found.
        qsizetype begin = 0;
        qsizetype end = 0;
        // The whole document passed the structural check; when false,
        // found is No and error says why.
        bool ok = false;
        QString error;
    };
    static Entry findRootEntry(const QByteArray& xml, const QByteArray& key, int maxDepth);
    // The same, telling `scanned` every few megabytes how far the scan has
    // come: the bytes before that offset are not read again, except those
    // of the last root key and of the entry found (a reader of a mapped
    // file gives those pages back).
    using Progress = std::function<void(qsizetype scanned)>;
    static Entry findRootEntry(const QByteArray& xml, const QByteArray& key, int maxDepth, const Progress& scanned);
    // How often `scanned` is told.
    static constexpr qsizetype kProgressStep = qsizetype(8) << 20;
};

} // namespace platform::plist
