// The one mapping from Qt's keyboard model to the modifier flags and
// virtual key codes the program's key handling is written against
// (Platform/InputCodes.h). Nothing else tests raw Qt modifiers.
//
// Command -> Control, Option -> Alt, Control -> Meta, Shift -> Shift.
#pragma once

#include "Platform/InputCodes.h"

#include <Qt>

namespace platform::input {

unsigned modifierFlags(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(unsigned flags);

inline bool isCommandDown(Qt::KeyboardModifiers m) { return m & Qt::ControlModifier; }
inline bool isOptionDown(Qt::KeyboardModifiers m) { return m & Qt::AltModifier; }
inline bool isControlDown(Qt::KeyboardModifiers m) { return m & Qt::MetaModifier; }
inline bool isShiftDown(Qt::KeyboardModifiers m) { return m & Qt::ShiftModifier; }

// The virtual key code of a Qt key, or -1 for a key that has none.
// Keypad keys are told apart by Qt::KeypadModifier.
int keyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual key code, or 0.
int qtKey(int keyCode);

// The modifiers currently held (Qt's query, mapped), for code that asks
// "is Option held now" outside an event, as at launch.
unsigned currentModifierFlags();

} // namespace platform::input
