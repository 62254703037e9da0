// The timeline's process-wide state: views, scene objects and other
// controllers read it without a path through the timeline controller,
// which sets it up. The current sprite is the model's
// gSpritesSelectedSprite; whether an export runs is ExportRunning() (ExportGlobals.h).
#pragma once

#include "Platform/Value.h"

#include <QBrush>
#include <QColor>

#include <vector>

class GVGLObject;
class GVSprite;
class GVTreeNode;
class QWidget;

// The current sprite (the model's gSpritesSelectedSprite).
extern GVSprite*& CurrentSprite;
// The selected sprites in the order their rows were selected.
extern std::vector<GVSprite*> SelectedSprites;
// Casts of the selected, switched-on cameras, lights and paths: the stage
// draws their icons.
extern std::vector<GVGLObject*> SelectedCastIcons;

extern QWidget* TimelineOutlineView;
extern QWidget* TimelineOutlineScrollView;
extern QWidget* TimelineScoreScrollView;
extern QWidget* TimelineRulerView;
extern QWidget* TimelineDarkView;

// Zoom step: 20 is 1:1. Kept within kMinScoreZoom ... kMaxScoreZoom.
extern double ScoreZoom;
// Frames one point of the score shows.
extern double ScoreScale;
// 0 ticks, 1 seconds, -1 until the first choice.
extern int RulerUnits;
// Duration of a new sprite (the model's gDefaultSpriteDuration).
extern int& DefaultSpriteDuration;
// Which edges of the dragged bar snap: 0 none, 1 start, 2 end, 3 both.
extern int SnapMode;
extern bool OptionKeyDown;
extern bool ShowSelectedSpriteOnly;
extern bool UpdatingSelectionWindows;
// Copied frame values and sprite values (the sprite's own clipboards).
extern platform::Array& FrameValuesClipboard;
extern platform::Dict& SpriteValuesClipboard;
// Where items made during a file drop on the outline go.
extern GVTreeNode* DropParentItem;
extern int DropChildIndex;

extern QColor TimelineGrayColor;
extern QColor TimelineGridColor;
extern QColor TimelineBackgroundColor;
extern QColor TimelineLightColor;
// The rulers' background: a pattern of the image "ruler_backcolor". Its
// phase is the painter's brush origin, so a ruler sets it to keep the
// pattern fixed to the window while the score scrolls.
const QBrush& RulerBackColor();

constexpr double kMinScoreZoom = 0.0;
constexpr double kMaxScoreZoom = 1019.0;
// Largest frame the end marker and the score reach.
constexpr double kMaxScoreFrame = 16777216.0;
