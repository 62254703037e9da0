// Enabling, titles and check marks of the menu items that reach the
// timeline.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/IndexSetArchive.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UI/InputMapping.h"

#include <QAction>
#include <QMenu>

#include <cmath>
#include <unordered_set>

// Passes the surface rows selected in the inspector to the document as one archived index set. It
// returns without a message in the player, during an export, with no rows selected, or when the
// current sprite's item is not of kind 25. Tag 5007 in ValidateMenuTag tests the same kind and
// selection, so the two conditions should change together.
void GVSprites::ChooseSurfaceToSprite(QObject*)
{
    if (platform::isPlayer() || ExportRunning())
        return;
    GVSprite* current = CurrentSprite;
    ANInspectorSink* inspector = mInspectorObj();
    GVGLManager* doc = docObj();
    if (!current || !current->mItem() || current->mItem()->kind() != 25 || !inspector || !doc)
        return;
    const std::vector<int> rows = inspector->SelectedSurfaceRows();
    if (rows.empty())
        return;
    doc->Create3DSItemWithSurfacesDragged(platform::archive::archivedDataWithIndexSet(rows));
}

// Flips only the global flag. The check mark catches up when ValidateMenuTag is next asked about
// tag 5005.
void GVSprites::ChooseShowSelectedSpriteOnly(QObject*)
{
    ShowSelectedSpriteOnly = !ShowSelectedSpriteOnly;
}

// The result says whether the item is enabled. Both title and checked may be null, and they are
// written only by the tags that have something to say, so a caller must not expect them to be
// filled for every tag.
bool GVSprites::ValidateMenuTag(int tag, QString* title, bool* checked) const
{
    auto setTitle = [title](const char* key) {
        if (title)
            *title = platform::localized(key);
    };
    // Items of other menus are not the timeline's to refuse.
    static const std::unordered_set<int> kTimelineTags{
        -153, -152, -151, -150, -103, -102, 3008, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010,
        7003, 7004, 7005, 7006, 7098, 7099, 7100, 7101, 7102, 7103, 7104, 7105, 7106, 7107, 7108, 7109, 7110,
        7111, 8003};
    // This comes before the export test on purpose: during an export the timeline's own items go
    // grey, while tags outside the set still get true.
    if (!kTimelineTags.count(tag))
        return true;
    if (ExportRunning())
        return false;
    GVSprite* current = CurrentSprite;
    const bool docOpen = m_mMainObj && m_mMainObj->isDocumentOpen();
    const unsigned mods = m_mMainObj ? m_mMainObj->currentModifierFlags() : 0;
    // Without a clock the time counts as frame 0, so the range test below still has a value to
    // work with.
    const int time = clock() ? clock()->mPlayBackTime() : 0;
    // Gives false when there is no current sprite, which is why the cases built only on flag()
    // need no null test of their own.
    auto flag = [current](int k) {
        return current && current->GetParametersFlags()[static_cast<size_t>(k)] != 0;
    };
    // Reads current without a test, so callers must check it first. Both ends count: a start of
    // 10.5 and a duration of 20 accept frames 10 to 30.
    auto inRange = [current, time] {
        const double s = std::trunc(current->start());
        return s <= time && time <= std::trunc(s + current->duration());
    };
    // With no sprite or no item the kind is -1, which matches none of the kinds compared below.
    const int kind = current && current->mItem() ? current->mItem()->kind() : -1;
    switch (tag) {
    case -153:
        return current && !FrameValuesClipboard.empty() && inRange();
    case -152:
        return current && inRange();
    case -151:
        return current && !SpriteValuesClipboard.empty();
    case -150:
        return current != nullptr;
    case -103:
    case -102:
        return current && !m_oSpritesView->gKeyFramesMarkers().empty();
    // Needs a sibling: the item's parent must have at least two children, and a document must be
    // open.
    case 3008: {
        const GVTreeNode* parent = current && current->mItem() ? current->mItem()->parent() : nullptr;
        return parent && parent->numberOfChildren() >= 2 && docOpen;
    }
    case 5001: {
        if (!current) {
            setTitle("Edit Sprite");
            return false;
        }
        const GVGLObject* cast = current->mCastOfSprite();
        // A selected movie face decides the title before the item's kind is looked at; -1 means
        // that no face is selected. Kinds without a title of their own fall through to the one
        // that carries the sprite's name.
        if (cast && cast->MovieFaceSelected() != -1)
            setTitle("Edit Movie Texture");
        else if (kind == 1)
            setTitle("Edit Song");
        else if (kind == 10)
            setTitle("Edit 3D Text");
        else if (kind == 12)
            setTitle("Edit 2D Text");
        else if (kind == 19)
            setTitle("Edit 2D Counter");
        else if (kind == 26)
            setTitle("Edit 2D Lettering");
        else if (title)
            *title = platform::localized("Edit Sprite %1").arg(current->name());
        return true;
    }
    case 5002: case 5003: case 5006: case 5008: case 5009: case 7100:
        return current != nullptr;
    case 5004:
        setTitle(current && current->mItem() && current->mItem()->locked() ? "Unlock" : "Lock");
        return current != nullptr;
    case 5005:
        if (checked)
            *checked = ShowSelectedSpriteOnly;
        return true;
    case 5007: {
        const ANInspectorSink* inspector = mInspectorObj();
        return kind == 25 && inspector && !inspector->SelectedSurfaceRows().empty();
    }
    case 5010:
        return current && !FlipSubMenuChannels().empty();
    case 7003:
        if (checked)
            *checked = docObj() && docObj()->mPlayInLoop();
        return true;
    case 7004: case 7005: case 7006:
        return docOpen;
    // The title follows the modifier keys held at this moment. Option with Command offers to
    // delete all keys, Option alone to delete one, and Command alone still reads as setting a key.
    case 7098: {
        const bool option = mods & platform::input::AlternateKeyMask;
        const bool command = mods & platform::input::CommandKeyMask;
        setTitle(option && command ? "Delete All Key Frames" : option ? "Delete Key Frame" : "Set Key Frame");
        return current != nullptr;
    }
    case 7099:
        return current && !KeyFrameSubMenuEntries(std::vector<bool>(current->GetParametersFlags().begin(),
                                                                      current->GetParametersFlags().end()))
                               .empty();
    case 7101:
        return flag(0) && flag(3) && flag(6);
    case 7102:
        // Kinds 18 and 21 keep the same tag but test other parameter pairs, 17 with 22 and 25 with
        // 30, and retitle the item to match. Other kinds test 0 and 3.
        if (kind == 18) {
            setTitle("All Eyes and Targets");
            return flag(17) && flag(22);
        }
        if (kind == 21) {
            setTitle("All Sources and Targets");
            return flag(25) && flag(30);
        }
        setTitle("All Positions and Rotations");
        return flag(0) && flag(3);
    case 7103: return flag(0);
    case 7104: return flag(3);
    case 7105: return flag(6);
    case 7106: return flag(9);
    case 7107: return flag(12);
    case 7108: case 7109: return flag(17) && flag(20);
    case 7110: case 7111: return flag(25) && flag(28);
    case 8003:
        return docOpen && !gOneWindowLayout;
    // Each tag in kTimelineTags has a case above. A tag added to the set without a case would end
    // here and stay enabled.
    default:
        return true;
    }
}

// Lists the current sprite's flagged channels in ascending order, leaving out 15, 16, 23, 24 and
// 31 to 45. With flags 0, 15, 30 and 46 set, the result is 0, 30, 46. An empty list disables tag
// 5010.
std::vector<int> GVSprites::FlipSubMenuChannels() const
{
    std::vector<int> out;
    if (!CurrentSprite)
        return out;
    const auto& flags = CurrentSprite->GetParametersFlags();
    // The flags are indexed up to 75, so the sprite's array must hold at least 76 entries.
    for (int k = 0; k < 76; ++k) {
        if (!flags[static_cast<size_t>(k)] || k == 15 || k == 16 || k == 23 || k == 24 || (k >= 31 && k <= 45))
            continue;
        out.push_back(k);
    }
    return out;
}

void GVSprites::SetTargetAndActionToKeyFrameMenuItem(QAction* item)
{
    if (!item || item->isSeparator())
        return;
    // Wired once: a second call must not make one choice act twice.
    if (!item->property("animoraKeyFrameWired").toBool()) {
        item->setProperty("animoraKeyFrameWired", true);
        connect(item, &QAction::triggered, this, [this, item] { ChooseKeyFrameMenu(item); });
    }
    // Walks down into submenus, so one call on the top item wires the whole tree.
    if (QMenu* sub = item->menu())
        for (QAction* child : sub->actions())
            SetTargetAndActionToKeyFrameMenuItem(child);
}

void GVSprites::setMenuItemCreateKeyFrame(QAction* item)
{
    m_menuItemCreateKeyFrame = item;
    SetTargetAndActionToKeyFrameMenuItem(item);
}

// Builds a fresh submenu for the current sprite's channels and swaps it in. False means there was
// no item or no sprite, and the old submenu is then left as it was.
bool GVSprites::CreateKeyFrameParameterSubMenu(QAction* item)
{
    if (!item || !CurrentSprite)
        return false;
    const auto& flags = CurrentSprite->GetParametersFlags();
    QWidget* owner = nullptr;
    // The first widget that shows the item becomes the new menu's parent and so destroys it in the
    // end. If none is found, the menu has no parent.
    for (QObject* o : item->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            owner = w;
            break;
        }
    auto* menu = new QMenu(QStringLiteral("ContextPath"), owner);
    for (int k : KeyFrameSubMenuEntries(std::vector<bool>(flags.begin(), flags.end()))) {
        // A negative entry in the list stands for a separator, not for a channel.
        if (k < 0) {
            menu->addSeparator();
            continue;
        }
        QAction* channel = menu->addAction(ChannelName(k));
        platform::setTag(channel, k);
        channel->setProperty("animoraHasHandler", true);
        connect(channel, &QAction::triggered, this, [this, channel] { ChooseKeyFrameMenu(channel); });
    }
    QMenu* old = item->menu();
    // The new menu is attached before the old one is let go, and deleteLater keeps the old one
    // alive until control is back in the event loop, in case one of its actions is still being
    // handled.
    item->setMenu(menu);
    if (old && old != menu)
        old->deleteLater();
    return true;
}

// Refills the existing submenu in place, unlike CreateKeyFrameParameterSubMenu. The result is
// false when there is no submenu or when no channel can be flipped.
bool GVSprites::RebuildFlipSubMenu(QAction* item)
{
    QMenu* sub = item ? item->menu() : nullptr;
    if (!sub)
        return false;
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it.
    for (QAction* old : sub->actions()) {
        sub->removeAction(old);
        old->deleteLater();
    }
    for (int k : FlipSubMenuChannels()) {
        QAction* channel = sub->addAction(ChannelName(k));
        platform::setTag(channel, k);
        channel->setProperty("animoraHasHandler", true);
        // Tag, menu title and text are read when the item is chosen, not when the menu is built.
        connect(channel, &QAction::triggered, this, [this, channel, sub] {
            ChooseFlipParameter(platform::tag(channel), sub->title(), channel->text());
        });
    }
    return !sub->isEmpty();
}
