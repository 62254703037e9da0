// A timeline window over a small document: the real timeline controller,
// document controller with its clock, undo registrar, inspector and curve
// editor, and sprites of test casts. Widgets are shown under Xvfb and
// driven with real events.
#pragma once

#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace timelinetest {

using platform::Array;
using platform::Dict;
using platform::Value;

// Builds a working timeline around the base fixture's mMain for each test, with helpers that
// describe sprites as dictionaries, load them, show the window and translate between names, rows,
// frames and viewport points. The parts find one another through pointers registered on mMain, so
// each is created, registered and later detached in a fixed order. A test normally calls load,
// then show, and only then asks for points or sends events. Selection and current sprite are read
// from SelectedSprites and CurrentSprite, not from the widgets.
class TimelineFixture : public spritetest::SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        gOneWindowLayout = false;
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        um = ANUndo::sharedUndoManager();
        mInspector = std::make_unique<GVInspector>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        mMain->setMInspectorObj(mInspector.get());
        mMain->setMBeziersObj(mBeziers.get());
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
        mDoc->setMEndTime(600);
        mDoc->setMPlayInLoop(false);
        mTimeline = std::make_unique<GVSprites>(mMain.get());
        // Registered before InitVariables runs, and after the undo object, inspector, curve editor
        // and document are in place on mMain.
        mMain->setOSpritesObj(mTimeline.get());
        mTimeline->InitVariables();
        mTimeline->SetSpriteRulerUnits(0);
    }
    void TearDown() override
    {
        // Takes the parts down in the reverse of their dependence: the timeline goes first, and
        // each pointer on mMain is cleared before its object is destroyed, so mMain is not left
        // pointing at a freed one. The base runs last because mMain is needed until then.
        mMain->setOSpritesObj(nullptr);
        mTimeline.reset();
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        mMain->setMBeziersObj(nullptr);
        mMain->setMInspectorObj(nullptr);
        mBeziers.reset();
        mInspector.reset();
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        SpriteFixture::TearDown();
    }

    static Dict leaf(const QString& name, double start = 0, double duration = 100, Dict timeDict = {})
    {
        return Dict{{"kind", 4},
                    {"name", name},
                    {"spriteDict", spriteDict(spritetest::kGeneric, start, duration, std::move(timeDict))}};
    }
    // The children are nested under subItems, the same key load uses for the top level, so folders
    // can hold folders.
    static Dict folder(const QString& name, bool expanded, Array children, double start = 0, double duration = 100)
    {
        return Dict{{"kind", 0},
                    {"name", name},
                    {"isItemExpanded", expanded},
                    {"spriteDict", spriteDict(spritetest::kFolder, start, duration)},
                    {"subItems", std::move(children)}};
    }
    void load(Array items)
    {
        // A fatal assertion leaves only this helper. Called from SetUp it keeps the test body from
        // running, but called from a body the test carries on after it.
        ASSERT_TRUE(mTimeline->LoadSpritesDict(Dict{{"subItems", std::move(items)}}));
    }
    // Shows the window at a known size and waits until it is exposed.
    void show(QSize size = QSize(900, 400))
    {
        GVSpritesWindow* w = mTimeline->oSpritesWindow();
        w->resize(size);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
    }
    // Searches the whole tree, collapsed groups included, and returns the first match, so names
    // should be unique within a test. An unknown name gives null, which callers dereferencing the
    // result must rule out.
    GVSprite* byName(const QString& name) const
    {
        for (GVSprite* s : mTimeline->SpritesDescendentOfItem(mTimeline->mRootNode()))
            if (s->name() == name)
                return s;
        return nullptr;
    }
    std::vector<QString> selectedNames() const
    {
        std::vector<QString> out;
        for (GVSprite* s : SelectedSprites)
            out.push_back(s->name());
        return out;
    }
    QString currentName() const { return CurrentSprite ? CurrentSprite->name() : QString(); }
    int playHead() const { return mDoc->mAnimationObj()->mPlayBackTime(); }
    void setPlayHead(int t)
    {
        mDoc->mAnimationObj()->setMPlayBackTime(t);
        // Setting the clock's time is followed by an explicit update of the score view, as no
        // running timer is relied on here.
        mTimeline->oSpritesView()->UpdateWithPlayBackTimer();
    }
    GVSpritesView* view() const { return mTimeline->oSpritesView(); }
    GVSpriteOutlineView* outline() const { return mTimeline->oSpritesOutlineView(); }
    // Centre of a row in the outline's viewport, in a column.
    QPoint outlineCell(int row, int column) const
    {
        const QModelIndex index = mTimeline->outlineModel()->indexOf(mTimeline->itemAtRow(row), column);
        return outline()->visualRect(index).center();
    }
    // A viewport point of the score at a frame and row.
    QPoint scorePoint(double frame, int row) const
    {
        // Rows are 20 units high, so adding 10 aims at the middle: row 3 spans 60 to 80 and gives
        // 70. The view's conversions then account for scrolling.
        return QPoint(static_cast<int>(view()->viewportXForFrame(frame)),
                      static_cast<int>(view()->viewportYForY(row * 20.0 + 10)));
    }
    // Undo and redo once the event's undo group has closed.
    void undo()
    {
        QApplication::processEvents();
        um->undo();
        QApplication::processEvents();
    }
    void redo()
    {
        QApplication::processEvents();
        um->redo();
        QApplication::processEvents();
    }
    QImage grabScore() const { return view()->viewport()->grab().toImage(); }

    std::unique_ptr<ANUndo> mUndo;
    // Not owned: fetched from ANUndo in SetUp and valid for use only while the test runs.
    platform::UndoManager* um = nullptr;
    std::unique_ptr<GVInspector> mInspector;
    std::unique_ptr<GVBeziers> mBeziers;
    std::unique_ptr<GVGLManager> mDoc;
    std::unique_ptr<GVSprites> mTimeline;
};

} // namespace timelinetest
