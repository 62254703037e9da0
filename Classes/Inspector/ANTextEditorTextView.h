// The text editor's rich-text view: the toolkit's rich-text editing plus
// an outline (stroke) width and colour for the selection, driven by a
// width slider and a colour well that the window hands in.
//
// Stroke widths follow the rich-text layer's rule: a percentage of the
// font size, negative to stroke and fill the glyphs. The slider shows the
// width as a positive number; the selection gets it negated.
#pragma once

#include "Classes/Inspector/ANEditorColorWell.h"
#include "Platform/Text/ANAttributedString.h"

#include <QColor>
#include <QPointer>
#include <QSlider>
#include <QTextCharFormat>
#include <QTextEdit>

class ANTextEditorTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit ANTextEditorTextView(QWidget* parent = nullptr);

    // The controls that drive the stroke (not owned; may be null).
    ANEditorColorWell* oStrokeColorWell() const { return m_oStrokeColorWell; }
    void setOStrokeColorWell(ANEditorColorWell* well);
    QSlider* oTextEditorStrokeWidthSlider() const { return m_oTextEditorStrokeWidthSlider; }
    void setOTextEditorStrokeWidthSlider(QSlider* slider) { m_oTextEditorStrokeWidthSlider = slider; }

    // The settings made once the view is in its window.
    void awakeFromNib();

    // The text as the rich-text layer holds it, and back.
    platform::ANAttributedString attributedString() const;
    void setAttributedString(const platform::ANAttributedString& text);

    // The stroke colour well's action: the stroke goes onto the selection.
    void ChooseTextStrokeColor(QObject* sender = nullptr);
    // The format with the stroke of the controls: none with the width at
    // 0, else the negated width in the well's colour.
    QTextCharFormat convertAttributes(const QTextCharFormat& attributes) const;
    // Applies convertAttributes to every run of the selection.
    void changeAttributes(QObject* sender = nullptr);
    // The controls follow the stroke at the start of the selection.
    void textViewDidChangeSelection();
    // The colour panel's colour: the text colour of the selection, except
    // while the stroke well is active, when only the well takes it.
    void changeColor(const QColor& color);

    // The background colour's alpha (the window's transparency).
    void setBackgroundAlpha(double alpha);
    double backgroundAlpha() const { return mBackgroundAlpha; }

private:
    // Text typed into an emptied view keeps the attributes of the text it
    // replaces (colour, font), not the toolkit's defaults.
    void rememberTypingFormat();
    void keepTypingFormatWhenEmpty();

    QTextCharFormat mTypingFormat;
    QPointer<ANEditorColorWell> m_oStrokeColorWell;
    QPointer<QSlider> m_oTextEditorStrokeWidthSlider;
    double mBackgroundAlpha = 0.05;
};
