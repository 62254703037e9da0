// New objects from the Objects menu and the palette buttons.
#include "Classes/Shell/GVMain.h"

#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Shell/NotBuiltCommands.h"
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
constexpr int kTagNewPath = 4029;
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
    // A palette button of a command that is not built asks for nothing.
    if (platform::isPlayer() || !m_mDocObj || notbuilt::isNotBuilt(tag))
        return;
    GVObjectFactory* factory = mObjectFactory();
    GVTreeNode* item = nullptr;
    switch (tag) {
    case 4001: item = m_mDocObj->New2DText(); break;
    case 4002: item = m_mDocObj->NewRectangle(); break;
    case 4003: item = m_mDocObj->NewCube(); break;
    case 4004: item = m_mDocObj->NewSphere(); break;
    case 4005: item = m_mDocObj->NewCylinder(); break;
    case 4006: item = m_mDocObj->NewCake(); break;
    case 4007: item = m_mDocObj->NewTube(); break;
    case 4008: item = m_mDocObj->NewCone(); break;
    case 4011: item = m_mDocObj->NewGroup(); break;
    case 4013: item = m_mDocObj->NewTorus(); break;
    case 4014: item = m_mDocObj->NewDisk(); break;
    case 4015: item = New3DText(nullptr); break;
    case 4016: item = factory ? factory->AskImportSVGExtrudeFile() : nullptr; break;
    case 4017: item = factory ? factory->AskImportSVGRevolveFile() : nullptr; break;
    case 4018: item = m_mDocObj->NewStar(); break;
    case 4019: New3DTextMorphing(this); break;
    case 4020: case 4021: case 4022: case 4023: case 4024: item = m_mDocObj->NewScript(tag); break;
    case 4025: item = m_mDocObj->NewLettering(); break;
    case 4026: item = m_mDocObj->NewCamera(); break;
    case 4027: item = m_mDocObj->New2DCounter(); break;
    case 4028: item = m_mDocObj->NewLight(); break;
    case 4012: item = m_mDocObj->AskImportSpriteFile(); break;
    case 4030: item = m_mDocObj->AskImportOBJFile(); break;
    case 4031: item = m_mDocObj->AskImport3DSFile(); break;
    case 4032: item = m_mDocObj->AskImportAudioFile(); break;
    case kTagNewPath: item = m_mDocObj->NewPath(); break;
    default: break; // the importers and the text windows join later
    }
    if (!item || !item->mSpriteOfItem())
        return;
    if (m_oSpritesObj)
        m_oSpritesObj->SelectSprite(item->mSpriteOfItem(), false);
    SetSelector(tag == kTagNewPath ? kToolPen : kToolArrow);
}

bool GVMain::PaneHasBuiltObject(int paneTag) const
{
    const QWidget* pane = m_oTransparentCurtainObj ? m_oTransparentCurtainObj->PaneForTag(paneTag) : nullptr;
    if (!pane)
        return !notbuilt::isNotBuilt(paneTag);
    for (const ANCurtainButton* button : pane->findChildren<ANCurtainButton*>()) {
        const int tag = platform::tag(button);
        if (tag != ANTransparentCurtain::kInertTag && !notbuilt::isNotBuilt(tag))
            return true;
    }
    return false;
}
