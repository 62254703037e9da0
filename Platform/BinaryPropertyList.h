// Binary property lists ("bplist00"): our own writer and hardened reader.
//
// Layout: the 8-byte header, the objects, the offset table and a 32-byte
// trailer (offset size, reference size, object count, top object, offset
// table offset). Integers are stored in 1, 2 or 4 bytes when they are
// non-negative and small enough, else in 8 signed bytes; reals are 8-byte
// doubles, bit for bit; dates are 8-byte doubles of seconds since
// 2001-01-01 (milliseconds survive); strings are ASCII when every unit is
// below 128, else UTF-16BE. Equal strings, integers and reals are written
// once and shared, in the order first met, so the output is deterministic.
//
// The reader checks every offset, length, reference and count against the
// buffer, refuses cycles, keys that are not strings or that hold U+0000,
// nesting deeper than kMaxNestingDepth and shared containers that would
// expand to more nodes than the file has bytes. Lone UTF-16 surrogates read
// (and write) as U+FFFD. A UID object reads as {"CF$UID": integer}.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform::plist {

class BinaryPropertyList {
public:
    // Empty when there is nothing to write (a null root or an invalid date)
    // or the value nests deeper than kMaxNestingDepth. Nulls inside
    // containers are left out; strings stop at U+0000 like the XML form;
    // dates are clamped to the range toXml keeps.
    static QByteArray write(const Value& value);

    // Reads a "bplist00" property list; answers nothing and sets *error
    // (when given) to a sentence saying what is wrong.
    static std::optional<Value> read(const QByteArray& bytes, QString* error = nullptr);

    // The value of one key of the root dictionary, as read() would give
    // it, decoding that value alone (a large document's stored picture):
    // a null Value when the root lacks the key, nothing with *error when
    // the file is refused. Where it cannot be sure to answer as read()
    // (the root is no dictionary, a root key is not a plain string, the
    // key is there twice) it answers nothing with *unsure set, and the
    // caller reads the whole. May accept a file whose other objects read()
    // would refuse.
    static std::optional<Value> readRootEntry(const QByteArray& bytes, const QString& key, QString* error,
                                              bool* unsure);

    // Sees each dictionary of a read once, as its decoding ends (a UID's
    // as it is read; a dictionary shared by several containers only once).
    // Answering false stops the read, which then answers nothing.
    using DictionaryCheck = std::function<bool(const Dict&)>;
    static std::optional<Value> read(const QByteArray& bytes, QString* error, const DictionaryCheck& check);
};

} // namespace platform::plist
