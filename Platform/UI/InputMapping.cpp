#include "Platform/UI/InputMapping.h"

#include <QGuiApplication>

#include <array>
#include <utility>

namespace platform::input {

unsigned modifierFlags(Qt::KeyboardModifiers m)
{
    unsigned flags = 0;
    if (m & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (m & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (m & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (m & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (m & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

Qt::KeyboardModifiers qtModifiers(unsigned flags)
{
    Qt::KeyboardModifiers m;
    if (flags & ShiftKeyMask)
        m |= Qt::ShiftModifier;
    if (flags & ControlKeyMask)
        m |= Qt::MetaModifier;
    if (flags & AlternateKeyMask)
        m |= Qt::AltModifier;
    if (flags & CommandKeyMask)
        m |= Qt::ControlModifier;
    if (flags & NumericPadKeyMask)
        m |= Qt::KeypadModifier;
    return m;
}

namespace {

// Main keyboard (ANSI layout positions).
constexpr std::array<std::pair<int, int>, 72> kMainKeys{{
    {Qt::Key_A, 0},       {Qt::Key_S, 1},         {Qt::Key_D, 2},          {Qt::Key_F, 3},
    {Qt::Key_H, 4},       {Qt::Key_G, 5},         {Qt::Key_Z, 6},          {Qt::Key_X, 7},
    {Qt::Key_C, 8},       {Qt::Key_V, 9},         {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},      {Qt::Key_E, 14},        {Qt::Key_R, 15},         {Qt::Key_Y, 16},
    {Qt::Key_T, 17},      {Qt::Key_1, 18},        {Qt::Key_2, 19},         {Qt::Key_3, 20},
    {Qt::Key_4, 21},      {Qt::Key_6, 22},        {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},      {Qt::Key_7, 26},        {Qt::Key_Minus, 27},     {Qt::Key_8, 28},
    {Qt::Key_0, 29},      {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},     {Qt::Key_U, 32},
    {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},   {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},      {Qt::Key_J, 38},        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
    {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44},
    {Qt::Key_N, 45},      {Qt::Key_M, 46},        {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},  {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},
    {Qt::Key_F5, 96},     {Qt::Key_F6, 97},       {Qt::Key_F7, 98},        {Qt::Key_F3, 99},
    {Qt::Key_F8, 100},    {Qt::Key_F9, 101},      {Qt::Key_F11, 103},      {Qt::Key_F13, 105},
    {Qt::Key_F14, 107},   {Qt::Key_F10, 109},     {Qt::Key_F12, 111},      {Qt::Key_F15, 113},
    {Qt::Key_Help, 114},  {Qt::Key_Home, 115},    {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
    {Qt::Key_F4, 118},    {Qt::Key_End, 119},     {Qt::Key_F2, 120},       {Qt::Key_PageDown, 121},
}};

constexpr std::array<std::pair<int, int>, 5> kArrowKeys{{
    {Qt::Key_F1, 122}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
}};

constexpr std::array<std::pair<int, int>, 18> kKeypadKeys{{
    {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Clear, 71},
    {Qt::Key_Slash, 75},  {Qt::Key_Enter, 76},    {Qt::Key_Minus, 78}, {Qt::Key_Equal, 81},
    {Qt::Key_0, 82},      {Qt::Key_1, 83},        {Qt::Key_2, 84},     {Qt::Key_3, 85},
    {Qt::Key_4, 86},      {Qt::Key_5, 87},        {Qt::Key_6, 88},     {Qt::Key_7, 89},
    {Qt::Key_8, 91},      {Qt::Key_9, 92},
}};

} // namespace

int keyCode(int key, Qt::KeyboardModifiers modifiers)
{
    // Qt reports shifted and lower-case letters by the same key.
    if (modifiers & Qt::KeypadModifier) {
        for (const auto& [k, code] : kKeypadKeys)
            if (k == key)
                return code;
    }
    if (key == Qt::Key_Enter)
        return kKeyEnter;
    for (const auto& [k, code] : kArrowKeys)
        if (k == key)
            return code;
    for (const auto& [k, code] : kMainKeys)
        if (k == key)
            return code;
    return -1;
}

int qtKey(int code)
{
    for (const auto& [k, c] : kMainKeys)
        if (c == code)
            return k;
    for (const auto& [k, c] : kArrowKeys)
        if (c == code)
            return k;
    for (const auto& [k, c] : kKeypadKeys)
        if (c == code)
            return k;
    return 0;
}

unsigned currentModifierFlags()
{
    if (!QGuiApplication::instance())
        return 0;
    return modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

} // namespace platform::input
