// Captions that do not read whole where they are shown: every button,
// label, check box, group box and tab of a widget tree, each text measured
// by its widget's font metrics against the room its widget gives it.
#pragma once

#include "Classes/Controls/ANDragValueSlider.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace captiontest {

// The text as it is drawn: a mnemonic's "&" is not shown.
inline QString shownText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("&&"), QLatin1String("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown;
}

// The width of the widest line of the text, to the next whole point.
inline int textWidth(const QFontMetrics& fm, const QString& text)
{
    const QFontMetricsF exact(fm);
    qreal widest = 0;
    for (const QString& line : shownText(text).split(QLatin1Char('\n')))
        widest = std::max(widest, exact.horizontalAdvance(line));
    return int(std::ceil(widest));
}

inline std::string describe(const QWidget* w, const QString& text, int needs, int room)
{
    return QStringLiteral("%1 '%2' \"%3\": needs %4, has %5")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(needs)
        .arg(room)
        .toStdString();
}

// The room a button gives its text: the style's contents rectangle, less
// the icon drawn beside the text.
inline int buttonTextRoom(const QAbstractButton* button, QStyle::SubElement contents)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    int room = button->style()->subElementRect(contents, &option, button).width();
    if (!button->icon().isNull() && contents == QStyle::SE_PushButtonContents)
        room -= button->iconSize().width() + 4;
    return room;
}

// Each caption of the visible widgets below `root` (and `root` itself)
// that is cut: a description of each, empty when every one reads whole.
// `checked` counts the captions looked at.
inline std::vector<std::string> cutCaptions(QWidget* root, int* checked = nullptr)
{
    std::vector<std::string> cut;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    int count = 0;
    const auto check = [&](const QWidget* w, const QString& text, int needs, int room) {
        ++count;
        if (needs > room)
            cut.push_back(describe(w, text, needs, room));
    };
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || (w != root && w->isWindow()))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* slider = qobject_cast<ANDragValueSlider*>(w)) {
            // The bar draws its caption in its contents less 4 points.
            if (slider->text().isEmpty())
                continue;
            const int room = buttonTextRoom(slider, QStyle::SE_PushButtonContents) - 4;
            check(w, slider->text(), textWidth(fm, slider->text()), room);
            // What its painting makes of it.
            if (fm.elidedText(slider->text(), Qt::ElideRight, room) != slider->text())
                cut.push_back(describe(w, slider->text(), -1, room) + " (drawn cut short)");
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            if (!push->text().isEmpty())
                check(w, push->text(), textWidth(fm, push->text()), buttonTextRoom(push, QStyle::SE_PushButtonContents));
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            if (!box->text().isEmpty())
                check(w, box->text(), textWidth(fm, box->text()), buttonTextRoom(box, QStyle::SE_CheckBoxContents));
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radio->text().isEmpty())
                check(w, radio->text(), textWidth(fm, radio->text()),
                      buttonTextRoom(radio, QStyle::SE_RadioButtonContents));
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            const bool textShown = !tool->text().isEmpty() &&
                                   (tool->icon().isNull() || tool->toolButtonStyle() != Qt::ToolButtonIconOnly);
            if (textShown) {
                int room = tool->width() - 6;
                if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                    room -= tool->iconSize().width() + 4;
                check(w, tool->text(), textWidth(fm, tool->text()), room);
            }
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            const QRect r = label->contentsRect();
            const int room = r.width() - 2 * label->margin() - std::max(0, label->indent());
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(label->text());
                check(w, label->text(), int(std::ceil(document.idealWidth())), room);
            } else {
                check(w, label->text(), textWidth(fm, label->text()), room);
            }
            // A label whose caption was drawn cut short says so.
            if (!label->property("elidedToolTip").toString().isEmpty())
                cut.push_back(describe(w, label->text(), -1, -1) + " (drawn cut short)");
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // Its title and its contents, measured by the box itself.
            if (!group->title().isEmpty())
                check(w, group->title(), group->minimumSizeHint().width(), group->width());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i)
                check(w, tabs->tabText(i), textWidth(fm, tabs->tabText(i)) + space, tabs->tabRect(i).width());
        }
    }
    if (checked)
        *checked = count;
    return cut;
}

} // namespace captiontest
