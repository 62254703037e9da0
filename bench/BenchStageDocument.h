// What the stage-view benchmarks share: a document controller with its
// stand-in neighbours shown in one real stage view, a sprite tree loaded
// into it, the frame drawn through the view, the program's private home
// and resources, and a count of the pixels a frame lights.
#pragma once

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Archive.h"
#include "Platform/Resources.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/BuildPaths.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <memory>

namespace benchstage {

struct StageDocument {
    modeltest::TestDocumentHost host;
    ANUtilities utilities;
    modeltest::TestTimeline timeline{&host};
    modeltest::TestFixedLights lights;
    ANBackground background{&host};
    modeltest::TestInspector inspector;
    GVPreferences preferences;
    std::unique_ptr<GVGLManager> doc;
    std::unique_ptr<ANUndo> undo;
    GVGLView* view = nullptr;

    // An untitled document whose stage view is shown at that size, with
    // that many samples when antialiased; false when there is no GL view
    // (no display).
    bool show(int width, int height, bool antialias, int samples = 4)
    {
        gManageDocumentWindows = false;
        gAntialiasOn = antialias;
        gAntialiasSamples = samples;
        preferences.mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = false;
        host.setMANUtilObj(&utilities);
        host.setOSpritesObj(&timeline);
        host.setMStaticLightsObj(&lights);
        host.setOBackgroundObj(&background);
        host.setMInspectorObj(&inspector);
        host.setOPrefObj(&preferences);
        GVGLManager::setStageViewFactory([](GVGLManager* d, bool, QWidget* parent) -> GVGLView* {
            return new GVGLView(d->mMainObj(), d, parent);
        });
        doc = std::make_unique<GVGLManager>(&host);
        GVGLManager::setStageViewFactory(nullptr);
        host.setMDocObj(doc.get());
        undo = std::make_unique<ANUndo>(&host);
        host.setMANUndoObj(undo.get());
        view = GVGLView::from(doc->mView());
        if (!view)
            return false;
        view->resize(width, height);
        view->show();
        return QTest::qWaitForWindowExposed(view) && view->isValid();
    }

    // Opens a document whose root folder holds these items, seen through
    // camera view 7; whether the view shows all of them.
    bool load(const platform::Array& items)
    {
        const platform::Dict root{{QStringLiteral("onOff"), platform::Value(true)},
                                  {QStringLiteral("checkBoxEnabled"), platform::Value(true)},
                                  {QStringLiteral("subItems"), items}};
        platform::Dict file{{QStringLiteral("fileVersion"), platform::Value(GVGLManager::kFileVersion)},
                            {QStringLiteral("spritesDict"), platform::archive::archivedDataWithRootObject(root)}};
        if (!doc->OpenFile(QString(), &file) || !view->mRootNode())
            return false;
        view->CameraSetView(7);
        return view->mRootNode()->numberOfChildren() == static_cast<int>(items.size());
    }

    // The view goes before the document that made it.
    void close()
    {
        delete view;
        view = nullptr;
        host.setMANUndoObj(nullptr);
        undo.reset();
        host.setMDocObj(nullptr);
        doc.reset();
    }

    // One frame through the view, finished.
    void frame()
    {
        view->drawRect(QRect());
        glFinish();
    }
};

inline int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}

// The parameter list and icons of the source tree, and a home of the
// program's own so no preference of the user's is read or written.
inline void useBenchEnvironment(const QTemporaryDir& home)
{
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
}

} // namespace benchstage
