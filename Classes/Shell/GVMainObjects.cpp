// New objects from the Objects menu and the palette buttons.
#include "Classes/Shell/GVMain.h"

#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"

#include <QWidget>

namespace {
constexpr int kToolArrow = 0;
constexpr int kToolPen = 3;
} // namespace

GVObjectFactory* GVMain::mObjectFactory() const
{
    return mOwned ? mOwned->objectFactory.get() : nullptr;
}

void GVMain::NewObject(QObject* sender)
{
    NewObjectOfTag(platform::tag(sender));
}

void GVMain::NewObjectOfTag(int tag)
{
    // A palette button of an inert command asks for nothing.
    if (platform::isPlayer() || !m_mDocObj || inertcommands::isInert(tag))
        return;
    GVObjectFactory* factory = mObjectFactory();
    GVTreeNode* item = nullptr;
    switch (tag) {
    case kTagNew2DText: item = m_mDocObj->New2DText(); break;
    case kTagNewRectangle: item = m_mDocObj->NewRectangle(); break;
    case kTagNewCube: item = m_mDocObj->NewCube(); break;
    case kTagNewSphere: item = m_mDocObj->NewSphere(); break;
    case kTagNewCylinder: item = m_mDocObj->NewCylinder(); break;
    case kTagNewPie: item = m_mDocObj->NewCake(); break;
    case kTagNewTube: item = m_mDocObj->NewTube(); break;
    case kTagNewCone: item = m_mDocObj->NewCone(); break;
    case kTagNewGroup: item = m_mDocObj->NewGroup(); break;
    case kTagNewTorus: item = m_mDocObj->NewTorus(); break;
    case kTagNewDisk: item = m_mDocObj->NewDisk(); break;
    case kTagNew3DText: item = New3DText(nullptr); break;
    case kTagImportSVGExtrude: item = factory ? factory->AskImportSVGExtrudeFile() : nullptr; break;
    case kTagImportSVGRevolve: item = factory ? factory->AskImportSVGRevolveFile() : nullptr; break;
    case kTagNewStar: item = m_mDocObj->NewStar(); break;
    case kTagNew3DTextMorphing: New3DTextMorphing(this); break;
    case kTagNewActionGoToFrame:
    case kTagNewActionPlay:
    case kTagNewActionStop:
    case kTagNewActionOpenDocument:
    case kTagNewActionOpenLink: item = m_mDocObj->NewScript(tag); break;
    case kTagNewLettering: item = m_mDocObj->NewLettering(); break;
    case kTagNewCamera: item = m_mDocObj->NewCamera(); break;
    case kTagNew2DCounter: item = m_mDocObj->New2DCounter(); break;
    case kTagNewLight: item = m_mDocObj->NewLight(); break;
    case kTagImportSprite: item = m_mDocObj->AskImportSpriteFile(); break;
    case kTagImportOBJ: item = m_mDocObj->AskImportOBJFile(); break;
    case kTagImport3DS: item = m_mDocObj->AskImport3DSFile(); break;
    case kTagImportAudio: item = m_mDocObj->AskImportAudioFile(); break;
    case kTagNewPath: item = m_mDocObj->NewPath(); break;
    default: break; // a tag that makes no object
    }
    if (!item || !item->mSpriteOfItem())
        return;
    if (m_oSpritesObj)
        m_oSpritesObj->SelectSprite(item->mSpriteOfItem(), false);
    SetSelector(tag == kTagNewPath ? kToolPen : kToolArrow);
}

bool GVMain::PaneHasObjectToMake(int paneTag) const
{
    const QWidget* pane = m_oTransparentCurtainObj ? m_oTransparentCurtainObj->PaneForTag(paneTag) : nullptr;
    if (!pane)
        return !inertcommands::isInert(paneTag);
    for (const ANCurtainButton* button : pane->findChildren<ANCurtainButton*>()) {
        const int tag = platform::tag(button);
        if (tag != ANTransparentCurtain::kInertTag && !inertcommands::isInert(tag))
            return true;
    }
    return false;
}
