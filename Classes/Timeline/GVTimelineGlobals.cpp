/*
 * Defines the timeline's shared variables with their starting values. Some are references to the
 * model's own variables, so a write through either name changes the same object.
 */
#include "Classes/Timeline/GVTimelineGlobals.h"

#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"

GVSprite*& CurrentSprite = gSpritesSelectedSprite;
std::vector<GVSprite*> SelectedSprites;
std::vector<GVGLObject*> SelectedCastIcons;

QWidget* TimelineOutlineView = nullptr;
QWidget* TimelineOutlineScrollView = nullptr;
QWidget* TimelineScoreScrollView = nullptr;
QWidget* TimelineRulerView = nullptr;
QWidget* TimelineDarkView = nullptr;

// Step 20 is 1:1, which agrees with the scale of 1 below; change one starting value and the other
// must follow.
double ScoreZoom = 20.0;
double ScoreScale = 1.0;
int RulerUnits = -1;
int& DefaultSpriteDuration = gDefaultSpriteDuration;
int SnapMode = 0;
bool OptionKeyDown = false;
bool ShowSelectedSpriteOnly = false;
bool UpdatingSelectionWindows = false;
// Both references are bound by calls made during static initialisation.
platform::Array& FrameValuesClipboard = GVSprite::CopiedFrameValues();
platform::Dict& SpriteValuesClipboard = GVSprite::CopiedSpriteValues();
GVTreeNode* DropParentItem = nullptr;
int DropChildIndex = -1;

QColor TimelineGrayColor = QColor::fromRgbF(0.5, 0.5, 0.5);
QColor TimelineGridColor = QColor::fromRgbF(0.82, 0.82, 0.82);
QColor TimelineBackgroundColor = QColor::fromRgbF(0.7, 0.7, 0.7);
QColor TimelineLightColor = QColor::fromRgbF(0.87, 0.87, 0.87);

const QBrush& RulerBackColor()
{
    // Built on the first call, then shared by later ones.
    static const QBrush pattern(timelineimages::image(QStringLiteral("ruler_backcolor")));
    return pattern;
}
