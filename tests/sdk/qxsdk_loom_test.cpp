#include "sdk/qxsdk_loom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/loom.h"
#include "core/mono_singleton.h"
#include "platform/engine/player.h"
#include "sdk/qxsdk_mono_singleton.h"
#include "support/log_capture.h"

using platform::Player;
using TOLVANE::QXSDKFramework::QXSDKLoom;
using TOLVANE::QXSDKFramework::QXSDKMonoSingleton;

namespace {

class Probe : public QXSDKMonoSingleton<Probe> {
  public:
    static inline int inits = 0;
    void Init() override { ++inits; }
};
// The same type name in the framework's family.
class FrameworkProbe : public QXGameFramework::Core::MonoSingleton<FrameworkProbe> {};

int CountRoots(const std::string& name) {
    int n = 0;
    for (auto& r : Player::Current().Roots())
        if (!r->IsDestroyed() && r->name() == name) ++n;
    return n;
}

class QXSDKLoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        loom = QXSDKLoom::GetInstance();
        ASSERT_NE(loom, nullptr);
    }
    void Step(float dt = 0.25f) {
        player.Tick(dt);
        ++step;
    }
    std::function<void()> Mark(std::string name) {
        return [this, name] { events.push_back(std::to_string(step) + ":" + name); };
    }

    Player player;
    QXSDKLoom* loom = nullptr;
    int step = 0;
    std::vector<std::string> events;
};

using QXSDKSingletonTest = QXSDKLoomTest;

}  // namespace

TEST_F(QXSDKLoomTest, DelayedItemsRunFirstAndNextFrameItemsNewestFirst) {
    loom->QueueOnMainThread(Mark("A"), 0.5f);
    loom->QueueOnMainThreadNextFrame(Mark("B"));
    loom->QueueOnMainThread(Mark("C"), 0);
    for (int i = 0; i < 3; ++i) Step();
    // A falls due in step 1 (0.25 + 0.25), where delayed items come first.
    EXPECT_EQ(events, (std::vector<std::string>{"0:C", "1:A", "1:B"}));

    events.clear();
    loom->QueueOnMainThreadNextFrame(Mark("1"));
    loom->QueueOnMainThreadNextFrame(Mark("2"));
    loom->QueueOnMainThread(Mark("delayed"), 0);
    loom->QueueOnMainThreadNextFrame(Mark("3"));
    Step();
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"3:delayed", "4:3", "4:2", "4:1"}));
}

TEST_F(QXSDKLoomTest, TimeScaleZeroHoldsPositiveDelaysOnly) {
    platform::Time::SetTimeScale(0);
    loom->QueueOnMainThread(Mark("delayed"), 0.1f);
    loom->QueueOnMainThread(Mark("zero"), 0);
    loom->QueueOnMainThreadNextFrame(Mark("next"));
    for (int i = 0; i < 4; ++i) Step();
    platform::Time::SetTimeScale(1);
    EXPECT_EQ(events, (std::vector<std::string>{"0:zero", "1:next"}));
    Step();
    EXPECT_EQ(events.back(), "4:delayed");
}

TEST_F(QXSDKLoomTest, CancelsDropQueuedItemsOfTheirOwnQueueOnly) {
    int delayed = loom->QueueOnMainThread(Mark("delayed"), 0);
    int next = loom->QueueOnMainThreadNextFrame(Mark("next"));
    loom->CancelQueueOnMainThreadNextFrameByID(delayed);  // the wrong queue: no effect
    loom->CancelQueueOnMainThreadByID(next);              // the wrong queue: no effect
    loom->CancelQueueOnMainThreadByID(delayed);
    Step();
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"1:next"}));
    loom->CancelQueueOnMainThreadNextFrameByID(next);  // after it ran: nothing
    Step();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(QXSDKLoomTest, AThrowingActionCostsOnlyItself) {
    qxtest::LogCapture log;
    loom->QueueOnMainThread(Mark("before"), 0);
    loom->QueueOnMainThread([] { throw std::runtime_error("game delegate failed"); }, 0);
    loom->QueueOnMainThread(Mark("after"), 0);
    loom->QueueOnMainThreadNextFrame(Mark("next"));
    long long frame = loom->curFrameIndex();
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"0:before", "0:after"}));
    EXPECT_EQ(loom->curFrameIndex(), frame + 1);
    EXPECT_TRUE(log.Contains("QXSDKLoom: queued action 2 failed: game delegate failed"));
    Step();
    EXPECT_EQ(events.back(), "1:next");
}

TEST_F(QXSDKLoomTest, IdsFromManyThreadsAreDistinctAndEachNamesItsOwnItem) {
    constexpr int kThreads = 6, kEach = 200;
    std::mutex mutex;
    std::vector<std::pair<int, int>> given;  // (id, token)
    std::vector<int> ran;                    // tokens in run order, with their ids
    std::vector<std::pair<int, int>> ranIds;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                int token = t * kEach + i;
                auto action = [&, token] {
                    std::lock_guard lock(mutex);
                    ran.push_back(token);
                };
                int id = (i % 2) ? loom->QueueOnMainThreadNextFrame(action)
                                 : loom->QueueOnMainThread(action, 0);
                std::lock_guard lock(mutex);
                given.emplace_back(id, token);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<int> ids;
    for (auto& [id, token] : given) ids.insert(id);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kThreads * kEach);

    // Cancelling by the returned id removes exactly the caller's own item.
    std::set<int> cancelled;
    for (std::size_t k = 0; k < given.size(); k += 7) {
        auto [id, token] = given[k];
        (token % kEach) % 2 ? loom->CancelQueueOnMainThreadNextFrameByID(id)
                            : loom->CancelQueueOnMainThreadByID(id);
        cancelled.insert(token);
    }
    Step();
    Step();
    std::set<int> ranSet(ran.begin(), ran.end());
    EXPECT_EQ(ran.size(), given.size() - cancelled.size());
    for (int token : cancelled) EXPECT_EQ(ranSet.count(token), 0u) << token;
}

TEST_F(QXSDKLoomTest, RunAsyncRunsOffTheMainThread) {
    std::promise<std::thread::id> where;
    loom->RunAsync([&] { where.set_value(std::this_thread::get_id()); });
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

TEST_F(QXSDKLoomTest, DestroyingTheQueueDropsItsItemsAndIdsStartAgain) {
    // Not due in the frame at whose end the object goes away.
    loom->QueueOnMainThread(Mark("lost"), 0.3f);
    loom->QueueOnMainThreadNextFrame(Mark("lost too"));
    QXSDKLoom::DestroyInstance();
    EXPECT_FALSE(QXSDKLoom::HasInstance());
    Step();
    auto* fresh = QXSDKLoom::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->QueueOnMainThread(Mark("new")), 1);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(events, (std::vector<std::string>{"1:new"}));
}

TEST_F(QXSDKSingletonTest, TheSdkFamilyHasItsOwnRootAndInstances) {
    Probe::inits = 0;
    auto* probe = Probe::GetInstance();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(Probe::GetInstance(), probe);
    EXPECT_EQ(Probe::inits, 1);
    EXPECT_EQ(probe->gameObject()->name(), "Probe");
    EXPECT_EQ(probe->gameObject()->parent()->name(), "QXSDKMonoSingleton");
    EXPECT_TRUE(probe->gameObject()->parent()->SurvivesSceneChange());
    EXPECT_EQ(loom->gameObject()->parent()->name(), "QXSDKMonoSingleton");
    // Creating SDK singletons never makes or uses the framework's root.
    EXPECT_EQ(CountRoots("MonoSingleton"), 0);
    EXPECT_EQ(CountRoots("QXSDKMonoSingleton"), 1);

    // The framework's family beside it: two roots, and Loom is not QXSDKLoom.
    auto* framework = FrameworkProbe::GetInstance();
    auto* frameworkLoom = QXGameFramework::Core::Loom::GetInstance();
    EXPECT_EQ(framework->gameObject()->parent()->name(), "MonoSingleton");
    EXPECT_EQ(CountRoots("MonoSingleton"), 1);
    EXPECT_EQ(CountRoots("QXSDKMonoSingleton"), 1);
    EXPECT_EQ(frameworkLoom->QueueOnMainThread([] {}), 1);
    EXPECT_EQ(loom->QueueOnMainThread([] {}), 1);
}

TEST_F(QXSDKSingletonTest, ASecondCopyGoesAwayAfterItsInit) {
    Probe::inits = 0;
    auto* first = Probe::GetInstance();
    auto other = platform::SceneObject::Create("Copy");
    other->AddComponent<Probe>();
    EXPECT_EQ(Probe::inits, 2);
    EXPECT_EQ(Probe::GetInstance(), first);
    Step();
    EXPECT_FALSE(platform::FindObject("Copy"));
    Probe::ClearDestroy();
    EXPECT_FALSE(Probe::HasInstance());
}
