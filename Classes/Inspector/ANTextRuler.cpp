#include "Classes/Inspector/ANTextRuler.h"

#include "Classes/Controls/ANFontListDelegate.h"
#include "Platform/Localization.h"

#include <QColorDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace {
QToolButton* toolButton(QWidget* parent, const QString& text, const char* name, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The size field: Return confirms the typed size and is the field's own
// (the window around would take it for its default button).
class RulerSizeBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QSpinBox::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            if (onReturn)
                onReturn();
        }
    }
};
} // namespace

ANTextRuler::ANTextRuler(QTextEdit* textView, QWidget* parent) : QWidget(parent), mTextView(textView)
{
    setObjectName(QStringLiteral("textRuler"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    mFontFamily = new QFontComboBox(this);
    mFontFamily->setObjectName(QStringLiteral("textRulerFontFamily"));
    mFontFamily->setFocusPolicy(Qt::ClickFocus);
    ANFontListDelegate::install(mFontFamily);
    auto* size = new RulerSizeBox(this);
    size->onReturn = [this] { applyFontSize(true); };
    mFontSize = size;
    mFontSize->setObjectName(QStringLiteral("textRulerFontSize"));
    mFontSize->setRange(1, 999);
    mFontSize->setSuffix(QStringLiteral(" pt"));
    // A typed size counts once confirmed; the arrows step at once.
    mFontSize->setKeyboardTracking(false);
    mBold = toolButton(this, QStringLiteral("B"), "textRulerBold", true);
    QFont f = mBold->font();
    f.setBold(true);
    mBold->setFont(f);
    mItalic = toolButton(this, QStringLiteral("I"), "textRulerItalic", true);
    f = mItalic->font();
    f.setItalic(true);
    mItalic->setFont(f);
    mUnderline = toolButton(this, QStringLiteral("U"), "textRulerUnderline", true);
    f = mUnderline->font();
    f.setUnderline(true);
    mUnderline->setFont(f);
    row->addWidget(mFontFamily, 1);
    row->addWidget(mFontSize);
    row->addWidget(mBold);
    row->addWidget(mItalic);
    row->addWidget(mUnderline);
    const char* alignNames[4] = {"textRulerAlignLeft", "textRulerAlignRight", "textRulerAlignCenter",
                                 "textRulerAlignJustified"};
    const QString alignTexts[4] = {platform::localized("Left"), platform::localized("Right"),
                                   platform::localized("Center"), platform::localized("Justify")};
    for (int i = 0; i < 4; ++i) {
        mAlign[i] = toolButton(this, alignTexts[i], alignNames[i], true);
        mAlign[i]->setAutoExclusive(true);
        row->addWidget(mAlign[i]);
        connect(mAlign[i], &QAbstractButton::clicked, this, [this, i] { setAlignment(i); });
    }
    QToolButton* colors = toolButton(this, platform::localized("Colors"), "textRulerColors", false);
    row->addWidget(colors);
    connect(colors, &QAbstractButton::clicked, this, &ANTextRuler::OpenColorPanel);

    // Only a family the user picks or confirms with Return: the field
    // completes a typed name key by key, and applying (which hands the
    // keyboard back to the text) on each would send the rest of the name
    // into the text in place of its selection.
    connect(mFontFamily, &QComboBox::activated, this, [this] {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{mFontFamily->currentFont().family()});
        mergeFormat(format);
    });
    // Only a size confirmed or stepped: the keyboard stays in the field.
    connect(mFontSize, &QSpinBox::valueChanged, this, [this] { applyFontSize(false); });
    connect(mBold, &QAbstractButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(format);
    });
    connect(mItalic, &QAbstractButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(format);
    });
    connect(mUnderline, &QAbstractButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(format);
    });
    connect(mTextView, &QTextEdit::cursorPositionChanged, this, &ANTextRuler::UpdateFromSelection);
    connect(mTextView, &QTextEdit::selectionChanged, this, &ANTextRuler::UpdateFromSelection);
}

QAbstractButton* ANTextRuler::alignmentButton(int alignment) const
{
    return alignment >= 0 && alignment < 4 ? mAlign[alignment] : nullptr;
}

void ANTextRuler::mergeFormat(const QTextCharFormat& format, bool giveKeyboardToText)
{
    // The controls were moved by the selection, not by the user.
    if (signalsBlocked())
        return;
    mTextView->mergeCurrentCharFormat(format);
    if (giveKeyboardToText)
        mTextView->setFocus();
}

void ANTextRuler::applyFontSize(bool giveKeyboardToText)
{
    QTextCharFormat format;
    format.setFontPointSize(mFontSize->value());
    mergeFormat(format, giveKeyboardToText);
}

void ANTextRuler::setAlignment(int alignment)
{
    static const Qt::Alignment flags[4] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                           Qt::AlignHCenter, Qt::AlignJustify};
    mTextView->setAlignment(flags[alignment]);
}

void ANTextRuler::UpdateFromSelection()
{
    const QTextCursor cursor = mTextView->textCursor();
    QTextCursor at = cursor;
    // The format of the first selected character.
    if (cursor.hasSelection()) {
        at.setPosition(cursor.selectionStart());
        at.movePosition(QTextCursor::NextCharacter);
    }
    const QTextCharFormat format = at.charFormat();
    const QFont font = format.font();
    // Blocked here, the ruler changes no text: the family menu's own
    // signals still run, so that its current font follows what it shows.
    const QSignalBlocker blockSelf(this);
    const QSignalBlocker b2(mFontSize);
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? font.family() : families.first();
    mFontFamily->setCurrentFont(QFont(family));
    // The menu shows the font a family draws with ("DejaVu Serif" for
    // "Serif"): a family the menu lists shows as itself.
    if (const int listed = mFontFamily->findText(family, Qt::MatchFixedString); listed >= 0)
        mFontFamily->setCurrentIndex(listed);
    const double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : font.pointSizeF();
    mFontSize->setValue(int(std::lround(size > 0 ? size : 12)));
    mBold->setChecked(format.fontWeight() >= QFont::DemiBold);
    mItalic->setChecked(format.fontItalic());
    mUnderline->setChecked(format.fontUnderline());
    const Qt::Alignment a = at.blockFormat().alignment();
    const int index = (a & Qt::AlignRight) ? 1 : (a & Qt::AlignHCenter) ? 2 : (a & Qt::AlignJustify) ? 3 : 0;
    mAlign[index]->setChecked(true);
}

void ANTextRuler::OpenColorPanel()
{
    if (!mColorPanel) {
        // A child of the editor's window, so the modal run lets it work.
        mColorPanel = new QColorDialog(window());
        mColorPanel->setObjectName(QStringLiteral("colorPanel"));
        mColorPanel->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                                QColorDialog::DontUseNativeDialog);
        mColorPanel->setModal(false);
        mColorPanel->setWindowFlag(Qt::Tool);
        connect(mColorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
            if (mColorHandler) {
                mColorHandler(color);
                return;
            }
            QTextCharFormat format;
            format.setForeground(color);
            mTextView->mergeCurrentCharFormat(format);
        });
    }
    mColorPanel->show();
    mColorPanel->raise();
}
