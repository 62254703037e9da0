// The real open panel (a non-native QFileDialog) asked to take package
// folders as items, driven from inside its modal loop by real mouse and
// key events: a package opened in any of the ways a file is opened is the
// panel's answer, other folders are gone into and documents are chosen as
// before. A package reached by going up out of it is a folder like any
// other.
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One step of a user at the panel: answers false while it cannot act yet
// (the folder is still being listed), true once it acted.
using Step = std::function<bool(QFileDialog&)>;

QAbstractItemView* shownView(QFileDialog& panel)
{
    if (panel.viewMode() == QFileDialog::Detail)
        return panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    return panel.findChild<QListView*>(QStringLiteral("listView"));
}

QModelIndex entryNamed(QFileDialog& panel, const QString& name)
{
    QAbstractItemView* view = shownView(panel);
    if (!view || !view->model())
        return {};
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// The events a double click delivers, in order (the item views here take
// QTest's double click for no double click).
void doubleClickAt(QWidget* widget, QPoint at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A step that points at the entry of that name, once it is listed, in
// the list's viewport.
Step atEntry(const QString& name, std::function<void(QWidget* viewport, QPoint at)> act)
{
    return [name, act](QFileDialog& panel) {
        const QModelIndex index = entryNamed(panel, name);
        if (!index.isValid())
            return false;
        QAbstractItemView* view = shownView(panel);
        act(view->viewport(), view->visualRect(index).center());
        return true;
    };
}

Step doubleClick(const QString& name)
{
    return atEntry(name, doubleClickAt);
}

Step click(const QString& name)
{
    return atEntry(name, [](QWidget* viewport, QPoint at) { QTest::mouseClick(viewport, Qt::LeftButton, {}, at); });
}

Step pressOpen()
{
    return [](QFileDialog& panel) {
        auto* box = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        if (!open || !open->isEnabled())
            return false;
        QTest::mouseClick(open, Qt::LeftButton);
        return true;
    };
}

Step typeAndReturn(const QString& name)
{
    return [name](QFileDialog& panel) {
        auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return false;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    };
}

Step showingFolder(const QString& folder, bool* reached)
{
    return [folder, reached](QFileDialog& panel) {
        if (QDir::cleanPath(panel.directory().absolutePath()) != QDir::cleanPath(folder))
            return false;
        *reached = true;
        return true;
    };
}

// One of the panel's tool buttons: "toParentButton", "backButton".
Step pressTool(const char* name)
{
    return [name](QFileDialog& panel) {
        auto* button = panel.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    };
}

Step escape()
{
    return [](QFileDialog& panel) {
        QTest::keyClick(&panel, Qt::Key_Escape);
        return true;
    };
}

// Runs the panel with the steps played from inside its modal loop, in
// order; a panel still up once the steps are done (or stuck) is closed
// after a while, unanswered.
QStringList runWithSteps(const platform::OpenPanelRequest& request, std::vector<Step> steps, bool* stuck)
{
    size_t next = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel || next >= steps.size())
            return;
        if (steps[next](*panel))
            ++next;
    });
    driver.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        *stuck = true;
        if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            panel->reject();
    });
    guard.start(20000);
    platform::QtUiServices qt;
    const QStringList chosen = qt.runOpenPanel(request);
    EXPECT_EQ(next, steps.size()) << "steps left undone";
    return chosen;
}

TEST(OpenPanel, APackageFolderIsChosenAsAFileAndOtherFoldersAreGoneInto)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString root = QDir::cleanPath(scratch.path());
    const QString package = root + QStringLiteral("/Show Player.app");
    const QString plain = root + QStringLiteral("/Shows");
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Contents/Resources")));
    ASSERT_TRUE(QDir().mkpath(plain));
    for (const QString& file : {root + QStringLiteral("/intro.anm"), plain + QStringLiteral("/second.anm")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto isPackage = [](const QString& folder) { return folder.endsWith(QStringLiteral(".app")); };

    bool reachedPackage = false, reachedPlain = false, wentUpIntoPackage = false, wentBack = false;
    const struct {
        const char* what;
        bool packages;
        QString start;
        std::vector<Step> steps;
        QStringList chosen;
    } cases[] = {
        {"double click on the package", true, root, {doubleClick(QStringLiteral("Show Player.app"))}, {package}},
        {"the package selected, then Open", true, root,
         {click(QStringLiteral("Show Player.app")), pressOpen()}, {package}},
        {"the package's name typed, then Return", true, root, {typeAndReturn(QStringLiteral("Show Player.app"))},
         {package}},
        {"a document, as before", true, root, {doubleClick(QStringLiteral("intro.anm"))},
         {root + QStringLiteral("/intro.anm")}},
        {"a plain folder gone into, a document there", true, root,
         {doubleClick(QStringLiteral("Shows")), showingFolder(plain, &reachedPlain),
          doubleClick(QStringLiteral("second.anm"))},
         {plain + QStringLiteral("/second.anm")}},
        {"started inside the package: going up out of it, into a folder and back, then into the package", true,
         package + QStringLiteral("/Contents"),
         {pressTool("toParentButton"), showingFolder(package, &wentUpIntoPackage), pressTool("toParentButton"),
          doubleClick(QStringLiteral("Shows")), showingFolder(plain, &wentBack), pressTool("backButton"),
          doubleClick(QStringLiteral("Show Player.app"))},
         {package}},
        {"no packages asked: the folder is gone into", false, root,
         {doubleClick(QStringLiteral("Show Player.app")), showingFolder(package, &reachedPackage), escape()},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::OpenPanelRequest request;
        request.directory = c.start;
        request.allowedExtensions = {QStringLiteral("anm")};
        request.filterName = QStringLiteral("Animora document");
        if (c.packages)
            request.isPackage = isPackage;
        bool stuck = false;
        EXPECT_EQ(runWithSteps(request, c.steps, &stuck), c.chosen);
        EXPECT_FALSE(stuck) << "the panel stayed up";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(reachedPlain);
    EXPECT_TRUE(reachedPackage);
    EXPECT_TRUE(wentUpIntoPackage);
    EXPECT_TRUE(wentBack);
}

} // namespace
