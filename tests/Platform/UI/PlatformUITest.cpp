// Keyboard mapping, the scripted UI seam and the application set-up.
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace input = platform::input;

TEST(InputMapping, ModifiersMapToTheDesktopConvention)
{
    struct Case {
        Qt::KeyboardModifiers qt;
        unsigned flags;
    };
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, input::CommandKeyMask},
        {Qt::AltModifier, input::AlternateKeyMask},
        {Qt::MetaModifier, input::ControlKeyMask},
        {Qt::ShiftModifier, input::ShiftKeyMask},
        {Qt::ShiftModifier | Qt::ControlModifier, input::ShiftKeyMask | input::CommandKeyMask},
        {Qt::KeypadModifier, input::NumericPadKeyMask},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(input::modifierFlags(c.qt), c.flags);
        EXPECT_EQ(input::qtModifiers(c.flags), c.qt);
    }
    EXPECT_TRUE(input::isCommandDown(Qt::ControlModifier));
    EXPECT_FALSE(input::isControlDown(Qt::ControlModifier));
    EXPECT_TRUE(input::isOptionDown(Qt::AltModifier));
}

TEST(InputMapping, KeyCodesOfNamedKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, 123},   {Qt::Key_Right, Qt::NoModifier, 124},
        {Qt::Key_Down, Qt::NoModifier, 125},   {Qt::Key_Up, Qt::NoModifier, 126},
        {Qt::Key_Escape, Qt::NoModifier, 53},  {Qt::Key_Return, Qt::NoModifier, 36},
        {Qt::Key_Enter, Qt::KeypadModifier, 76}, {Qt::Key_Space, Qt::NoModifier, 49},
        {Qt::Key_Backspace, Qt::NoModifier, 51}, {Qt::Key_Delete, Qt::NoModifier, 117},
        {Qt::Key_A, Qt::ShiftModifier, 0},     {Qt::Key_1, Qt::NoModifier, 18},
        {Qt::Key_1, Qt::KeypadModifier, 83},   {Qt::Key_Plus, Qt::KeypadModifier, 69},
        {Qt::Key_F1, Qt::NoModifier, 122},     {Qt::Key_Home, Qt::NoModifier, 115},
        {Qt::Key_unknown, Qt::NoModifier, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input::keyCode(c.key, c.mods), c.code) << "key " << c.key;
    for (int code : {0, 18, 36, 53, 123, 126})
        EXPECT_EQ(input::keyCode(input::qtKey(code)), code);
    EXPECT_EQ(input::qtKey(999), 0);
}

TEST(UiServices, ScriptedServicesAnswerFromQueuesAndRecord)
{
    {
        platform::ScriptedUiServices ui;
        ui.alertAnswers = {platform::UiServices::AlertSecondButtonReturn};
        EXPECT_EQ(platform::runAlert(QStringLiteral("Title"), QStringLiteral("Message"),
                                     {QStringLiteral("Save"), QStringLiteral("Cancel")}),
                  platform::UiServices::AlertSecondButtonReturn);
        // An empty queue answers the first button.
        EXPECT_EQ(platform::runAlert(QStringLiteral("Again"), QString()), platform::UiServices::AlertFirstButtonReturn);
        ASSERT_EQ(ui.alerts.size(), 2u);
        EXPECT_EQ(ui.alerts[0].title, QStringLiteral("Title"));
        EXPECT_EQ(ui.alerts[0].buttons.size(), 2);

        ui.savePanelAnswers = {QStringLiteral("/tmp/x.anm")};
        platform::SavePanelRequest save;
        save.requiredExtension = QStringLiteral("anm");
        EXPECT_EQ(platform::UiServices::instance().runSavePanel(save), QStringLiteral("/tmp/x.anm"));
        EXPECT_TRUE(platform::UiServices::instance().runSavePanel(save).isEmpty());
        EXPECT_TRUE(platform::UiServices::instance().runOpenPanel({}).isEmpty());
        platform::beep();
        EXPECT_EQ(ui.beeps, 1);
        EXPECT_EQ(&platform::UiServices::instance(), &ui);
    }
    // Leaving the scope puts the real services back.
    EXPECT_NE(dynamic_cast<platform::QtUiServices*>(&platform::UiServices::instance()), nullptr);
}

TEST(AppSetup, NumbersUseTheCLocaleAfterStart)
{
    EXPECT_DOUBLE_EQ(std::strtod("3.25", nullptr), 3.25);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
