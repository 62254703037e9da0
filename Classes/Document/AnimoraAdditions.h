// Small additions over strings, colours, arrays, dictionaries and file
// handles used all over the program, and the rectangle/size string forms
// they rest on.
//
// The colour string is the text form colours and four-float vectors take
// in documents, cast dictionaries and the preferences: the four numbers
// written as a rectangle, "{{r, g}, {b, a}}". Numbers are printed in the
// shortest decimal form that reads back to the same float and are parsed
// in the C locale whatever the user's locale is.
//
// A null QString stands for "no string": tests that answer false for a
// missing argument treat a null QString that way.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

class QIODevice;

namespace AnimoraAdditions {

// The "not found" answer of indexOfChar, in the convention of
// QString::indexOf.
inline constexpr qsizetype kNotFound = -1;

// --- Rectangle and size strings -------------------------------------------

// "{{x, y}, {w, h}}" with every number as a float in shortest form.
QString StringFromRect(const QRectF& rect);
// The first four numbers found in the text, 0 for missing ones.
QRectF RectFromString(const QString& string);
// "{w, h}".
QString StringFromSize(const QSizeF& size);
// The first two numbers found in the text, 0 for missing ones.
QSizeF SizeFromString(const QString& string);
// The rectangle form of four floats, as written by StringFromRect.
QString StringFromFloat4(const float values[4]);
// One float in shortest C-locale form ("1", "0.5", "0.1").
QString FloatString(float value);

// --- Colours ---------------------------------------------------------------

// Colours are converted to plain RGB before they are written, whatever
// their colour model (grey, HSV, CMYK, ...). An invalid colour reads as 0, 0, 0, 0.
QString RGBAString(const QColor& color);
// Hue, saturation, brightness and alpha of the colour's RGB form (hue 0
// for greys), in the colour-string form.
QString HSBAString(const QColor& color);
// An RGB colour from a colour string; components are clamped to 0..1.
QColor RGBAColorFromString(const QString& string);
// An RGB colour from an HSBA string (hue 0..1, 1 is red again).
QColor HSBAColorFromString(const QString& string);
// Red, green, blue and alpha of the colour's RGB form.
void SetFloat4(const QColor& color, float values[4]);
// The string parsed as a colour or vector string (origin x, origin y,
// width, height).
void SetFloat4(const QString& string, float values[4]);

// --- String tests ------------------------------------------------------------

// True when the argument is not empty and the receiver starts with it.
bool startsWith(const QString& receiver, const QString& string);
bool startsWithInsensitive(const QString& receiver, const QString& string);
// True when the argument is not empty and the receiver ends with it.
bool endsWith(const QString& receiver, const QString& string);
bool endsWithInsensitive(const QString& receiver, const QString& string);
bool contains(const QString& receiver, const QString& string);
bool containsInsensitive(const QString& receiver, const QString& string);
// String equality; false when either is null.
bool equal(const QString& receiver, const QString& string);
bool equalInsensitive(const QString& receiver, const QString& string);
// Index of the first occurrence of the argument (any length), kNotFound
// when it is absent or empty.
qsizetype indexOfChar(const QString& receiver, const QString& string);
// A copy without any "\r", "\n" or "\t".
QString purgeFromReturns(const QString& receiver);

// True when both files can be read and hold the same bytes. A missing or
// unreadable file, or a read that comes up short, answers false.
bool IsEqualToFile(const QString& path, const QString& otherPath);

// --- Arrays and dictionaries ------------------------------------------------

// Appends a non-null value when no equal value is in the array.
void addObjectIfAbsent(platform::Array& array, const platform::Value& object);
// Removes every value equal to the argument.
void removeObjectIfAny(platform::Array& array, const platform::Value& object);
// When the key has a value, stores its conversion through the pointer;
// otherwise the variable keeps its earlier value.
void setBoolTo(const platform::Dict& dict, bool* variable, const QString& key);
void setIntTo(const platform::Dict& dict, int* variable, const QString& key);
void setFloatTo(const platform::Dict& dict, float* variable, const QString& key);
// The value is read as a size string; a value that is no string reads as
// an empty one, that is (0, 0).
void setSizeTo(const platform::Dict& dict, QSizeF* variable, const QString& key);
// Sets the entry only when the value is not null, the key is not empty
// and the key has no value yet.
void setObjectIfAbsent(platform::Dict& dict, const platform::Value& object, const QString& key);

// --- File handles ------------------------------------------------------------

// The data now available on the descriptor: blocks until some data comes
// or the end is reached (empty data). An interrupted read is retried;
// any other failure answers nullopt with its description in error.
std::optional<QByteArray> availableDataOrError(int fd, QString* error = nullptr);
// The same over a Qt device: waits for data on a sequential device, reads
// the rest of a file.
std::optional<QByteArray> availableDataOrError(QIODevice& device, QString* error = nullptr);

// --- Links -------------------------------------------------------------------

// An HTML anchor to the URL showing the text in blue, underlined, for a
// rich-text QLabel or QMessageBox. extraStyle, when not empty, is CSS
// added to the anchor's style (the caller's text attributes).
QString hyperlinkFromString(const QString& text, const QUrl& url, const QString& extraStyle = QString());

} // namespace AnimoraAdditions

// The link addition of styled text, under its own name.
namespace Hyperlink {
using AnimoraAdditions::hyperlinkFromString;
} // namespace Hyperlink
