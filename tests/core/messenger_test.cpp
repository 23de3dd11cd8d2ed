#include "core/messenger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/player.h"
#include "support/log_capture.h"

using namespace QXGameFramework::Core;
using platform::Player;

namespace {

// The broadcaster is process-wide: each test uses event names of its own and
// cleans up after itself.
class MessengerTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void TearDown() override { Messenger::Cleanup(); }
    Player player;
    qxtest::LogCapture log;
};

std::string ExpectListenerError(const std::function<void()>& f) {
    try {
        f();
    } catch (const Messenger::ListenerException& e) {
        return e.what();
    }
    ADD_FAILURE() << "no ListenerException";
    return {};
}

std::string ExpectBroadcastError(const std::function<void()>& f) {
    try {
        f();
    } catch (const Messenger::BroadcastException& e) {
        return e.what();
    }
    ADD_FAILURE() << "no BroadcastException";
    return {};
}

}  // namespace

TEST_F(MessengerTest, DuplicateAddAndBothRemoveForms) {
    int calls = 0;
    MsgCallback<> cb([&] { ++calls; });
    Messenger::AddListener("dup", cb);
    Messenger::AddListener("dup", cb);
    Messenger::Broadcast("dup");
    EXPECT_EQ(calls, 2);

    Messenger::RemoveListener("dup", cb);  // the last occurrence only
    calls = 0;
    Messenger::Broadcast("dup");
    EXPECT_EQ(calls, 1);

    Messenger::AddListener("dup", cb);
    Messenger::RemoveListener("dup", Delegate(cb));  // every occurrence
    calls = 0;
    Messenger::Broadcast("dup");
    EXPECT_EQ(calls, 0);
    // The event type is gone: a broadcast of any signature is ignored.
    EXPECT_NO_THROW(Messenger::Broadcast<int>("dup", 1));

    // A different callable is a different listener, even an equal one.
    auto f = [&] { ++calls; };
    MsgCallback<> one(f), other(f);
    Messenger::AddListener("dup", one);
    Messenger::RemoveListener("dup", other);
    Messenger::Broadcast("dup");
    EXPECT_EQ(calls, 1);
}

TEST_F(MessengerTest, ASignatureMismatchOnAddRaisesAndLeavesTheTable) {
    int calls = 0;
    Messenger::AddListener("sig", MsgCallback<>([&] { ++calls; }));
    auto text =
        ExpectListenerError([] { Messenger::AddListener("sig", MsgCallback<int>([](int) {})); });
    EXPECT_EQ(text,
              "Attempting to add listener with inconsistent signature for event type sig. Current "
              "listeners have type MsgCallback and listener being added has type MsgCallback`1");
    Messenger::Broadcast("sig");
    EXPECT_EQ(calls, 1);

    // Same arity, other argument types: still another callback type.
    Messenger::AddListener("sig1", MsgCallback<int>([](int) {}));
    text = ExpectListenerError(
        [] { Messenger::AddListener("sig1", MsgCallback<float>([](float) {})); });
    EXPECT_NE(text.find("have type MsgCallback`1 and listener being added has type MsgCallback`1"),
              std::string::npos);
}

TEST_F(MessengerTest, RemoveErrorsAreLoggedNotRaised) {
    MsgCallback<int> typed([](int) {});
    EXPECT_NO_THROW(Messenger::RemoveListener("nobody", typed));
    EXPECT_TRUE(
        log.Contains("Messenger: Attempting to remove listener for type \"nobody\" but "
                     "Messenger doesn't know about this event type."));

    int calls = 0;
    MsgCallback<> plain([&] { ++calls; });
    Messenger::AddListener("rm", plain);
    Messenger::RemoveListener("rm", typed);
    Messenger::RemoveListener("rm", Delegate(typed));
    EXPECT_EQ(log.Count("Messenger: Attempting to remove listener with inconsistent signature for "
                        "event type rm. Current listeners have type MsgCallback and listener "
                        "being removed has type MsgCallback`1"),
              2u);
    Messenger::Broadcast("rm");
    EXPECT_EQ(calls, 1);  // nothing was removed
}

TEST_F(MessengerTest, BroadcastChecksAndTypedArguments) {
    EXPECT_NO_THROW(Messenger::Broadcast("unknown"));

    std::vector<std::string> got;
    Messenger::AddListener(
        "three", MsgCallback<int, std::string, double>([&](int a, std::string b, double c) {
            got.push_back(std::to_string(a) + b + std::to_string(c));
        }));
    Messenger::Broadcast<int, std::string, double>("three", 2, "x", 0.5);
    EXPECT_EQ(got, (std::vector<std::string>{"2x0.500000"}));

    Messenger::AddListener("one", MsgCallback<int>([](int) {}));
    auto text = ExpectBroadcastError([] { Messenger::Broadcast("one"); });
    EXPECT_EQ(text,
              "Broadcasting message \"one\" but listeners have a different signature than the "
              "broadcaster.");
    ExpectBroadcastError([] { Messenger::Broadcast<long>("one", 1); });
    ExpectBroadcastError([] { Messenger::Broadcast<int, int>("one", 1, 2); });
}

TEST_F(MessengerTest, PermanentEventsSurviveCleanup) {
    int kept = 0, lost = 0;
    Messenger::AddListener("keep", MsgCallback<>([&] { ++kept; }));
    Messenger::AddListener("lose", MsgCallback<>([&] { ++lost; }));
    Messenger::MarkAsPermanent("keep");
    Messenger::Cleanup();
    Messenger::Broadcast("keep");
    Messenger::Broadcast("lose");
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(lost, 0);
    EXPECT_NO_THROW(Messenger::Broadcast<int>("lose", 1));  // no entry any more
}

TEST_F(MessengerTest, ListenersAddedOrRemovedDuringABroadcastCountFromTheNext) {
    std::vector<std::string> calls;
    MsgCallback<> late([&] { calls.push_back("late"); });
    MsgCallback<> second([&] { calls.push_back("second"); });
    MsgCallback<> first([&] {
        calls.push_back("first");
        Messenger::AddListener("snap", late);
        Messenger::RemoveListener("snap", second);
    });
    Messenger::AddListener("snap", first);
    Messenger::AddListener("snap", second);
    Messenger::Broadcast("snap");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    Messenger::RemoveListener("snap", first);
    Messenger::Broadcast("snap");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST_F(MessengerTest, AListenerErrorEndsTheBroadcastAndReachesTheCaller) {
    int after = 0;
    Messenger::AddListener("err", MsgCallback<>([] { throw std::runtime_error("listener"); }));
    Messenger::AddListener("err", MsgCallback<>([&] { ++after; }));
    EXPECT_THROW(Messenger::Broadcast("err"), std::runtime_error);
    EXPECT_EQ(after, 0);
}

TEST_F(MessengerTest, HelperObjectAndEventTable) {
    Messenger::AddListener("table", MsgCallback<std::string>([](std::string) {}));
    auto helper = platform::FindObject("_MessengerHelper");
    ASSERT_TRUE(helper);
    EXPECT_TRUE(helper->GetComponent<MessengerHelper>());
    EXPECT_TRUE(helper->SurvivesSceneChange());
    player.LoadEmptyScene();
    EXPECT_TRUE(platform::FindObject("_MessengerHelper"));

    log.Clear();
    Messenger::PrintEventTable();
    auto lines = log.Texts();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "\t\t\t=== MESSENGER PrintEventTable ===");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "\t\t\ttable\t\tQXGameFramework.Core.MsgCallback`1"),
        lines.end());
    EXPECT_EQ(lines.back(), "\n");
}
