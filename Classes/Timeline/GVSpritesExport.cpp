// The timeline's half of an export: the camera that films the current
// frame, the sound sources of the movie and the resampling of every
// sprite's tables for the export's frame rate.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <cmath>

namespace {

constexpr int kCameraKind = 18;
constexpr int kSoundKind = 1;

void collectCameras(const GVTreeNode* node, int time, std::vector<GVSprite*>& into)
{
    // A switched-off item hides its whole subtree.
    if (!node->mIsRoot() && !node->onOff())
        return;
    if (GVSprite* s = node->mSpriteOfItem())
        if (s->mItem() && s->mItem()->kind() == kCameraKind && s->start() <= time &&
            time <= std::trunc(s->start() + s->duration()))
            into.push_back(s);
    if (const GVTreeNode::Children* children = node->children())
        for (const auto& c : *children)
            collectCameras(c.get(), time, into);
}

} // namespace

GVSprites::FirstCamera GVSprites::GetFirstCameraSprite()
{
    std::vector<GVSprite*> cameras;
    if (m_mRootNode)
        collectCameras(m_mRootNode.get(), clock() ? clock()->mPlayBackTime() : 0, cameras);
    if (cameras.empty())
        return std::monostate();
    if (cameras.size() == 1)
        return cameras.front();
    platform::AlertRequest request;
    request.title = platform::localized("Multiple Cameras");
    request.message = platform::localized("The current frame has multiple sprite cameras, please select one.");
    request.buttons = {platform::localized("Select Last"), platform::localized("I'll do")};
    if (platform::UiServices::instance().runAlert(request) == platform::UiServices::AlertFirstButtonReturn)
        SelectSprite(cameras.back(), false);
    return MultipleCameras();
}

std::vector<GVSprites::SoundTrackedSprite> GVSprites::GetMoviesAndSongsSprites() const
{
    std::vector<SoundTrackedSprite> out;
    if (m_mRootNode)
        AddSoundTrackedSpriteTo(out, m_mRootNode.get());
    return out;
}

void GVSprites::AddSoundTrackedSpriteTo(std::vector<SoundTrackedSprite>& array, const GVTreeNode* fromItem) const
{
    // Iterative: a deep tree cannot exhaust the stack.
    std::vector<const GVTreeNode*> pending{fromItem};
    while (!pending.empty()) {
        const GVTreeNode* node = pending.back();
        pending.pop_back();
        if (!node || (!node->mIsRoot() && !node->onOff()))
            continue;
        if (GVSprite* s = node->mSpriteOfItem())
            if (GVGLObject* cast = s->mCastOfSprite()) {
                if (node->kind() == kSoundKind)
                    array.push_back({s, cast, nullptr});
                else
                    for (GVGLTexture* movie : cast->GetMovieObjArray())
                        array.push_back({s, nullptr, movie});
            }
        if (const GVTreeNode::Children* children = node->children())
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                pending.push_back(it->get());
    }
}

void GVSprites::ResampleForExportingMovie(float factor, bool resampleBack)
{
    SetScoreViewNeedsDisplay();
    if (m_mRootNode)
        for (GVSprite* s : SpritesDescendentOfItem(m_mRootNode.get()))
            s->ResampleForExportingMovie(factor, resampleBack);
    SetScoreViewNeedsDisplay();
}
