// Colour wells and the colour panel their owner shares among them: wells
// in two windows, clicked for real; only the well the panel was last
// opened for takes (and reports) a colour picked in it.
#include "Classes/Controls/ANColorWell.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    ANColorWell* well = nullptr;
    std::unique_ptr<QSignalSpy> chosen;

    Window(ANColorPanel* panel, const QColor& start)
    {
        auto* layout = new QVBoxLayout(widget.get());
        well = new ANColorWell(panel, widget.get());
        well->setColor(start);
        layout->addWidget(well);
        chosen = std::make_unique<QSignalSpy>(well, &ANColorWell::colorChosen);
        widget->show();
    }
    void click() const { QTest::mouseClick(well, Qt::LeftButton); }
};

TEST(ColorWell, OnlyTheWellThePanelWasLastOpenedForTakesItsColour)
{
    ANColorPanel panel;
    Window first(&panel, Qt::red);
    Window second(&panel, Qt::blue);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.widget.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.widget.get()));
    EXPECT_EQ(panel.existingDialog(), nullptr) << "made on first use";

    // Opening shows the well's own colour and reports nothing.
    first.click();
    QColorDialog* dialog = panel.existingDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(panel.activeWell(), first.well);
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::red));
    EXPECT_EQ(first.chosen->count(), 0);

    dialog->setCurrentColor(Qt::green);
    EXPECT_EQ(first.well->color(), QColor(Qt::green));
    EXPECT_EQ(first.chosen->count(), 1);
    EXPECT_EQ(second.well->color(), QColor(Qt::blue));

    // The second window's well takes the same dialog over.
    second.click();
    EXPECT_EQ(panel.existingDialog(), dialog) << "one dialog for the owner's wells";
    EXPECT_EQ(panel.activeWell(), second.well);
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::blue));
    dialog->setCurrentColor(Qt::yellow);
    EXPECT_EQ(second.well->color(), QColor(Qt::yellow));
    EXPECT_EQ(second.chosen->count(), 1);
    EXPECT_EQ(first.well->color(), QColor(Qt::green)) << "the first well keeps its colour";
    EXPECT_EQ(first.chosen->count(), 1);

    // A colour set on the active well from the model shows in the dialog
    // without a report; one set on another well does not.
    second.well->setColor(Qt::cyan);
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::cyan));
    first.well->setColor(Qt::magenta);
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::cyan));
    EXPECT_EQ(second.chosen->count(), 1);
    EXPECT_EQ(first.chosen->count(), 1);
}

TEST(ColorWell, WellsOfTwoOwnersNeverSeeEachOthersColours)
{
    ANColorPanel panelA;
    ANColorPanel panelB;
    Window a(&panelA, Qt::red);
    Window b(&panelB, Qt::blue);
    a.click();
    b.click();
    ASSERT_NE(panelA.existingDialog(), panelB.existingDialog());
    EXPECT_EQ(panelA.activeWell(), a.well);
    EXPECT_EQ(panelB.activeWell(), b.well);
    panelA.dialog()->setCurrentColor(Qt::green);
    EXPECT_EQ(a.well->color(), QColor(Qt::green));
    EXPECT_EQ(b.well->color(), QColor(Qt::blue));
    panelB.dialog()->setCurrentColor(Qt::yellow);
    EXPECT_EQ(a.well->color(), QColor(Qt::green));
    EXPECT_EQ(b.well->color(), QColor(Qt::yellow));
    EXPECT_EQ(a.chosen->count(), 1);
    EXPECT_EQ(b.chosen->count(), 1);
}

TEST(ColorWell, AGoneOrDisabledWellTakesNothingAndTheOthersStayBound)
{
    ANColorPanel panel;
    Window keep(&panel, Qt::red);
    {
        Window gone(&panel, Qt::blue);
        gone.click();
        EXPECT_EQ(panel.activeWell(), gone.well);
    }
    EXPECT_EQ(panel.activeWell(), nullptr) << "a deleted well leaves the panel bound to nothing";
    panel.dialog()->setCurrentColor(Qt::green); // edits nothing, must not crash
    EXPECT_EQ(keep.well->color(), QColor(Qt::red));
    EXPECT_EQ(keep.chosen->count(), 0);

    keep.click();
    keep.well->setEnabled(false);
    panel.dialog()->setCurrentColor(Qt::yellow);
    EXPECT_EQ(keep.well->color(), QColor(Qt::red)) << "a disabled well takes no colour";
    EXPECT_EQ(keep.chosen->count(), 0);

    // The panel going first leaves its wells working without one.
    auto owned = std::make_unique<ANColorPanel>();
    Window orphan(owned.get(), Qt::blue);
    orphan.click();
    owned.reset();
    EXPECT_EQ(orphan.well->colorPanel(), nullptr);
    orphan.click();
    orphan.well->setColor(Qt::green);
    EXPECT_EQ(orphan.well->color(), QColor(Qt::green));
}

} // namespace
