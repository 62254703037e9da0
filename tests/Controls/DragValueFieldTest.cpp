// A value field shows its number's leading digits whatever its width:
// decimals give way first, then digits (in exponent form).
#include "Classes/Controls/ANDragValueField.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(DragValueField, ANumberTooWideLosesDecimalsThenDigitsNeverItsLeadingDigits)
{
    struct Case {
        const char* text;
        int room; // characters that fit
        const char* shown;
    };
    const Case cases[] = {
        {"12.73176", 8, "12.73176"},  // fits as it is
        {"12.73176", 5, "12.73"},     // decimals give way
        {"12.73176", 2, "13"},        // down to none, rounded
        {"-1234.5678", 8, "-1234.57"},
        {"-0.5", 2, "-1"},
        {"123456789", 7, "1.2e+08"},  // whole digits too many: fewer digits
        {"1e+20", 3, "1e+20"},        // nothing fits: the shortest form
        {"-inf", 2, "-inf"},          // not a finite number: as it is
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        const QString shown = ANDragValueField::FitNumberText(
            QString::fromLatin1(c.text), [&](const QString& t) { return t.size() <= c.room; });
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.text << " in " << c.room;
    }
}

TEST(DragValueField, TheShownNumberFitsTheFieldAndKeepsItsWholePart)
{
    // A child of a shown window: its resizes arrive at once, not through a
    // round trip to the X server as a top-level window's do.
    QWidget window;
    ANDragValueField field(&window);
    field.setFixedWidth(field.widthForText(QStringLiteral("-0000.00")));
    window.show();
    const QFontMetrics fm = field.fontMetrics();
    for (double value : {12.73176, -12.73176, -1234.5678, 0.000123456, 98765.4321, -7.0}) {
        field.showNumber(QLocale::c().toString(value, 'g', 7));
        EXPECT_LE(fm.horizontalAdvance(field.text()), field.textRoom()) << value;
        bool ok = false;
        const double shown = QLocale::c().toDouble(field.text(), &ok);
        ASSERT_TRUE(ok) << field.text().toStdString();
        EXPECT_NEAR(shown, value, std::max(0.5, std::fabs(value) * 0.001)) << field.text().toStdString();
    }
    // Four whole digits with two decimals fit whole.
    field.showNumber(QStringLiteral("-1234.56"));
    EXPECT_EQ(field.text(), QStringLiteral("-1234.56"));
    // A narrower field shows the same number with fewer decimals.
    field.setFixedWidth(field.widthForText(QStringLiteral("-0000")));
    QApplication::processEvents();
    EXPECT_EQ(field.text(), QStringLiteral("-1235"));
}

} // namespace
