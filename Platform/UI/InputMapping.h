// The one mapping from Qt's keyboard model to the modifier flags and
// virtual key codes the program's key handling is written against.
// Nothing else tests raw Qt modifiers.
//
// Command -> Control, Option -> Alt, Control -> Meta, Shift -> Shift.
#pragma once

#include <Qt>

namespace platform::input {

// Modifier flag bits, with the values the stored key bindings use.
enum ModifierFlag : unsigned {
    AlphaShiftKeyMask = 1u << 16,
    ShiftKeyMask = 1u << 17,
    ControlKeyMask = 1u << 18,
    AlternateKeyMask = 1u << 19,
    CommandKeyMask = 1u << 20,
    NumericPadKeyMask = 1u << 21,
    FunctionKeyMask = 1u << 23,
};

unsigned modifierFlags(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(unsigned flags);

inline bool isCommandDown(Qt::KeyboardModifiers m) { return m & Qt::ControlModifier; }
inline bool isOptionDown(Qt::KeyboardModifiers m) { return m & Qt::AltModifier; }
inline bool isControlDown(Qt::KeyboardModifiers m) { return m & Qt::MetaModifier; }
inline bool isShiftDown(Qt::KeyboardModifiers m) { return m & Qt::ShiftModifier; }

// Virtual key codes the program names.
enum KeyCode : int {
    kKeyReturn = 36,
    kKeyTab = 48,
    kKeySpace = 49,
    kKeyDelete = 51,
    kKeyEscape = 53,
    kKeyEnter = 76,
    kKeyHome = 115,
    kKeyPageUp = 116,
    kKeyForwardDelete = 117,
    kKeyEnd = 119,
    kKeyPageDown = 121,
    kKeyLeftArrow = 123,
    kKeyRightArrow = 124,
    kKeyDownArrow = 125,
    kKeyUpArrow = 126,
};

// The virtual key code of a Qt key, or -1 for a key that has none.
// Keypad keys are told apart by Qt::KeypadModifier.
int keyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual key code, or 0.
int qtKey(int keyCode);

// The modifiers currently held (Qt's query, mapped), for code that asks
// "is Option held now" outside an event, as at launch.
unsigned currentModifierFlags();

} // namespace platform::input
