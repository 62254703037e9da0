// Property-list files: XML and binary ("bplist00") reading, deterministic
// XML writing, binary writing.
//
// XML in the plain form writers use is read directly into values
// (XmlPlistReader); whatever that reader cannot read exactly as libplist
// does goes to libplist after a structural check of our own
// (XmlPlistScanner: nothing deeper than the limit reaches libplist);
// binary property lists are read and written by our own codec
// (BinaryPropertyList), which is several times faster. Either way hostile
// input (truncation, huge declared sizes, circular or shared containers,
// nesting deeper than kMaxNestingDepth) is refused with an error text. Numbers are read and written
// in the C locale whatever the process locale is.
//
// What a property list cannot hold:
// - null: dictionary entries and array elements whose value is null (or an
//   invalid date) are left out when writing;
// - dates outside 1932-12-13T20:45:52Z .. 2069-01-19T03:14:07Z: libplist's
//   XML reader keeps dates as 32-bit seconds from 2001-01-01, so writing
//   clamps them into that range in both forms, which then hold the same
//   dates;
// - sub-second dates in XML (the XML form has whole seconds; binary keeps
//   microseconds).
// Strings stop at an embedded U+0000 when written (libplist keeps C
// strings, and both forms must agree). Integers are signed 64-bit: an unsigned integer above 2^63-1
// in a file from elsewhere reads as its two's-complement negative value.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace platform::plist {

// Dates count milliseconds from 2001-01-01; both codecs keep them within
// what a 32-bit count of seconds holds.
inline constexpr int64_t kReferenceDateMSecs = 978307200000LL; // 2001-01-01 in Unix milliseconds
inline constexpr int64_t kMinDateMSecs = int64_t(std::numeric_limits<int32_t>::min()) * 1000;
inline constexpr int64_t kMaxDateMSecs = int64_t(std::numeric_limits<int32_t>::max()) * 1000;

// The deepest nesting of arrays and dictionaries that is read or written;
// the root container is level 1.
// The deepest sprite tree (256 levels) takes 513: the root dictionary and,
// per level, an item dictionary and its "subItems" array; a sprite's own
// dictionaries add a few more. The rest is margin; deeper input would only
// cost stack in every recursive reader and writer.
constexpr int kMaxNestingDepth = 1024;
// Files larger than this are refused by readFile.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

// Parses an XML or binary property list. On failure answers nothing and
// sets *error (when given) to a sentence saying what is wrong.
// A UID object (keyed archives only) reads as {"CF$UID": integer}.
std::optional<Value> parse(const QByteArray& bytes, QString* error = nullptr);
// Files are refused by their first bytes when those are no property list's
// (beginningRefusal), before the rest is read.
std::optional<Value> readFile(const QString& path, QString* error = nullptr);
// Why parse() refuses whatever begins with these bytes ("The data is not a
// property list."): neither "bplist" nor, after blanks, the "<" an XML
// property list starts with (the readers take no byte-order mark either).
// Empty when it may be a property list, or when the bytes cannot tell
// (blanks only). For a reader that refuses a large file by its beginning.
QString beginningRefusal(const QByteArray& head);

// The value of one key of the root dictionary, as parse() would give it,
// without building the rest of the tree where the XML allows (a large
// document's stored picture, say). A null Value when the root is no
// dictionary or lacks the key (also, without a look at its structure, when
// the key cannot be spelled anywhere in it); nothing, with *error, when the
// document is refused. May accept a document whose other entries parse()
// would refuse.
std::optional<Value> parseRootEntry(const QByteArray& bytes, const QString& key, QString* error = nullptr);
// The same, for a large file mapped in memory: `scanned` hears every few
// megabytes how far a pass over the XML has come; the bytes before that
// offset are not needed again, except those of the entry it answers.
std::optional<Value> parseRootEntry(const QByteArray& bytes, const QString& key, QString* error,
                                    const std::function<void(qsizetype scanned)>& scanned);

// True when the bytes start like a binary property list.
bool isBinary(const QByteArray& bytes);

// Deterministic XML: the standard header and DTD, tab indentation, keys in
// sorted order, reals in the shortest form that reads back to the same
// double, signed 64-bit integers, base64 data on one line, UTC dates.
// Answers an empty array when there is nothing that can be written (the
// root is null or an invalid date) or the value nests deeper than
// kMaxNestingDepth.
QByteArray toXml(const Value& value);

// Binary property list (bplist00) through our own writer; exact for
// reals and for dates to the microsecond. Empty on the same conditions as
// toXml.
QByteArray toBinary(const Value& value);

// Writes toXml(value) atomically: the file is replaced whole or left as
// it was. *error says what failed with the path; *reason (optional) is only
// the system's words ("No space left on device"), or ours when the value
// has no property-list form.
bool writeFile(const QString& path, const Value& value, QString* error = nullptr, QString* reason = nullptr);

} // namespace platform::plist
