// Keyboard mapping, the scripted UI seam and the application set-up.
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <cstdlib>
#include <vector>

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
        {Qt::Key_Tab, Qt::NoModifier, 48},     {Qt::Key_Backtab, Qt::ShiftModifier, 48},
        {Qt::Key_unknown, Qt::NoModifier, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input::keyCode(c.key, c.mods), c.code) << "key " << c.key;
    for (int code : {0, 18, 36, 53, 123, 126})
        EXPECT_EQ(input::keyCode(input::qtKey(code)), code);
    EXPECT_EQ(input::qtKey(999), 0);
}

namespace {

// A message box left up would hold the test: it goes after 5 s in any
// case, and the test says whether it had to.
class BoxGuard {
public:
    BoxGuard()
    {
        mTimer.setSingleShot(true);
        QObject::connect(&mTimer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(0);
        });
        mTimer.start(5000);
    }
    // The box went before the guard had to take it away.
    bool waiting() const { return mTimer.isActive(); }

private:
    QTimer mTimer;
};

} // namespace

TEST(UiServices, ScriptedServicesAnswerFromQueuesAndRecord)
{
    {
        platform::ScriptedUiServices ui;
        ui.alertAnswers = {platform::UiServices::AlertSecondButtonReturn};
        EXPECT_EQ(platform::runAlert(QStringLiteral("Title"), QStringLiteral("Message"),
                                     {QStringLiteral("Save"), QStringLiteral("Cancel")}),
                  platform::UiServices::AlertSecondButtonReturn);
        // An empty queue answers the first button, and the alert is
        // reported as one nobody scripted.
        std::vector<QString> unscripted;
        const auto previous = platform::ScriptedUiServices::unscriptedAlertHandler();
        platform::ScriptedUiServices::setUnscriptedAlertHandler(
            [&unscripted](const platform::AlertRequest& request) { unscripted.push_back(request.title); });
        EXPECT_EQ(platform::runAlert(QStringLiteral("Again"), QString()), platform::UiServices::AlertFirstButtonReturn);
        platform::ScriptedUiServices::setUnscriptedAlertHandler(previous);
        EXPECT_EQ(unscripted, std::vector<QString>{QStringLiteral("Again")});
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

// An alert whose question no longer applies is taken down by its asker
// while it waits: the real message box (its reason shown after its
// message) closes and answers "dismissed", and so does the scripted one
// while its test lets events run.
TEST(UiServices, AnAlertItsAskerDismissesGoesUnanswered)
{
    const auto request = [](const std::shared_ptr<platform::AlertDismissal>& dismissal) {
        platform::AlertRequest r;
        r.title = QStringLiteral("Stop?");
        r.message = QStringLiteral("The task goes on.");
        r.reason = QStringLiteral("Reason: none.");
        r.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        r.dismissal = dismissal;
        return r;
    };
    {
        platform::QtUiServices qt;
        auto dismissal = std::make_shared<platform::AlertDismissal>();
        bool shown = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The reason on a line of its own after the message.
            shown = box && box->isVisible() && box->text() == QStringLiteral("Stop?")
                && box->informativeText() == QStringLiteral("The task goes on.\nReason: none.");
            dismissal->dismiss();
        });
        BoxGuard guard;
        EXPECT_EQ(qt.runAlert(request(dismissal)), platform::UiServices::AlertDismissed);
        EXPECT_TRUE(guard.waiting()) << "the box stayed up";
        EXPECT_TRUE(shown);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Asked again after its dismissal, it is not shown at all.
        EXPECT_EQ(qt.runAlert(request(dismissal)), platform::UiServices::AlertDismissed);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    {
        platform::ScriptedUiServices ui;
        ui.alertAnswers = {platform::UiServices::AlertFirstButtonReturn};
        auto dismissal = std::make_shared<platform::AlertDismissal>();
        int seen = 0;
        ui.onAlert = [&](const platform::AlertRequest&) {
            if (++seen == 1)
                dismissal->dismiss();
        };
        EXPECT_EQ(ui.runAlert(request(dismissal)), platform::UiServices::AlertDismissed);
        // The scripted answer is still there for an alert nobody dismisses.
        EXPECT_EQ(ui.alertAnswers.size(), 1u);
        EXPECT_EQ(ui.runAlert(request(std::make_shared<platform::AlertDismissal>())),
                  platform::UiServices::AlertFirstButtonReturn);
        EXPECT_EQ(seen, 2);
        EXPECT_EQ(ui.alerts.size(), 2u);
    }
}

// Escape in the real message box answers with its last button, as its
// close box does: Cancel of a three-button question, the only button of
// a plain alert.
TEST(UiServices, EscapeAnswersWithTheLastButton)
{
    const struct {
        QStringList buttons;
        int answer;
    } cases[] = {{{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")},
                  platform::UiServices::AlertFirstButtonReturn + 2},
                 {{QStringLiteral("OK"), QStringLiteral("Cancel")}, platform::UiServices::AlertFirstButtonReturn + 1},
                 {{}, platform::UiServices::AlertFirstButtonReturn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.join(QLatin1Char(',')).toStdString());
        platform::QtUiServices qt;
        platform::AlertRequest r;
        r.title = QStringLiteral("Do you want to save?");
        r.buttons = c.buttons;
        bool escaped = false;
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, Qt::Key_Escape);
                escaped = true;
            }
        });
        BoxGuard guard;
        EXPECT_EQ(qt.runAlert(r), c.answer);
        EXPECT_TRUE(escaped);
        EXPECT_TRUE(guard.waiting()) << "Escape left the box up";
    }
}

TEST(AppSetup, NumbersUseTheCLocaleAfterStart)
{
    EXPECT_DOUBLE_EQ(std::strtod("3.25", nullptr), 3.25);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
