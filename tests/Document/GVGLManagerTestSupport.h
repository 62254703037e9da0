// Shared set-up of the document controller's tests: a host with the
// neighbours a document touches (a timeline, fixed lights and an inspector
// standing in for the windows; the real background, preferences and
// utilities), test cast classes, and builders of tree dictionaries and
// document files.
#pragma once

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVPreferences.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace doctest {

using platform::Array;
using platform::Dict;
using platform::Value;

// A cast offering every channel; an optional hook runs while a sprite's
// cast is made (inside the tree build).
class DocTestCast : public GVGLObject {
public:
    static int GetCastKind() { return 4; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    // A static inline member is one variable shared by every test file that includes this header.
    // A hook often captures a test's locals, so SetUp and TearDown both clear it to keep it from
    // running in a later test.
    static inline std::function<void()> onCreate;
    DocTestCast()
    {
        // Calling an empty std::function throws, so the hook is tested first.
        if (onCreate)
            onCreate();
    }
};

// The name under which SetUp registers the class and which the built dictionaries carry as
// className. The two must agree for a cast to be found.
inline const QString kCastClass = QStringLiteral("DocTestCast");

// Owns the host, its neighbours and the manager; the host gets plain pointers to them. The order
// in SetUp and TearDown therefore matters: an object must exist before it is linked. No document
// is open after SetUp until a test calls openDocumentState.
class DocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GVCastRegistry::registerCastClass<DocTestCast>(kCastClass);
        DocTestCast::onCreate = nullptr;
        // These flags are process-wide, so they are set for every test before any object is made;
        // otherwise a value left by an earlier test would carry over.
        gManageDocumentWindows = false;
        gFourViewsLayout = false;
        gOneWindowLayout = false;
        // Made before the timeline, the background and the manager, which are all given its
        // address.
        mMain = std::make_unique<modeltest::TestDocumentHost>();
        mUtil = std::make_unique<ANUtilities>();
        mSprites = std::make_unique<modeltest::TestTimeline>(mMain.get());
        mLights = std::make_unique<modeltest::TestFixedLights>();
        mBackground = std::make_unique<ANBackground>(mMain.get());
        mInspector = std::make_unique<modeltest::TestInspector>();
        mPrefs = std::make_unique<GVPreferences>();
        // Set before the manager is made, so whatever reads the preferences from then on finds
        // these values.
        mPrefs->mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = false;
        mPrefs->mPrefDict()[QStringLiteral("metadataOn")] = false;
        mPrefs->mPrefDict()[QStringLiteral("metadata")] = Dict{{QStringLiteral("authors"), Value("Prefs Author")}};
        mMain->setMANUtilObj(mUtil.get());
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMStaticLightsObj(mLights.get());
        mMain->setOBackgroundObj(mBackground.get());
        mMain->setMInspectorObj(mInspector.get());
        mMain->setOPrefObj(mPrefs.get());
        // Comes after the neighbours are linked, because the manager is given nothing but the host
        // and has to reach them through it. The host learns of the manager in the next step, once
        // it exists.
        mDoc = std::make_unique<GVGLManager>(mMain.get());
        mMain->setMDocObj(mDoc.get());
        mFolder = mDir.path() + QStringLiteral("/Show");
        QDir().mkpath(mFolder);
        // Just a path: SetUp makes the folder but not the document file.
        mFile = mFolder + QStringLiteral("/Show.anm");
    }
    void TearDown() override
    {
        DocTestCast::onCreate = nullptr;
        // A test may have released the manager itself, hence the check. The clock lets go of its
        // render while the manager and the host still exist.
        if (mDoc && mDoc->mAnimationObj())
            mDoc->mAnimationObj()->ReleaseRender();
        // Cleared before the manager is destroyed, so nothing that runs during its destruction can
        // reach it through the host.
        mMain->setMDocObj(nullptr);
        mDoc.reset();
        mSprites.reset();
        mMain->setOSpritesObj(nullptr);
        mMain.reset();
        // Done after the manager and the timeline are gone, so the class stays registered as long
        // as they live.
        GVCastRegistry::unregisterCastClass(kCastClass);
        gManageDocumentWindows = true;
        // The version is process-wide too; the next test must start from the current one even if
        // this test changed it.
        gCurrentObjectVersion = GVGLManager::kFileVersion;
    }

    // The document is open and lives at mFile.
    void openDocumentState() { mMain->SetDocumentState(mFile, true); }

    // Builds a switched-on item whose cast is the test class. The defaults give a sprite that
    // starts at 0 and lasts 100.
    static Dict spriteItem(const QString& name, double start = 0, double duration = 100)
    {
        Dict sprite;
        sprite[QStringLiteral("start")] = start;
        sprite[QStringLiteral("duration")] = duration;
        sprite[QStringLiteral("castDict")] = Dict{{QStringLiteral("className"), Value(kCastClass)}};
        Dict item;
        item[QStringLiteral("kind")] = 4;
        item[QStringLiteral("name")] = name;
        item[QStringLiteral("onOff")] = true;
        item[QStringLiteral("spriteDict")] = sprite;
        return item;
    }
    static Dict rootWith(Array items)
    {
        Dict root;
        root[QStringLiteral("onOff")] = true;
        root[QStringLiteral("checkBoxEnabled")] = true;
        root[QStringLiteral("subItems")] = std::move(items);
        return root;
    }
    // A document dictionary with a tree of the given names.
    static Dict documentWith(const QStringList& names, int version = GVGLManager::kFileVersion)
    {
        Array items;
        for (const QString& n : names)
            items.push_back(spriteItem(n));
        Dict doc;
        doc[QStringLiteral("fileVersion")] = version;
        // The tree is stored as archived data and not as a nested dictionary. For the names A and
        // B it holds a root with two sprite items in that order.
        doc[QStringLiteral("spritesDict")] = platform::archive::archivedDataWithRootObject(rootWith(items));
        return doc;
    }
    QStringList treeNames() const
    {
        QStringList names;
        // Before a tree exists there is no root node; the result is then an empty list.
        if (!mSprites->mRootNode())
            return names;
        std::vector<GVTreeNode*> nodes;
        mSprites->mRootNode()->childrenAndGrandchildren(nodes);
        for (const GVTreeNode* n : nodes)
            names << n->name();
        return names;
    }

    // Members are destroyed in reverse order of declaration, so the scratch folder, declared
    // first, outlives every object that might still use a file in it.
    testsupport::ScratchDir mDir;
    QString mFolder;
    QString mFile;
    std::unique_ptr<modeltest::TestDocumentHost> mMain;
    std::unique_ptr<ANUtilities> mUtil;
    std::unique_ptr<modeltest::TestTimeline> mSprites;
    std::unique_ptr<modeltest::TestFixedLights> mLights;
    std::unique_ptr<ANBackground> mBackground;
    std::unique_ptr<modeltest::TestInspector> mInspector;
    std::unique_ptr<GVPreferences> mPrefs;
    std::unique_ptr<GVGLManager> mDoc;
};

} // namespace doctest
