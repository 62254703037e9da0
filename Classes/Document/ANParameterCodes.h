// The codes of the sprite's own values, of the stage and of the document,
// in the one code space the inspector's controls and the undo system share
// with the casts' codes (GVCastParameterCodes.h), declared once: the 76
// channels, the sprite's timing, the stage's size and TV safe area and the
// document's duration.
//
// The lookups below answer for every code: the declarations of this
// table, the object's (GVGLObject::BaseKeyTable) and those of every
// registered cast kind (GVCastRegistry).
#pragma once

#include "Classes/Objects/CastKeyTable.h"

#include <QStringList>

#include <vector>

class GVGLObject;

namespace paramcode {

enum : int {
    // The stage and the document: they need no sprite.
    kStageWidth = 1001,
    kStageHeight = 1002,
    kDocumentDuration = 1003,
    kBackgroundColorAngle = 1004,
    kTVAreaWidth = 1005,
    kTVAreaHeight = 1006,
    // The sprite's bar, in frames.
    kSpriteStart = 1101,
    kSpriteEnd = 1102,
    kSpriteDuration = 1103,
};

// This table: codes without keys, checked against a cast for the limits
// that follow its sprite.
const CastKeyTable<GVGLObject>& Table();

// Every declaration a code is looked up in, most particular first: the
// registered kinds' (by class name), the object's, then this table's.
std::vector<const CastKeyInfo*> AllDeclarations();
// The declaration of a code among them (the first with a title), or null.
const CastKeyInfo* Declaration(int code);
// An edit of the code is undone with whole sprites (channels, timing, and
// the codes kinds declare so).
bool IsWholeSprite(int code);
// The cast keys an edit of the code changes; none for whole-sprite codes
// and codes nothing declares.
QStringList UndoKeys(int code);

} // namespace paramcode
