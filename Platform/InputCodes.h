// The modifier flags and virtual key codes the program's key handling is
// written against. Plain numbers, so the model can test the keys and
// modifiers it is handed without the Qt event mapping, which lives in
// Platform/UI/InputMapping.h.
#pragma once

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

} // namespace platform::input
