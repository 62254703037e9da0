// A direct reader of XML property lists in the plain form writers use
// (ours, and the usual one of other programs), building values in one
// pass over the bytes.
//
// Opening a document went through libplist: its XML tree, its base64
// decode and then a second walk turning its nodes into values cost more
// than everything else the XML layer does. This reader takes only what it
// can read exactly as that path does and answers nothing otherwise (a
// comment or CDATA, an entity other than the five named ones, a number or
// date in an unusual form, a key holding "CF$UID" alone, text that is not
// well-formed UTF-8, nesting beyond the limit, anything after the root);
// parse() then takes the guarded libplist path, which gives the value or
// the refusal it always gave.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::plist {

class XmlPlistReader {
public:
    // The value of the whole document, or nothing when the reader cannot
    // be sure it reads it as libplist would (never a refusal of its own).
    static std::optional<Value> read(const QByteArray& xml, int maxDepth);
};

// The path parse() takes for XML the reader leaves: the structural check,
// libplist, and its nodes turned into values. The tests compare the two.
std::optional<Value> parseXmlThroughLibplist(const QByteArray& bytes, QString* error = nullptr);

} // namespace platform::plist
