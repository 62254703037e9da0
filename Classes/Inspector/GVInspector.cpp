#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Objects/GVGLSong.h"

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/ANBackground.h"

#include <algorithm>
#include <cmath>
#include <iterator>

GVInspector::GVInspector(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

GVInspector::~GVInspector() = default;

AN2DTextEditor* GVInspector::o2DTextEditor()
{
    if (!m_o2DTextEditor && !platform::isPlayer())
        m_o2DTextEditor = std::make_unique<AN2DTextEditor>(m_mMainObj);
    return m_o2DTextEditor.get();
}

void GVInspector::InitVariables(const platform::Dict&)
{
    // The controls that read the preferences belong to the window.
}

void GVInspector::SetLockSizeIcons(const platform::Dict&)
{
    // The lock icons belong to the window.
}

void GVInspector::CollectsParameterSliders()
{
    // The parameter controls belong to the window.
}

void GVInspector::SetInspectorDetachedWindowsPrefs()
{
    // Detaching panes needs the window.
}

std::optional<platform::Array> GVInspector::GetInspectorDetachedWindowsPrefs() const
{
    if (mDetachedPanes.empty())
        return std::nullopt;
    return mDetachedPanes;
}

void GVInspector::EnableAntialiasPopUpMenuItems(int maxSamples)
{
    mAntialiasMaxItem = maxSamples;
    if (maxSamples < 2)
        mAntialiasCheck = false;
}

void GVInspector::ChooseAntialiasOn(QObject*)
{
    // Applying the setting rebuilds the stage views' pixel format, which
    // needs the stage views.
}

void GVInspector::SetStageTVAreaFields(const QSizeF& size)
{
    mTVAreaSize = QSizeF(std::trunc(size.width()), std::trunc(size.height()));
}

void GVInspector::SetStageBackgroundOutlets(ANBackground* background)
{
    // The map controls are enabled only with a map texture; without one
    // the background's options window closes.
    if (background && !background->IsTexture())
        background->CloseOptionWindow();
}

void GVInspector::UpdateSpriteNameAfterRenameSprite()
{
    if (!gSpritesSelectedSprite)
        return;
    if (std::find(std::begin(kTabsWithoutNameField), std::end(kTabsWithoutNameField), mSelectedTab)
        != std::end(kTabsWithoutNameField))
        return;
    mSpriteNameField = gSpritesSelectedSprite->name();
}

bool GVInspector::IsKeyFrameOnNow(int channel) const
{
    return gSpritesSelectedSprite && gSpritesSelectedSprite->SeeIfPlayBackTimeIsKeyFrameForPos(channel);
}

// Refreshes of controls that belong to the window.
void GVInspector::SetTimingField(int, float) {}
void GVInspector::UpdateTimingFields() {}
void GVInspector::ActiveParameterOutlets_UpdateToCurrentTime() {}
void GVInspector::EnableOutlets() {}
void GVInspector::EnabledScriptOutlets(GVSprite*) {}
void GVInspector::SetPositionsSpriteLinkOutlets(GVSprite*) {}
void GVInspector::OpenInspectorWindow(QObject*) {}
void GVInspector::CloseInspectorWindow() {}
void GVInspector::CloseInspectorAllWindows() {}

void GVInspector::SetMasterVolumeSlider(float volume)
{
    mMasterVolume = volume;
    gMasterVolume = volume;
}
