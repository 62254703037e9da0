// A key typed on the stage, as the document controller's stage keys read
// it: the virtual key code (Platform/InputCodes.h), the characters
// with and without modifiers (Shift still applies to the second), the
// modifier flags and whether it is an auto-repeat. The views layer makes
// it from the toolkit's key event.
#pragma once

struct ANStageKey {
    int keyCode = -1;
    char characters = 0;
    char charactersIgnoringModifiers = 0;
    unsigned modifierFlags = 0;
    bool isARepeat = false;
};
