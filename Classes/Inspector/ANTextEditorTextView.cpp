/*
 * Edits rich text and keeps its outline in step with a slider and a colour well. Cursor and
 * selection signals load the controls from the text, while changeAttributes writes the controls'
 * values back onto the selection. Conversions between character formats and stroke attributes go
 * through the platform text layer. A remembered typing format, refreshed while there is text, is
 * put back when the view becomes empty.
 */
#include "Classes/Inspector/ANTextEditorTextView.h"

#include "Classes/Inspector/ANEditorColorWell.h"
#include "Platform/Text/TextDocumentConversion.h"

#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using platform::ANAttributedString;
using platform::TextAttributes;

ANTextEditorTextView::ANTextEditorTextView(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("mTextEditorTextView"));
    connect(this, &QTextEdit::selectionChanged, this, &ANTextEditorTextView::textViewDidChangeSelection);
    // The cursor can move with nothing selected, which selectionChanged alone would not report.
    connect(this, &QTextEdit::cursorPositionChanged, this, &ANTextEditorTextView::textViewDidChangeSelection);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ANTextEditorTextView::rememberTypingFormat);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &ANTextEditorTextView::rememberTypingFormat);
    connect(this, &QTextEdit::textChanged, this, &ANTextEditorTextView::keepTypingFormatWhenEmpty);
}

void ANTextEditorTextView::rememberTypingFormat()
{
    // An empty document is skipped so that the format left after deleting everything does not
    // replace the remembered one.
    if (!document()->isEmpty())
        mTypingFormat = currentCharFormat();
}

void ANTextEditorTextView::keepTypingFormatWhenEmpty()
{
    // Setting the format emits currentCharFormatChanged, but rememberTypingFormat ignores it while
    // the document is empty, so the two slots do not chase each other.
    if (document()->isEmpty() && mTypingFormat.isValid() && currentCharFormat() != mTypingFormat)
        setCurrentCharFormat(mTypingFormat);
}

void ANTextEditorTextView::setOStrokeColorWell(ANEditorColorWell* well)
{
    m_oStrokeColorWell = well;
}

void ANTextEditorTextView::awakeFromNib()
{
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    // Lines wrap at the view's width; the height grows with the text.
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setBackgroundAlpha(0.05);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor::fromRgbF(0, 0, 0, 0.05f));
    setPalette(p);
}

ANAttributedString ANTextEditorTextView::attributedString() const
{
    return platform::text::fromTextDocument(*document());
}

void ANTextEditorTextView::setAttributedString(const ANAttributedString& text)
{
    platform::text::toTextDocument(text, *document());
    // The view's own undo starts with this text.
    document()->clearUndoRedoStacks();
    if (!document()->isEmpty()) {
        QTextCursor first(document());
        // A cursor reports the format of the character before it, so it steps past the first one
        // to read that.
        first.movePosition(QTextCursor::NextCharacter);
        mTypingFormat = first.charFormat();
    }
}

void ANTextEditorTextView::ChooseTextStrokeColor(QObject* sender)
{
    Q_UNUSED(sender);
    changeAttributes(this);
}

QTextCharFormat ANTextEditorTextView::convertAttributes(const QTextCharFormat& attributes) const
{
    TextAttributes a = platform::text::attributesForCharFormat(attributes);
    // Without a slider the width counts as 0, which removes the stroke.
    const int width = m_oTextEditorStrokeWidthSlider ? m_oTextEditorStrokeWidthSlider->value() : 0;
    if (width == 0) {
        a.strokeWidth = 0;
        a.strokeColor.reset();
    } else {
        // A slider at 3 stores -3, so the glyphs keep their fill.
        a.strokeWidth = -double(width);
        a.strokeColor = m_oStrokeColorWell ? m_oStrokeColorWell->color() : QColor(Qt::black);
    }
    QTextCharFormat converted = platform::text::charFormatForAttributes(a);
    if (width == 0)
        converted.clearProperty(QTextFormat::TextOutline);
    return converted;
}

void ANTextEditorTextView::changeAttributes(QObject* sender)
{
    Q_UNUSED(sender);
    QTextCursor selection = textCursor();
    int start = selection.selectionStart();
    int end = selection.selectionEnd();
    if (start == end) {
        // No selection: what is typed next takes the stroke.
        setCurrentCharFormat(convertAttributes(currentCharFormat()));
        return;
    }
    QTextCursor edit(document());
    // The edit block makes all the runs below one undo step.
    edit.beginEditBlock();
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the run to the selection: with 3 to 8 selected, fragments 0-5 and 5-10 give
            // runs 3-5 and 5-8.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            QTextCursor run(document());
            run.setPosition(from);
            run.setPosition(to, QTextCursor::KeepAnchor);
            // setCharFormat replaces the whole format, so each run is converted from its own,
            // keeping mixed fonts and colours.
            run.setCharFormat(convertAttributes(fragment.charFormat()));
        }
    }
    edit.endEditBlock();
}

void ANTextEditorTextView::textViewDidChangeSelection()
{
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1; // without the final paragraph mark
    const int start = cursor.selectionStart();
    // For "abc" the length is 3; a cursor at 3 has no character after it, so the controls keep
    // their values.
    if (length <= 0 || start >= length)
        return;
    QTextCursor at(document());
    at.setPosition(start + 1);
    const TextAttributes a = platform::text::attributesForCharFormat(at.charFormat());
    if (m_oTextEditorStrokeWidthSlider) {
        // Blocked signals keep this update from acting like a user's change and writing back into
        // the text.
        const QSignalBlocker block(m_oTextEditorStrokeWidthSlider);
        m_oTextEditorStrokeWidthSlider->setValue(int(std::lround(std::abs(a.strokeWidth))));
    }
    // Text without a stroke leaves the well's last colour in place for the next outline.
    if (m_oStrokeColorWell && a.strokeWidth != 0 && a.strokeColor) {
        const QSignalBlocker block(m_oStrokeColorWell);
        m_oStrokeColorWell->setColor(*a.strokeColor);
    }
}

void ANTextEditorTextView::changeColor(const QColor& color)
{
    if (m_oStrokeColorWell && m_oStrokeColorWell->isActive()) {
        m_oStrokeColorWell->setColor(color);
        return;
    }
    // Only the foreground is set, so merging leaves the other attributes alone.
    QTextCharFormat f;
    f.setForeground(color);
    mergeCurrentCharFormat(f);
}

void ANTextEditorTextView::setBackgroundAlpha(double alpha)
{
    mBackgroundAlpha = alpha;
    QPalette p = palette();
    // The alpha must lie between 0 and 1, the range fromRgbF accepts.
    p.setColor(QPalette::Base, QColor::fromRgbF(1, 1, 1, float(alpha)));
    setPalette(p);
    viewport()->update();
}
