// An edit command that asks the user in a modal dialog is one undo step.
#include "Platform/UndoManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

TEST(UndoAcrossModalDialog, ACommandWithAModalDialogIsOneUndoStep)
{
    platform::UndoManager um;
    int value = 0;
    const auto set = [&um, &value](int v) {
        const int old = value;
        um.registerUndo(&value, [&value, old] { value = old; });
        value = v;
    };

    set(1);
    QDialog dialog;
    QTimer::singleShot(10, &dialog, [&] {
        set(2); // changed from inside the dialog
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    set(3);
    QCoreApplication::processEvents();
    ASSERT_EQ(um.undoCount(), 1);
    EXPECT_EQ(um.groupingLevel(), 0);
    um.undo();
    EXPECT_EQ(value, 0);
}
