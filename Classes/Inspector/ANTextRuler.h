// The formatting bar above a rich-text view: font family and size, bold,
// italic, underline, alignment and the colour panel. It edits the view's
// selection (or what is typed next) and follows the selection's format.
// A value typed into one of its fields is applied once confirmed (Return,
// Tab, or the field left), never key by key: applying hands the keyboard
// back to the text, which would take the rest of the typing in place of
// its selection.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QColorDialog;
class QFontComboBox;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;

class ANTextRuler : public QWidget {
    Q_OBJECT
public:
    ANTextRuler(QTextEdit* textView, QWidget* parent = nullptr);

    // Where the colour panel's colour goes; the selection's text colour
    // unless set.
    void setColorHandler(std::function<void(const QColor&)> handler) { mColorHandler = std::move(handler); }
    // Shows the colour panel (a tool window of this window, not modal).
    void OpenColorPanel();
    QColorDialog* colorPanel() const { return mColorPanel; }

    QFontComboBox* fontFamily() const { return mFontFamily; }
    QSpinBox* fontSize() const { return mFontSize; }
    QAbstractButton* boldButton() const { return mBold; }
    QAbstractButton* italicButton() const { return mItalic; }
    QAbstractButton* underlineButton() const { return mUnderline; }
    // 0 left, 1 right, 2 centre, 3 justified.
    QAbstractButton* alignmentButton(int alignment) const;

    // The controls show the format at the cursor.
    void UpdateFromSelection();

private:
    // With giveKeyboardToText, typing goes on in the text (a pick, a
    // button, a field confirmed with Return); a field left or stepped
    // keeps the keyboard where the user put it.
    void mergeFormat(const QTextCharFormat& format, bool giveKeyboardToText = true);
    void applyFontSize(bool giveKeyboardToText);
    void setAlignment(int alignment);

    QTextEdit* mTextView = nullptr;
    QFontComboBox* mFontFamily = nullptr;
    QSpinBox* mFontSize = nullptr;
    QAbstractButton* mBold = nullptr;
    QAbstractButton* mItalic = nullptr;
    QAbstractButton* mUnderline = nullptr;
    QAbstractButton* mAlign[4] = {};
    QColorDialog* mColorPanel = nullptr;
    std::function<void(const QColor&)> mColorHandler;
};
