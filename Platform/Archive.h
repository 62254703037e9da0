// "Archived data": the binary property list (bplist00) of a value.
//
// Objects that are no property-list values travel as dictionaries with a
// "$class" key naming their class; each class is registered with a
// validator, and the reader refuses unknown classes and invalid fields.
// NSBezierPath, NSColor and NSAttributedString are built in. The format is
// described in docs/archive.md.
#pragma once

#include "Platform/BezierPath.h"
#include "Platform/Text/ANAttributedString.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace platform::archive {

// The key naming an archived object's class.
inline const QString kClassKey = QStringLiteral("$class");
inline const QString kBezierPathClass = QStringLiteral("NSBezierPath");
inline const QString kColorClass = QStringLiteral("NSColor");
inline const QString kAttributedStringClass = QStringLiteral("NSAttributedString");

// Checks the fields of an archived object of one class (the dictionary
// includes "$class"); on refusal sets *error, when given, to the reason.
using ClassValidator = std::function<bool(const Dict& object, QString* error)>;

// Adds a class the reader accepts, or replaces its validator. Thread-safe.
void registerArchiveClass(const QString& name, ClassValidator validator);
bool isArchiveClassRegistered(const QString& name);

// The archive of a value. Empty when the value cannot be archived (null,
// or nested deeper than the property-list limit).
QByteArray archivedDataWithRootObject(const Value& rootObject);

// Reads an archive made by archivedDataWithRootObject. Refuses, with an
// error text, anything else: other property-list forms, keyed archives
// and typed streams of other systems, damaged data, unknown classes and
// objects whose fields do not validate.
std::optional<Value> unarchiveObjectWithData(const QByteArray& data, QString* error = nullptr);

// Checks every "$class" object inside a value, as the reader does.
bool validateArchivedObjects(const Value& value, QString* error = nullptr);

// Bezier paths: {"$class": "NSBezierPath", "lineWidth", "flatness",
// "types": [0 move, 1 line, 2 curve, 3 close], "points": [x, y, ...]}.
Value encodeBezierPath(const BezierPath& path);
std::optional<BezierPath> decodeBezierPath(const Value& value, QString* error = nullptr);

// The fields of an archived path as they are, unchecked; the null value
// for each one missing. Found in one pass over the object's few keys:
// documents hold many thousands of paths, and looking each key up compares
// whole strings at every step.
struct PathFields {
    const Value* className = &Value::null();
    const Value* lineWidth = &Value::null();
    const Value* flatness = &Value::null();
    const Value* types = &Value::null();
    const Value* points = &Value::null();
};
PathFields archivedPathFields(const Dict& object);

// Colours, as RGB with alpha: {"$class": "NSColor", "red", "green",
// "blue", "alpha"}, each a real from 0 to 1. Any colour model is written
// as its RGB form; reading gives an RGB QColor.
Value encodeColor(const QColor& color);
std::optional<QColor> decodeColor(const Value& value, QString* error = nullptr);

// Attributed strings: {"$class": "NSAttributedString", "string",
// "runs": [{"length", attributes...}, ...]} (docs/archive.md). A U+0000 in
// the text, a family or a link is stored and read as U+FFFD:
// property-list strings end at U+0000.
Value encodeAttributedString(const ANAttributedString& string);
std::optional<ANAttributedString> decodeAttributedString(const Value& value, QString* error = nullptr);

// The archived data of one attributed string (a text object's
// "stringData"), and the string read back from such data.
QByteArray archivedDataWithAttributedString(const ANAttributedString& string);
std::optional<ANAttributedString> unarchiveAttributedString(const QByteArray& data, QString* error = nullptr);

} // namespace platform::archive
