// View-state dictionaries, the document camera array and camera undo.
#include "Classes/Stage/GVGLView.h"
#include "Platform/UndoManager.h"

#include <gtest/gtest.h>

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

// The const key matches the element type of a map, so a braced list such as {{"ex", Value(1.0)}}
// goes straight into Dict's constructor.
Dict cam(std::initializer_list<std::pair<const QString, Value>> values) { return Dict(values); }

TEST(GVGLViewState, DictionaryRoundTripAndKeys)
{
    GVGLView v(nullptr, nullptr);
    v.SetGrid(true);
    v.CameraSetView(6);
    // Rotated before the dictionary is taken, so the th and ex compared at the end are the values
    // after the rotation.
    v.CameraRotateEyeX(10, 5);
    const Dict d = v.GetCamerasDict();
    EXPECT_EQ(platform::dictGet(d, "mGridOn").intValue(), 1);
    // The test never sets the mode: 1 is the stored form of kFill, which a new view starts with,
    // and 0 stands for kLine.
    EXPECT_EQ(platform::dictGet(d, "mPolygonMode").intValue(), 1);
    EXPECT_EQ(platform::dictGet(d, "mCurrentCamera").intValue(), 6);
    const Array& cameras = platform::dictGet(d, "cameras").toArray();
    ASSERT_EQ(cameras.size(), 8u); // view 8 is never saved
    const Dict& c0 = cameras[0].toDict();
    // The exact count makes the test fail when a key is added to or dropped from the saved record.
    EXPECT_EQ(c0.size(), 17u);
    EXPECT_TRUE(platform::dictGet(c0, "ho").isInteger());
    EXPECT_TRUE(platform::dictGet(c0, "zo").isReal());
    EXPECT_FALSE(c0.count("sp") || c0.count("cd") || c0.count("wi"));

    // A new view starts at index 8, so finding 6 here means the index came from the dictionary.
    GVGLView w(nullptr, nullptr);
    w.SetCamerasDict(d);
    EXPECT_TRUE(w.mGridOn());
    EXPECT_EQ(w.mCurrCamIdx(), 6);
    EXPECT_EQ(w.camera(6).th, v.camera(6).th);
    EXPECT_EQ(w.camera(6).ex, v.camera(6).ex);
}

TEST(GVGLViewState, SetCamerasDictRules)
{
    GVGLView v(nullptr, nullptr);
    // A copy, so it still holds the old values after the loads below have run.
    const GVCamera before3 = v.camera(3);
    // An empty dictionary changes nothing.
    v.SetCamerasDict(Dict());
    EXPECT_EQ(v.mCurrCamIdx(), 8);
    EXPECT_EQ(v.mPolygonMode(), GVGLView::kFill);

    // Three entries restore records 0-2 only; a front view stored
    // perspective still comes back orthographic.
    Array three{cam({{"ex", Value(1.0)}, {"ho", Value(0)}, {"zo", Value(2.0)}}), cam({{"ey", Value(2.0)}}),
                cam({{"ez", Value(3.0)}})};
    v.SetCamerasDict(Dict{{"cameras", three}, {"mPolygonMode", Value(0)}, {"mGridOn", Value(1)}});
    EXPECT_EQ(v.camera(0).ex, 1.0f);
    EXPECT_TRUE(v.camera(0).ho);
    EXPECT_EQ(v.camera(0).zo, 2.0f);
    EXPECT_EQ(v.camera(1).ey, 2.0f);
    EXPECT_EQ(v.camera(2).ez, 3.0f);
    // The array has no entry at index 3, so this record keeps what it had.
    EXPECT_EQ(v.camera(3).ex, before3.ex);
    EXPECT_EQ(v.mPolygonMode(), GVGLView::kLine);
    EXPECT_TRUE(v.mGridOn());

    // Nine entries: only 0-7 are records of the view; 8 is left alone.
    Array nine(9, Value(cam({{"tx", Value(5.0)}})));
    // Copied just before the nine-entry load, to be compared with the record after it.
    const GVCamera eight = v.camera(8);
    v.SetCamerasDict(Dict{{"cameras", nine}});
    EXPECT_EQ(v.camera(7).tx, 5.0f);
    EXPECT_EQ(v.camera(8).tx, eight.tx);

    // A view index outside 0-8 keeps the current camera.
    v.CameraSetView(2);
    // 9 is the first index past the end and -1 the last one before the start. A refused value
    // leaves 2 in place for the next pass.
    for (int bad : {9, -1, 1000}) {
        v.SetCamerasDict(Dict{{"mCurrentCamera", Value(bad)}});
        EXPECT_EQ(v.mCurrCamIdx(), 2) << bad;
    }
    // The mode has been kLine since the three-entry load, so kFill here shows that the 1 was read.
    v.SetCamerasDict(Dict{{"mCurrentCamera", Value(4)}, {"mPolygonMode", Value(1)}});
    EXPECT_EQ(v.mCurrCamIdx(), 4);
    EXPECT_EQ(v.mPolygonMode(), GVGLView::kFill);
}

TEST(GVGLViewState, DocumentCameraArrayRules)
{
    GVGLView v(nullptr, nullptr);
    // Without "fo" and "de" the defaults 45 and 1; "ho" is taken as stored.
    const Array entries{cam({{"ex", Value(7.0)}, {"ho", Value(0)}})};
    const Array copy = entries;
    v.CameraSetArray(entries);
    EXPECT_EQ(entries, copy); // what was read is never written into
    EXPECT_EQ(v.camera(0).ex, 7.0f);
    // SetCamerasDict turned the same stored 0 into true for this record; CameraSetArray does not
    // force the front view to be orthographic.
    EXPECT_FALSE(v.camera(0).ho);
    EXPECT_EQ(v.camera(0).fo, 45.0f);
    EXPECT_EQ(v.camera(0).de, 1);
    EXPECT_EQ(v.camera(0).zo, 0.0f); // absent keys read as 0

    const Array out = v.CameraGetArray();
    ASSERT_EQ(out.size(), 8u);
    GVGLView w(nullptr, nullptr);
    w.CameraSetArray(out);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w.camera(i).ex, v.camera(i).ex) << i;
        EXPECT_EQ(w.camera(i).th, v.camera(i).th) << i;
        EXPECT_EQ(w.camera(i).ho, v.camera(i).ho) << i;
    }
}

TEST(GVGLViewState, CameraUndoAndRedoAlternateUnderOneName)
{
    // Declared outside the inner block so that it outlives the view and can be checked after the
    // view is destroyed.
    platform::UndoManager undo;
    // With grouping by event off, the test has to open and close the group around registerUndo
    // itself.
    undo.setGroupsByEvent(false);
    GVGLView::setUndoManagerSource([&undo] { return &undo; });
    {
        GVGLView v(nullptr, nullptr);
        v.CameraSetView(6);
        Dict before = v.GetCamerasDict();
        // The action name travels inside the dictionary; UndoCameraChanges passes it on to the
        // reverse action.
        before["undoName"] = Value("Zoom View");
        v.CameraAddDistance(500, false);
        const float zoomed = v.camera(6).di;
        undo.beginUndoGrouping();
        // The closure owns a copy of the dictionary but only refers to v, so it must not run once
        // v is gone.
        undo.registerUndo(&v, [&v, before] { v.UndoCameraChanges(&before); });
        undo.endUndoGrouping();
        // While undoing, UndoCameraChanges has to register the state it replaces; otherwise redo
        // would have neither a name nor a zoomed distance to go back to.
        undo.undo();
        EXPECT_FLOAT_EQ(v.camera(6).di, 928.0f);
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Zoom View"));
        undo.redo();
        EXPECT_FLOAT_EQ(v.camera(6).di, zoomed);
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Zoom View"));
        v.UndoCameraChanges(nullptr); // nothing
        // The zoom-by-area stack.
        v.mLastCameraDictArray().push_back(before);
        // The redo left the camera zoomed, so a distance of 928 shows that the pushed dictionary
        // was applied as well as removed from the stack.
        v.RestoreLastCameraDict();
        EXPECT_FLOAT_EQ(v.camera(6).di, 928.0f);
        EXPECT_TRUE(v.mLastCameraDictArray().empty());
    }
    // A view that goes away takes its undo actions with it.
    EXPECT_EQ(undo.undoCount(), 0);
    // The source still refers to the local undo manager, which is destroyed when this test
    // returns.
    GVGLView::setUndoManagerSource(nullptr);
}

} // namespace
