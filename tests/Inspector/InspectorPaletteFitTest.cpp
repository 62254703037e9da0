// Every page of the inspector fits its palette: shown at the palette's
// width over sprites of each kind, each tab is chosen with a click on its
// button and every control the page shows must lie, from side to side,
// inside the scroll area's viewport with room left for the vertical
// scroll bar.
#include "tests/Inspector/InspectorTestSupport.h"

#include "Platform/Text/ANAttributedString.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace timelinetest;
using inspectortest::InspectorFixture;

namespace {

class InspectorPaletteFit : public InspectorFixture {};

// The scroll area whose viewport holds `w`, and that viewport.
std::pair<QAbstractScrollArea*, QWidget*> enclosingViewport(QWidget* w)
{
    QWidget* below = w;
    for (QWidget* p = w->parentWidget(); p; below = p, p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && below == area->viewport())
            return {area, below};
    return {nullptr, nullptr};
}

QString describe(QWidget* w)
{
    return QStringLiteral("%1 '%2' tag %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->property("tag").toString());
}

} // namespace

TEST_F(InspectorPaletteFit, EveryPageOfEveryKindLiesInsideTheViewportBesideTheScrollBar)
{
    loadOneOfEachKind();

    mInspector->OpenInspectorWindow(nullptr);
    QWidget* window = mInspector->inspectorWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Short enough that the longer pages scroll.
    window->resize(GVInspector::kInspectorPaletteWidth, 420);
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(enclosingViewport(mInspector->inspectorContent()).first);
    ASSERT_NE(area, nullptr);

    for (const auto& [name, className] : kOneOfEachKind) {
        GVSprite* sprite = byName(QString::fromLatin1(name));
        ASSERT_NE(sprite, nullptr) << name;
        select({sprite});
        for (int tab = 0; tab < GVInspector::kInspectorTabCount; ++tab) {
            QAbstractButton* button = mInspector->tabSelectorBtn()->button(tab);
            ASSERT_TRUE(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(mInspector->SelectedTabViewTag(), tab) << name;
            EXPECT_EQ(window->width(), GVInspector::kInspectorPaletteWidth) << name << " tab " << tab;
            // The room a page has whether or not the scroll bar shows.
            const int room = area->width() - 2 * area->frameWidth() - area->verticalScrollBar()->sizeHint().width();
            ASSERT_GT(room, 150);
            // However tall the page, the scroll bar beside it takes none of
            // what the page needs.
            EXPECT_LE(mInspector->inspectorContent()->minimumSizeHint().width(), room) << name << " tab " << tab;

            QList<QWidget*> shown = mInspector->inspectorContent()->findChildren<QWidget*>();
            int checked = 0;
            for (QWidget* w : shown) {
                if (!w->isVisible() || w->isWindow() || w->width() <= 0)
                    continue;
                auto [holder, viewport] = enclosingViewport(w);
                if (!holder)
                    continue;
                const int limit = viewport->width();
                if (holder != area && holder->horizontalScrollBar()->isVisible()) {
                    // A list that scrolls sideways shows the rest of its rows
                    // by scrolling.
                    continue;
                }
                const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                ++checked;
                EXPECT_TRUE(r.left() >= 0 && r.right() < limit)
                    << name << " tab " << tab << ": " << describe(w).toStdString() << " spans " << r.left() << ".."
                    << r.right() << " of " << limit;
            }
            EXPECT_GT(checked, 0) << name << " tab " << tab;
            // The tab buttons stand over the scrolled pages, all inside the
            // palette.
            for (int t = 0; t < GVInspector::kInspectorTabCount; ++t) {
                QAbstractButton* b = mInspector->tabSelectorBtn()->button(t);
                const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
                EXPECT_TRUE(window->rect().contains(r)) << name << " tab " << tab << ": button " << t;
                EXPECT_FALSE(area->isAncestorOf(b)) << "button " << t;
            }
        }
    }
}
