/*
 * Checks how NotificationCenter matches posts to observers, what it hands them, and what happens
 * when registrations change, even in the middle of a delivery. Most tests register callbacks that
 * append to a shared log and then compare the whole log, so the order of calls is tested along
 * with their number. The last two use call counters instead, for the shared default centre and for
 * ScopedObserver.
 */
#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty centre and an
// empty log.
class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter center;
    std::vector<std::string> log;
    // Only the addresses of these matter; their values are not read.
    int o1 = 0, o2 = 0, o3 = 0; // observer identities
    int senderA = 0, senderB = 0;

    // The callback keeps its own copy of the label but reaches the log through the fixture, and
    // adds entries such as "prefs:PreferencesChanged".
    NotificationCenter::Callback record(const std::string& who)
    {
        return [this, who](const Notification& n) { log.push_back(who + ":" + n.name.toStdString()); };
    }
};

} // namespace

TEST_F(NotificationCenterTest, MatchesByNameAndSender)
{
    center.addObserver(&o1, "PreferencesChanged", record("prefs"));
    // An empty name matches every notification, so this observer appears once for each of the four
    // posts.
    center.addObserver(&o2, "", record("all"));
    center.addObserver(&o3, "LoadedNewDocument", record("fromA"), &senderA);

    center.postNotificationName("PreferencesChanged");
    center.postNotificationName("LoadedNewDocument", &senderB);
    center.postNotificationName("LoadedNewDocument", &senderA);
    center.postNotificationName("LoadedNewDocument"); // no sender: not from A
    EXPECT_EQ(log, (std::vector<std::string>{"prefs:PreferencesChanged", "all:PreferencesChanged",
                                             "all:LoadedNewDocument", "all:LoadedNewDocument",
                                             "fromA:LoadedNewDocument", "all:LoadedNewDocument"}));
}

TEST_F(NotificationCenterTest, CarriesSenderAndUserInfo)
{
    Notification got;
    center.addObserver(&o1, "CancelExport", [&](const Notification& n) { got = n; });
    center.postNotificationName("CancelExport", &senderA, platform::Dict{{"reason", Value("user")}});
    EXPECT_EQ(got.name, "CancelExport");
    EXPECT_EQ(got.object, &senderA);
    EXPECT_EQ(got.userInfo["reason"].toString(), "user");
}

TEST_F(NotificationCenterTest, RemovingObservers)
{
    center.addObserver(&o1, "X", record("1x"));
    center.addObserver(&o1, "Y", record("1y"));
    center.addObserver(&o2, "X", record("2x"));
    // Removing by name takes away only that registration; the same observer still hears "Y".
    center.removeObserver(&o1, "X");
    center.postNotificationName("X");
    center.postNotificationName("Y");
    EXPECT_EQ(log, (std::vector<std::string>{"2x:X", "1y:Y"}));

    log.clear();
    // Without a name, everything the observer still has registered goes.
    center.removeObserver(&o1);
    center.removeObserver(&o3); // never registered: harmless
    center.postNotificationName("Y");
    center.postNotificationName("X");
    EXPECT_EQ(log, (std::vector<std::string>{"2x:X"}));
    EXPECT_EQ(center.observerCount(), 1);
}

TEST_F(NotificationCenterTest, ObserversMayChangeRegistrationsDuringDelivery)
{
    // o1 removes itself and o3; o2 adds a new observer. Everyone left is
    // still called once, in order; removed ones are skipped at once; the
    // newcomer waits for the next post.
    center.addObserver(&o1, "N", [this](const Notification& n) {
        log.push_back("1");
        center.removeObserver(&o1);
        center.removeObserver(&o3);
    });
    center.addObserver(&o2, "N", [this](const Notification&) {
        log.push_back("2");
        // Any address can serve as an observer's identity, here that of a sender.
        center.addObserver(&senderA, "N", record("new"));
    });
    center.addObserver(&o3, "N", record("3"));
    center.postNotificationName("N");
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2"}));

    log.clear();
    // The observer added during the first post is now called. This post adds another one, which
    // again has to wait, so "new:N" appears only once.
    center.postNotificationName("N");
    EXPECT_EQ(log, (std::vector<std::string>{"2", "new:N"}));
}

// The inner entry has to fall between the two outer ones: a post made inside a callback returns
// only after its own observers have run.
TEST_F(NotificationCenterTest, NestedPostsAreDeliveredSynchronously)
{
    center.addObserver(&o1, "Outer", [this](const Notification&) {
        log.push_back("outer-begin");
        center.postNotificationName("Inner");
        log.push_back("outer-end");
    });
    center.addObserver(&o2, "Inner", record("inner"));
    center.postNotificationName("Outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer-begin", "inner:Inner", "outer-end"}));
}

TEST(NotificationCenter, DefaultCenterIsShared)
{
    int observer = 0;
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, "SharedCenterTest",
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().postNotificationName("SharedCenterTest");
    // The default centre outlives this test, and the callback refers to a local counter, so the
    // registration must not stay behind. The second post shows that it is gone, as the count
    // remains 1.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    NotificationCenter::defaultCenter().postNotificationName("SharedCenterTest");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

TEST(NotificationCenter, AScopedObserverEndsWithItsScope)
{
    NotificationCenter center;
    int calls = 0;
    const void* sender = &calls;
    {
        // Registers for one sender on the local centre, and the closing brace of this block ends
        // the registration. Of the three posts only the first counts: the second has no sender and
        // the third comes after the scope.
        platform::ScopedObserver observer("Scoped", [&](const Notification&) { ++calls; }, sender, center);
        center.postNotificationName("Scoped", sender);
        center.postNotificationName("Scoped", nullptr); // another sender
        EXPECT_EQ(center.observerCount(), 1);
    }
    center.postNotificationName("Scoped", sender);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0);
}
