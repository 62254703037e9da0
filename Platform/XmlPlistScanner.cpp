#include "Platform/XmlPlistScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::plist {

namespace {

// A set of bytes, tested by table.
class ByteSet {
public:
    constexpr explicit ByteSet(std::string_view chars)
        : mIn{}
    {
        for (const char c : chars)
            mIn[static_cast<unsigned char>(c)] = true;
    }
    bool contains(char c) const { return mIn[static_cast<unsigned char>(c)]; }

private:
    bool mIn[256];
};
// Whether a name is the literal: the length first, then bytes of a size
// the compiler knows.
template <size_t N>
bool is(std::string_view name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// The part of a name before its first NUL byte.
std::string_view beforeNul(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '\0')
            return name.substr(0, i);
    return name;
}

constexpr ByteSet kDoctypeStops{" \t\r\n[>"};
constexpr ByteSet kNameEnds{" \r\n\t<>"};
constexpr ByteSet kAngles{"<>"};

// Each step below does what the matching step of libplist's reader does,
// including its quirks; a divergence would let a deep tree through.
class Scanner {
public:
    Scanner(const QByteArray& xml, int maxDepth)
        : mBase(xml.constData()), mPos(xml.constData()), mEnd(xml.constData() + xml.size()), mMaxDepth(maxDepth)
    {
    }

    void tellProgress(const XmlPlistScanner::Progress& scanned)
    {
        mProgress = scanned ? &scanned : nullptr;
        mProgressAt = mProgress ? nextProgressMark() : kNever;
    }

    // Also notes where the value of the root dictionary's entry `key` lies.
    void lookFor(const QByteArray& key)
    {
        mWanted = key;
        mLooking = true;
    }
    const XmlPlistScanner::Entry& entry() const { return mEntry; }

    XmlPlistScanner::Result run()
    {
        XmlPlistScanner::Result r;
        const Outcome outcome = scanDocument();
        r.deepest = mDeepest;
        r.ok = outcome == Outcome::Accepted;
        if (outcome == Outcome::TooDeep)
            r.error = QStringLiteral("The property list nests deeper than %1 levels.").arg(mMaxDepth);
        else if (outcome == Outcome::Malformed)
            r.error = QStringLiteral("The XML property list is malformed.");
        return r;
    }

private:
    enum class Outcome { Accepted, Malformed, TooDeep };
    enum class Kind : char { Plist, Array, Dict };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    qsizetype left() const { return mEnd - mPos; }

    // Every loop that moves through the input passes here; past each step
    // the caller hears how far the scan has come.
    void tick()
    {
        if (mPos - mBase >= mProgressAt)
            reportProgress();
    }
    qsizetype nextProgressMark() const { return (mPos - mBase) + XmlPlistScanner::kProgressStep; }
    void reportProgress()
    {
        (*mProgress)(mPos - mBase);
        mProgressAt = nextProgressMark();
    }

    void skipSpace()
    {
        while (mPos < mEnd && isSpace(*mPos)) {
            ++mPos;
            tick();
        }
    }

    // Moves to the next c; with skipQuotes a double-quoted run is passed
    // over whole. At the end of the input when there is none.
    void findChar(char c, bool skipQuotes)
    {
        if (!skipQuotes || c == '"') {
            // Most runs are short (a number's digits): looked through by
            // hand before the library is called.
            for (const char* stop = mPos + std::min<qsizetype>(left(), 32); mPos < stop; ++mPos) {
                if (*mPos == c)
                    return;
            }
            // Then a step at a time, so that progress is told within long
            // text.
            while (mPos < mEnd) {
                qsizetype n = std::min(left(), XmlPlistScanner::kProgressStep);
                // A window ends where progress is to be told.
                if (mProgress)
                    n = std::min(n, std::max<qsizetype>(1, mProgressAt - (mPos - mBase)));
                if (const void* hit = std::memchr(mPos, c, static_cast<size_t>(n))) {
                    mPos = static_cast<const char*>(hit);
                    tick();
                    return;
                }
                mPos += n;
                tick();
            }
            return;
        }
        while (mPos < mEnd && *mPos != c) {
            tick();
            if (skipQuotes && c != '"' && *mPos == '"') {
                ++mPos;
                findChar('"', false);
                if (mPos >= mEnd)
                    return;
            }
            ++mPos;
        }
    }

    // Moves to the next occurrence of text that ends before the input
    // does (a match touching the very end is not seen, as in libplist).
    void findText(std::string_view text, bool skipQuotes)
    {
        const auto n = static_cast<qsizetype>(text.size());
        while (left() > n) {
            tick();
            if (std::memcmp(mPos, text.data(), text.size()) == 0)
                return;
            if (skipQuotes && *mPos == '"') {
                ++mPos;
                findChar('"', false);
                if (mPos >= mEnd)
                    return;
            }
            ++mPos;
        }
    }


    void findAny(const ByteSet& chars, bool skipQuotes)
    {
        while (mPos < mEnd) {
            tick();
            if (skipQuotes && *mPos == '"') {
                ++mPos;
                findChar('"', false);
                if (mPos >= mEnd)
                    return;
            }
            if (chars.contains(*mPos))
                return;
            ++mPos;
        }
    }

    bool at(std::string_view text) const
    {
        return left() >= static_cast<qsizetype>(text.size()) && std::memcmp(mPos, text.data(), text.size()) == 0;
    }

    // The text of a leaf element up to its end tag: comments and CDATA may
    // come in between, any other markup is an error.
    bool skipText(std::string_view tag, bool skipLeadingSpace)
    {
        if (skipLeadingSpace)
            skipSpace();
        for (;;) {
            findChar('<', false);
            if (mPos >= mEnd)
                return false;
            ++mPos;
            if (mPos >= mEnd)
                return false;
            if (*mPos == '!') {
                ++mPos;
                if (left() <= 1)
                    return false;
                if (mPos[0] == '-' && mPos[1] == '-') {
                    mPos += 2;
                    findText("-->", false);
                    if (!at("-->"))
                        return false;
                    mPos += 3;
                } else if (*mPos == '[') {
                    ++mPos;
                    if (left() <= 8 || std::memcmp(mPos, "CDATA[", 6) != 0)
                        return false;
                    mPos += 6;
                    findText("]]>", false);
                    if (!at("]]>"))
                        return false;
                    mPos += 3;
                } else {
                    return false;
                }
            } else if (*mPos == '/') {
                break;
            } else {
                return false;
            }
        }
        ++mPos;
        // The end tag is compared like C strings over the opening tag's
        // length.
        const auto n = static_cast<qsizetype>(tag.size());
        if (left() <= n)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            if (mPos[i] != tag[i])
                return false;
            if (tag[i] == '\0')
                break;
        }
        mPos += n;
        skipSpace();
        if (mPos >= mEnd || *mPos != '>')
            return false;
        ++mPos;
        return true;
    }

    bool deeper(int depth)
    {
        if (depth > mDeepest)
            mDeepest = depth;
        return depth > mMaxDepth;
    }

    // The open elements and where new nodes go, as the document is read.
    struct Tree {
        std::vector<Kind> path;    // open elements: <plist>, non-empty containers
        std::vector<Kind> parents; // the container chain new nodes go into
        bool rootSet = false;
        bool hasContent = false;
        bool keyName = false;
    };
    // A tag as read: its name as written, for the end tag; the name it
    // compares as; whether it closes itself.
    struct Tag {
        std::string_view written;
        std::string_view name;
        bool empty = false;
    };

    Outcome scanDocument()
    {
        Tree tree;
        while (mPos < mEnd) {
            tick();
            skipSpace();
            if (mPos >= mEnd)
                break;
            if (*mPos != '<')
                return Outcome::Malformed;
            const char* tagStart = mPos;
            ++mPos;
            if (mPos >= mEnd)
                return Outcome::Malformed;
            if (*mPos == '?' || *mPos == '!') {
                if (!skipMarkup())
                    return Outcome::Malformed;
                continue;
            }
            Tag tag;
            if (!readTag(tag))
                return Outcome::Malformed;
            if (const std::optional<Outcome> outcome = readElement(tree, tag, tagStart))
                return *outcome;
        }
        return tree.path.empty() ? Outcome::Accepted : Outcome::Malformed;
    }

    // A processing instruction, a comment or a document type, from the
    // byte after its '<'; false when it does not end.
    bool skipMarkup()
    {
        if (*mPos == '?') {
            findText("?>", true);
            if (!at("?>"))
                return false;
            mPos += 2;
            return true;
        }
        if (left() > 3 && at("!--")) {
            mPos += 3;
            findText("-->", false);
            if (!at("-->"))
                return false;
            mPos += 3;
        } else if (left() > 8 && at("!DOCTYPE")) {
            bool internalSubset = false;
            mPos += 8;
            while (mPos < mEnd) {
                findAny(kDoctypeStops, true);
                if (mPos >= mEnd)
                    return false;
                if (*mPos == '[') {
                    internalSubset = true;
                    break;
                }
                if (*mPos == '>') {
                    ++mPos;
                    break;
                }
                skipSpace();
            }
            if (internalSubset) {
                findText("]>", true);
                if (!at("]>"))
                    return false;
                mPos += 2;
            }
        } else {
            return false;
        }
        return true;
    }

    // A tag: its name runs to a blank or angle bracket; attributes
    // (double quotes only) run to the '>'. False when it has no '>'.
    bool readTag(Tag& tag)
    {
        const char* nameStart = mPos;
        findAny(kNameEnds, false);
        if (mPos >= mEnd)
            return false;
        const qsizetype nameLength = mPos - nameStart;
        if (*mPos != '>')
            findAny(kAngles, true);
        if (mPos >= mEnd || *mPos != '>')
            return false;
        // The name as written, for the end tag; it compares as a C
        // string (up to a NUL byte), and a self-closing tag's slash
        // ends it too.
        tag.written = std::string_view(nameStart, static_cast<size_t>(nameLength));
        tag.name = beforeNul(tag.written);
        if (mPos[-1] == '/') {
            const auto slash = static_cast<size_t>(mPos - nameStart - 1);
            if (slash < tag.name.size())
                tag.name = tag.name.substr(0, slash);
            tag.empty = true;
        }
        ++mPos;
        return true;
    }

    // An element after its tag; an outcome when the document ends here.
    std::optional<Outcome> readElement(Tree& tree, const Tag& tag, const char* tagStart)
    {
        const std::string_view name = tag.name;
        const bool empty = tag.empty;
        if (is(name, "plist")) {
            tree.hasContent = false;
            if (tree.path.empty() && tree.rootSet)
                return Outcome::Accepted; // a second top-level plist ends the document
            if (empty)
                return Outcome::Malformed;
            tree.path.push_back(Kind::Plist);
            return std::nullopt;
        }
        if (is(name, "/plist")) {
            if (!tree.hasContent || tree.path.empty() || tree.path.back() != Kind::Plist)
                return Outcome::Malformed;
            tree.path.pop_back();
            return std::nullopt;
        }
        tree.hasContent = true;

        bool container = false;
        Kind kind = Kind::Array;
        bool closing = false;
        if (is(name, "dict") || is(name, "array")) {
            container = true;
            kind = is(name, "dict") ? Kind::Dict : Kind::Array;
        } else if (is(name, "string") || is(name, "key")) {
            const char* textStart = mPos;
            if (!empty && !skipText(tag.written, false))
                return Outcome::Malformed;
            // A key in a dictionary names the next value; an empty one
            // is a string value.
            if (is(name, "key") && !empty && !tree.keyName && !tree.parents.empty()
                && tree.parents.back() == Kind::Dict) {
                tree.keyName = true;
                if (mLooking && tree.parents.size() == 1)
                    noteRootKey(textStart);
                return std::nullopt;
            }
        } else if (is(name, "integer") || is(name, "real") || is(name, "data") || is(name, "date") || is(name, "true")
                   || is(name, "false")) {
            if (!empty && !skipText(tag.written, true))
                return Outcome::Malformed;
        } else if (name.size() > 0 && name[0] == '/') {
            closing = true;
        } else {
            return Outcome::Malformed;
        }

        const bool matchedValue = mLooking && mKeyMatched && tree.keyName && tree.parents.size() == 1 && !closing;
        if (matchedValue) {
            mKeyMatched = false;
            mEntry.begin = tagStart - mBase;
            if (!container || empty) {
                mEntry.end = mPos - mBase;
            } else {
                mInMatchedValue = true;
            }
        }
        const std::optional<Outcome> outcome =
            closing ? closeContainer(tree, name.substr(1)) : openNode(tree, container, kind, empty);
        if (outcome)
            return outcome;
        tree.keyName = false;
        return std::nullopt;
    }

    // A value or a container begins.
    std::optional<Outcome> openNode(Tree& tree, bool container, Kind kind, bool empty)
    {
        if (!tree.rootSet) {
            tree.rootSet = true;
            if (!container)
                return Outcome::Accepted; // a lone value is the whole document
            if (deeper(1))
                return Outcome::TooDeep;
            tree.parents.push_back(kind);
            if (!empty)
                tree.path.push_back(kind);
        } else if (!tree.parents.empty()) {
            if (tree.parents.back() == Kind::Dict && !tree.keyName)
                return Outcome::Malformed;
            if (container) {
                if (deeper(static_cast<int>(tree.parents.size()) + 1))
                    return Outcome::TooDeep;
                if (!empty) {
                    tree.path.push_back(kind);
                    tree.parents.push_back(kind);
                }
            }
        }
        return std::nullopt;
    }

    // The end tag of a container (closed: its name without the slash).
    std::optional<Outcome> closeContainer(Tree& tree, std::string_view closed)
    {
        if (tree.path.empty())
            return Outcome::Malformed;
        const Kind top = tree.path.back();
        if ((top == Kind::Dict && !is(closed, "dict")) || (top == Kind::Array && !is(closed, "array"))
            || top == Kind::Plist)
            return Outcome::Malformed;
        tree.path.pop_back();
        tree.parents.pop_back();
        if (mInMatchedValue && tree.parents.size() == 1) {
            mInMatchedValue = false;
            mEntry.end = mPos - mBase;
        }
        if (tree.parents.empty())
            return Outcome::Accepted; // the root is complete; the rest is not read
        return std::nullopt;
    }

    // The raw text of a root key runs from textStart to the '<' of its end
    // tag. Plain text compares directly; entities, comments or CDATA would
    // need libplist's decoding, so they leave the answer open.
    void noteRootKey(const char* textStart)
    {
        const char* close = mPos - 1;
        while (close > textStart && *close != '<')
            --close;
        const QByteArray raw = QByteArray::fromRawData(textStart, close - textStart);
        mKeyMatched = false;
        // libplist cuts a key at a NUL byte: such a key may read as the
        // one wanted.
        if (raw.contains('&') || raw.contains('<') || raw.contains('\0')) {
            mEntry.found = XmlPlistScanner::Entry::Found::Unsure;
            return;
        }
        if (raw != mWanted)
            return;
        if (mEntry.found != XmlPlistScanner::Entry::Found::No)
            mEntry.found = XmlPlistScanner::Entry::Found::Unsure; // the key twice
        else
            mEntry.found = XmlPlistScanner::Entry::Found::Yes;
        mKeyMatched = true;
    }

    const char* const mBase;
    const char* mPos;
    const char* const mEnd;
    const int mMaxDepth;
    const XmlPlistScanner::Progress* mProgress = nullptr;
    // The offset past which progress is told next.
    static constexpr qsizetype kNever = std::numeric_limits<qsizetype>::max();
    qsizetype mProgressAt = kNever;
    int mDeepest = 0;
    QByteArray mWanted;
    bool mLooking = false;
    bool mKeyMatched = false;
    bool mInMatchedValue = false;
    XmlPlistScanner::Entry mEntry;
};

} // namespace

XmlPlistScanner::Result XmlPlistScanner::scan(const QByteArray& xml, int maxDepth)
{
    return Scanner(xml, maxDepth).run();
}

XmlPlistScanner::Entry XmlPlistScanner::findRootEntry(const QByteArray& xml, const QByteArray& key, int maxDepth)
{
    return findRootEntry(xml, key, maxDepth, Progress());
}

XmlPlistScanner::Entry XmlPlistScanner::findRootEntry(const QByteArray& xml, const QByteArray& key, int maxDepth,
                                                      const Progress& scanned)
{
    Scanner scanner(xml, maxDepth);
    scanner.lookFor(key);
    scanner.tellProgress(scanned);
    const Result structure = scanner.run();
    Entry entry = scanner.entry();
    entry.ok = structure.ok;
    entry.error = structure.error;
    // A value left open (the document ended inside it) is not an entry.
    if (!entry.ok || (entry.found == Entry::Found::Yes && entry.end <= entry.begin)) {
        entry.found = entry.ok ? Entry::Found::Unsure : Entry::Found::No;
        entry.begin = entry.end = 0;
    }
    return entry;
}

} // namespace platform::plist
