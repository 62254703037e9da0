// Attributed strings to and from QTextDocument, the form the text editor
// edits and the painter lays out.
//
// Each paragraph becomes a block aligned by its first character; runs
// become fragments. Font, colour and underline map onto the character
// format; the stroke is the text outline (a positive width outlines only:
// the glyphs are filled with a transparent colour); shadows and what
// QTextCharFormat cannot say (the family asked for when another was drawn,
// attributes that were not set) travel in user properties, so a round
// trip gives the same string. Carriage returns and U+2029 come back as
// line feeds: a document has one kind of paragraph break.
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <QFont>
#include <QTextCharFormat>

#include <memory>

class QTextDocument;

namespace platform::text {

// The font that draws a text font: the family (in the foundry kept with
// it, when this machine has that foundry) when it is installed, else the
// system's general font at the same size, bold and italic.
QFont resolvedFont(const TextFont& font);
// The family that draws a font name: the installed family, with the
// foundry the name gives ("P052 [urw]") when this machine has it, else
// the system's general font. Every family drawn by its name is looked up
// here.
QString familyOrSystemFont(const QString& family);
// Whether the font database lists the family (any case), by itself or
// with a foundry ("URW Bookman" for "URW Bookman [urw]"); the generic
// "Serif", "Sans Serif" and "Monospace" are listed.
bool isFontFamilyInstalled(const QString& family);
// The name that draws the family: itself when the database lists it, the
// family alone when only its foundry is missing ("URW Bookman" for "URW
// Bookman [other]"), empty when the family is not installed.
QString installedFontFamily(const QString& family);
// "Family" of "Family [foundry]"; any other name as it is.
QString familyWithoutFoundry(const QString& family);
// "foundry" of "Family [foundry]"; empty for any other name.
QString foundryOf(const QString& family);
// The name the font database and the font menu give a text font:
// "Family [foundry]" with a foundry, else the family.
QString fontMenuName(const TextFont& font);

QTextCharFormat charFormatForAttributes(const TextAttributes& attributes);
// The attributes of a fragment, without the alignment (a block's).
TextAttributes attributesForCharFormat(const QTextCharFormat& format);

// Replaces the document's content with the text.
void toTextDocument(const ANAttributedString& text, QTextDocument& document);
std::unique_ptr<QTextDocument> textDocumentFromAttributedString(const ANAttributedString& text);
ANAttributedString fromTextDocument(const QTextDocument& document);

} // namespace platform::text
