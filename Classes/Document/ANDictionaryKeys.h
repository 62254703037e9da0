// The dictionary keys the program reads and writes in more than one place:
// document files, sprite trees, cast dictionaries, preferences and undo
// records. Each constant is its key, spelled as stored.
#pragma once

#include <QString>

namespace ANKeys {

// The document file.
inline const QString fileVersion = QStringLiteral("fileVersion");
// One letter away from spriteDict below. Both are plain QStrings, so using one for the other
// compiles and only shows up as a lookup under the wrong key.
inline const QString spritesDict = QStringLiteral("spritesDict");
// The C++ name may be changed freely, but the quoted text may not: entries already stored under
// the old spelling would no longer be found.
inline const QString metadata = QStringLiteral("metadata");
inline const QString quickLookDict = QStringLiteral("quickLookDict");
inline const QString glViewSize = QStringLiteral("glViewSize");
inline const QString gBackground = QStringLiteral("gBackground");
inline const QString gStaticLights = QStringLiteral("gStaticLights");
inline const QString gEndTime = QStringLiteral("gEndTime");
inline const QString gPlayInLoop = QStringLiteral("gPlayInLoop");
inline const QString mCameras = QStringLiteral("mCameras");
inline const QString m4ViewsDicts = QStringLiteral("m4ViewsDicts");
inline const QString g4Views = QStringLiteral("g4Views");

// The sprite tree: items and sprites.
inline const QString subItems = QStringLiteral("subItems");
// ANDocumentBudget falls back to the first entry of an older "spriteDicts" array when this entry
// is not a dictionary. An item with neither still has its subItems walked.
inline const QString spriteDict = QStringLiteral("spriteDict");
inline const QString kind = QStringLiteral("kind");
// Common words such as this one, kind, start and path are easily hidden by a local variable or
// parameter once the namespace is opened with a using directive, so the ANKeys:: prefix matters.
inline const QString name = QStringLiteral("name");
inline const QString onOff = QStringLiteral("onOff");
inline const QString locked = QStringLiteral("locked");
// Decides whether duration counts in the budget: when start is not a number,
// GVSprite::kDefaultDuration is used and duration is ignored. When start is a number but duration
// is not, the length is 0.
inline const QString start = QStringLiteral("start");
// The budget sizes each channel's table as the duration plus one, truncated: 10 gives 11 entries,
// 10.5 also 11, and a negative value 1. A value that is not finite or lies above
// GVSprite::kMaxFrames makes it skip the sprite and everything below it.
inline const QString duration = QStringLiteral("duration");
// Each dictionary value in here counts as one curve in the budget, whatever its key; other values
// are passed over. Two curves at 11 entries each add 22 to the table total.
inline const QString gTimeDict = QStringLiteral("gTimeDict");
// The budget reads className inside this dictionary. If that is not a string naming a registered
// cast class, the sprite and its whole subtree are counted as not built.
inline const QString castDict = QStringLiteral("castDict");

// Casts.
inline const QString className = QStringLiteral("className");
inline const QString mTotSurfaces = QStringLiteral("mTotSurfaces");
inline const QString mSurfacesArray = QStringLiteral("mSurfacesArray");
inline const QString faceNames = QStringLiteral("faceNames");
inline const QString scriptCastDict = QStringLiteral("scriptCastDict");
inline const QString mapPath = QStringLiteral("mapPath");
inline const QString mapFillMode = QStringLiteral("mapFillMode");
inline const QString gImagePaths = QStringLiteral("gImagePaths");
inline const QString gMoviePaths = QStringLiteral("gMoviePaths");
inline const QString gMoviePathsHR = QStringLiteral("gMoviePathsHR");
// HR stands in the middle here but at the end of gMoviePathsHR, so neither key can be formed by
// adding a suffix to a common stem.
inline const QString movieHRPath = QStringLiteral("movieHRPath");
inline const QString mWireFrame = QStringLiteral("mWireFrame");
inline const QString mSmoothSurface = QStringLiteral("mSmoothSurface");
inline const QString mSlices = QStringLiteral("mSlices");
inline const QString mShowInternalFaces = QStringLiteral("mShowInternalFaces");
inline const QString mReceiveLights = QStringLiteral("mReceiveLights");
inline const QString mLookAhead = QStringLiteral("mLookAhead");
inline const QString mDepth = QStringLiteral("mDepth");

// The preferences.
inline const QString prefDict = QStringLiteral("prefDict");
// Respelling a preference key loses no data on disk, but the saved setting is no longer found
// under the new text.
inline const QString spritesWindowOpen = QStringLiteral("spritesWindowOpen");
inline const QString inspectorWindowOpen = QStringLiteral("inspectorWindowOpen");
inline const QString genSpritesRulerUnits = QStringLiteral("genSpritesRulerUnits");
inline const QString stageWindowOneWindow = QStringLiteral("stageWindowOneWindow");
inline const QString stageWindow4Views = QStringLiteral("stageWindow4Views");
inline const QString recentDocuments = QStringLiteral("recentDocuments");
inline const QString lastPanelFolder = QStringLiteral("lastPanelFolder");
inline const QString genScrollSpriteDuringPlayback = QStringLiteral("genScrollSpriteDuringPlayback");
inline const QString gCurrDocStageSize = QStringLiteral("gCurrDocStageSize");
inline const QString updatesLastCheckDate = QStringLiteral("updatesLastCheckDate");
inline const QString spritesSplitViewHeight = QStringLiteral("spritesSplitViewHeight");
inline const QString spritesLeftSplitViewWidth = QStringLiteral("spritesLeftSplitViewWidth");
inline const QString showCenterPoint = QStringLiteral("showCenterPoint");
inline const QString showAnchorPoint = QStringLiteral("showAnchorPoint");
inline const QString preferencesSelectedTabViewIndex = QStringLiteral("preferencesSelectedTabViewIndex");
inline const QString metadataOn = QStringLiteral("metadataOn");
inline const QString masterVolume = QStringLiteral("masterVolume");
inline const QString authors = QStringLiteral("authors");
inline const QString expSaveQuickLookPreview = QStringLiteral("expSaveQuickLookPreview");

// Undo records and pasted values.
inline const QString undoSpritesDicts = QStringLiteral("undoSpritesDicts");
inline const QString spriteOldDict = QStringLiteral("spriteOldDict");
inline const QString selectedSpritesIndexes = QStringLiteral("selectedSpritesIndexes");
// Differs from the key above only by the missing s after Sprite; a record written under one cannot
// be read back under the other.
inline const QString selectedSpriteIndexes = QStringLiteral("selectedSpriteIndexes");
inline const QString selectedBeziersSpotsIndexes = QStringLiteral("selectedBeziersSpotsIndexes");
inline const QString selectedBeziersIndexes = QStringLiteral("selectedBeziersIndexes");
inline const QString paramTagsToPaste = QStringLiteral("paramTagsToPaste");

// Archived sprites (copies, drags, sprite files) and the media they carry.
inline const QString spriteVersion = QStringLiteral("spriteVersion");
inline const QString itemDict = QStringLiteral("itemDict");
// Separate from itemDict, so a reader that has to accept both forms must look up both keys.
inline const QString itemDictArray = QStringLiteral("itemDictArray");
inline const QString usedCastFiles = QStringLiteral("usedCastFiles");
inline const QString usedCastFileContents = QStringLiteral("usedCastFileContents");
inline const QString fileName = QStringLiteral("fileName");
inline const QString contentsData = QStringLiteral("contentsData");

// Links of cameras and lights to other sprites.
inline const QString eyeSpriteHierarchicalIndex = QStringLiteral("eyeSpriteHierarchicalIndex");
inline const QString targetSpriteHierarchicalIndex = QStringLiteral("targetSpriteHierarchicalIndex");

// Paths: the outlines an SVG import hands the extrusion, and the path casts.
inline const QString path = QStringLiteral("path");
inline const QString fillColor = QStringLiteral("fillColor");
inline const QString strokeColor = QStringLiteral("strokeColor");
// An entry of its own beside fillColor: writing one leaves the other as it was, and the same holds
// for the stroke pair.
inline const QString fillColorString = QStringLiteral("fillColorString");
inline const QString strokeColorString = QStringLiteral("strokeColorString");
inline const QString gPaths = QStringLiteral("gPaths");
inline const QString mPathsArray = QStringLiteral("mPathsArray");
inline const QString mExtrudeArray = QStringLiteral("mExtrudeArray");

} // namespace ANKeys
