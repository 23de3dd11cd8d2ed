/*
 * Checks that Loom and LoomV2 run queued actions during the main thread's steps, after a delay or
 * in the next frame, and that cancelling, throwing and queuing from other threads behave. The
 * typed tests run once for each of the two queues, and the plain tests at the end pin down where
 * they differ. Every step ticks a Player and then raises the step number in the trace, so an event
 * such as "1:B" means that B ran in the second step. Items never run on their own: a test has to
 * keep stepping until they are due.
 */
#include "core/loom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/loom_v2.h"
#include "core/main_thread_queue_runner.h"
#include "platform/engine/player.h"
#include "support/log_capture.h"

using namespace QXGameFramework::Core;
using platform::Player;

namespace {

// Frame-exact record of which action ran in which step.
class Trace {
  public:
    // The step number is read when the action runs, not when it is made. The action keeps a
    // pointer to this trace, which must therefore outlive it, and it takes no lock, so marks may
    // run on the main thread only.
    std::function<void()> Mark(std::string name) {
        return [this, name] { events_.push_back(std::to_string(step_) + ":" + name); };
    }
    void NextStep() { ++step_; }
    const std::vector<std::string>& events() const { return events_; }
    void Clear() { events_.clear(); }

  private:
    int step_ = 0;
    std::vector<std::string> events_;
};

// Shared fixture for both queue types. It holds the queue as a plain pointer from GetInstance, so
// after DestroyInstance that pointer must not be used again.
template <class Q>
class QueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        queue = Q::GetInstance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // queue without a null check.
        ASSERT_NE(queue, nullptr);
    }
    // One frame of the fixed step.
    void Step(float dt = 0.25f) {
        // The tick comes first and the number rises after it, so actions of the first step are
        // recorded as step 0.
        player.Tick(dt);
        trace.NextStep();
    }

    Player player;
    Q* queue = nullptr;
    Trace trace;
};

using Queues = ::testing::Types<Loom, LoomV2>;
// GoogleTest calls GetName to label each type, which makes the suites read LoomQueueTest/Loom and
// LoomQueueTest/LoomV2 instead of numbers.
class QueueNames {
  public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, Loom> ? "Loom" : "LoomV2";
    }
};
// The alias gives the typed suite a name of its own, while the plain suites further down use the
// same fixture directly.
template <class Q>
using LoomQueueTest = QueueTest<Q>;
TYPED_TEST_SUITE(LoomQueueTest, Queues, QueueNames);

}  // namespace

TYPED_TEST(LoomQueueTest, DelaysCountScaledTimeAndNextFrameWaitsOneStep) {
    // The base class depends on the type parameter, so fixture members must be reached through
    // this in the typed tests.
    auto* q = this->queue;
    q->QueueOnMainThread(this->trace.Mark("A"), 0.75f);
    q->QueueOnMainThreadNextFrame(this->trace.Mark("B"));
    q->QueueOnMainThread(this->trace.Mark("C"), 0);
    // A negative delay counts as no delay: D runs in the first step, right after C.
    q->QueueOnMainThread(this->trace.Mark("D"), -1);
    for (int i = 0; i < 4; ++i) this->Step();
    // A falls due once the summed frame times reach 0.75 s: in the third step.
    EXPECT_EQ(this->trace.events(), (std::vector<std::string>{"0:C", "0:D", "1:B", "2:A"}));
}

TYPED_TEST(LoomQueueTest, TimeScaleZeroHoldsPositiveDelaysOnly) {
    auto* q = this->queue;
    // With the scale at 0 no scaled time passes, so only the item with a positive delay is held.
    // Zero delays and next-frame items do not depend on time.
    platform::Time::SetTimeScale(0);
    q->QueueOnMainThread(this->trace.Mark("delayed"), 0.25f);
    q->QueueOnMainThread(this->trace.Mark("zero"), 0);
    q->QueueOnMainThreadNextFrame(this->trace.Mark("next"));
    for (int i = 0; i < 5; ++i) this->Step();
    EXPECT_EQ(this->trace.events(), (std::vector<std::string>{"0:zero", "1:next"}));
    // The five held steps added nothing to the delay. The first step at normal scale brings 0.25
    // s, the whole delay, so the item runs in step 5.
    platform::Time::SetTimeScale(1);
    this->Step();
    EXPECT_EQ(this->trace.events().back(), "5:delayed");
}

TYPED_TEST(LoomQueueTest, IdsRiseAcrossBothQueuesFromOne) {
    auto* q = this->queue;
    // Both ways of queuing draw from one counter, so an id is unique across the two queues. The
    // first id is 1, which needs a queue that has had no items before.
    int a = q->QueueOnMainThread([] {}, 1);
    int b = q->QueueOnMainThreadNextFrame([] {});
    int c = q->QueueOnMainThread([] {});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
}

TYPED_TEST(LoomQueueTest, ItemsQueuedDuringAStepWaitForTheNext) {
    auto* q = this->queue;
    // The outer action queues more work while the step is still running. Even an item with zero
    // delay must wait for the next step, or an action that queues itself again could keep one step
    // going forever.
    q->QueueOnMainThread([this, q] {
        this->trace.Mark("outer")();
        q->QueueOnMainThread(this->trace.Mark("delayed-from-action"), 0);
        q->QueueOnMainThreadNextFrame(this->trace.Mark("next-from-action"));
    });
    this->Step();
    this->Step();
    this->Step();
    auto events = this->trace.events();
    // The third step must add nothing, so a size of 3 also shows that no item ran twice.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "0:outer");
    // Only the order within step 1 is left open here, since the two late items sit in different
    // queues. The first event keeps its place and the rest are sorted.
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(events[1], "1:delayed-from-action");
    EXPECT_EQ(events[2], "1:next-from-action");
}

TYPED_TEST(LoomQueueTest, AThrowingActionCostsOnlyItself) {
    auto* q = this->queue;
    qxtest::LogCapture log;
    q->QueueOnMainThread(this->trace.Mark("first"));
    q->QueueOnMainThread([this, q] {
        // Queued by the step that then fails: the counter must still advance
        // for it to run in the next step.
        q->QueueOnMainThreadNextFrame(this->trace.Mark("queued-by-failing"));
        throw std::runtime_error("boom");
    });
    q->QueueOnMainThread(this->trace.Mark("third"));
    q->QueueOnMainThreadNextFrame(this->trace.Mark("next"));
    this->Step();
    this->Step();
    auto events = this->trace.events();
    // Sorting leaves the order within a step out of this test. What matters is that "third" still
    // runs in the step that failed and that both next-frame items follow in step 1.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events,
              (std::vector<std::string>{"0:first", "0:third", "1:next", "1:queued-by-failing"}));
    EXPECT_TRUE(log.Contains("boom"));
}

TYPED_TEST(LoomQueueTest, DestroyingTheQueueDropsItemsAndANewOneCountsFromOne) {
    auto* q = this->queue;
    q->QueueOnMainThread(this->trace.Mark("dropped"), 0.5f);
    // From here on the fixture's queue pointer is stale, so the test fetches a new instance before
    // it queues again.
    TypeParam::DestroyInstance();
    this->Step();
    auto* fresh = TypeParam::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->QueueOnMainThreadNextFrame([] {}), 1);
    // Four steps add up to 1 s, well past the dropped item's 0.5 s, so it would show up in the
    // trace if it had survived.
    for (int i = 0; i < 4; ++i) this->Step();
    EXPECT_TRUE(this->trace.events().empty());
}

// Eight producers at once: every id is unique and names the caller's own item
// (cancelling by the returned id removes exactly that item).
TYPED_TEST(LoomQueueTest, IdsFromEightProducersAreUniqueAndOwned) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    // Guards ids, ran and cancelled, which the producers fill at the same time.
    std::mutex mutex;
    std::vector<int> ids;
    std::set<std::pair<int, int>> ran;
    std::set<std::pair<int, int>> cancelled;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads are
        // running.
        producers.emplace_back([&, t] {
            auto* loom = TypeParam::GetInstance();  // the existing one, off the main thread
            for (int k = 0; k < kPerThread; ++k) {
                auto mark = [&, t, k] {
                    std::lock_guard lock(mutex);
                    ran.insert({t, k});
                };
                // Even k goes to the next-frame queue and odd k to the delayed one, and every
                // third item is cancelled. Both queues therefore see cancels: k = 0 and 6 in the
                // first, k = 3 and 9 in the second.
                bool nextFrame = k % 2 == 0;
                int id = nextFrame ? loom->QueueOnMainThreadNextFrame(mark)
                                   : loom->QueueOnMainThread(mark, 0);
                bool cancel = k % 3 == 0;
                if (cancel) {
                    if (nextFrame)
                        loom->CancelQueueOnMainThreadNextFrameByID(id);
                    else
                        loom->CancelQueueOnMainThreadByID(id);
                }
                std::lock_guard lock(mutex);
                ids.push_back(id);
                if (cancel) cancelled.insert({t, k});
            }
        });
    }
    // All producers must finish before the first step. Otherwise an item could run before its own
    // cancel arrives, and the check at the end would fail by chance.
    for (auto& p : producers) p.join();
    // The first step runs the items with zero delay, and the second the next-frame ones.
    this->Step();
    this->Step();
    std::sort(ids.begin(), ids.end());
    // In the sorted list equal ids would stand side by side. No duplicates, a size of 1600, a
    // first id of 1 and a last of 1600 together prove that the ids are exactly 1 to 1600.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), kThreads * kPerThread);
    // Both counts are 0 or 1, so being unequal means that the item either ran or was cancelled,
    // but not both and not neither.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kPerThread; ++k)
            EXPECT_NE(ran.count({t, k}), cancelled.count({t, k})) << t << "/" << k;
}

// Producers queue while the main thread steps: each item runs exactly once.
TYPED_TEST(LoomQueueTest, ProducersWhileTheMainThreadSteps) {
    auto* q = this->queue;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 300;
    std::atomic<int> runs{0};
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&] {
            for (int k = 0; k < kPerThread; ++k) {
                // Odd k uses delays from 0 to 0.04 s and even k the next-frame queue, so both take
                // new items while the main thread is stepping.
                if (k % 2)
                    q->QueueOnMainThread([&] { runs.fetch_add(1); }, 0.01f * (k % 5));
                else
                    q->QueueOnMainThreadNextFrame([&] { runs.fetch_add(1); });
            }
            // Tells the main thread that this producer has queued its last item. The loop below
            // keeps stepping until all eight have done so.
            done.fetch_add(1);
        });
    }
    while (done.load() < kThreads) this->Step(0.01f);
    for (auto& p : producers) p.join();
    // Eight more steps give 0.08 s, twice the longest delay, so the items queued last come due as
    // well.
    for (int i = 0; i < 8; ++i) this->Step(0.01f);
    // A total below 2400 means a lost item, and one above it means an item that ran twice.
    EXPECT_EQ(runs.load(), kThreads * kPerThread);
}

TYPED_TEST(LoomQueueTest, RunAsyncRunsOffTheMainThreadAndSurvivesAThrow) {
    auto* q = this->queue;
    qxtest::LogCapture log;
    q->RunAsync([] { throw std::runtime_error("async boom"); });
    // Carries the worker's thread id back to the test. The queued action refers to it, so it must
    // live until that action has run.
    std::promise<std::thread::id> where;
    q->RunAsync([&] {
        auto id = std::this_thread::get_id();
        // Back to the main thread through the queue.
        TypeParam::GetInstance()->QueueOnMainThread([&where, id] { where.set_value(id); });
    });
    // The wait has to keep stepping: the action that fulfils the promise runs only in a step, so
    // simply blocking on the future would never end.
    auto future = where.get_future();
    while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) this->Step();
    EXPECT_NE(future.get(), std::this_thread::get_id());
    // The error is logged on the worker, in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // No step is needed for the log line, so this only polls, with a limit of 60 s so that a
    // missing message fails the test instead of hanging it.
    while (!log.Contains("async boom") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.Contains("RunAsync: unhandled error: async boom"));
    EXPECT_GE(MainThreadQueueRunner::ThreadCount(), 2u);
}

// ---- What differs between the two -------------------------------------------

using LoomTest = QueueTest<Loom>;
using LoomV2Test = QueueTest<LoomV2>;

// Loom runs the items of one frame last in, first out: queued as 1, 2, 3, they come out as 3, 2,
// 1, all in the same step.
TEST_F(LoomTest, NextFrameItemsRunNewestFirst) {
    for (const char* n : {"1", "2", "3"}) queue->QueueOnMainThreadNextFrame(trace.Mark(n));
    Step();
    Step();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"1:3", "1:2", "1:1"}));
}

TEST_F(LoomTest, CancelTakesEffectAtTheNextStepOfItsOwnQueue) {
    // The delay equals one step of 0.25 s, so this item is due in the first step unless its cancel
    // wrongly takes effect through the other queue.
    int delayed = queue->QueueOnMainThread(trace.Mark("delayed"), 0.25f);
    int next = queue->QueueOnMainThreadNextFrame(trace.Mark("next"));
    int zero = queue->QueueOnMainThread(trace.Mark("zero"), 0);
    // Each id given to the other queue's cancel does nothing.
    queue->CancelQueueOnMainThreadNextFrameByID(delayed);
    queue->CancelQueueOnMainThreadByID(next);
    queue->CancelQueueOnMainThreadByID(zero);  // before its step: never runs
    Step();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"0:delayed"}));
    queue->CancelQueueOnMainThreadByID(delayed);        // after it ran: no effect
    queue->CancelQueueOnMainThreadNextFrameByID(next);  // before its step
    Step();
    Step();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"0:delayed"}));

    // An id cancelled after its item ran stays harmless for later items.
    int later = queue->QueueOnMainThread(trace.Mark("later"), 0);
    // Ids keep rising and are not used again, so the late cancel of an item that already ran
    // cannot hit a new one.
    EXPECT_GT(later, delayed);
    Step();
    EXPECT_EQ(trace.events().back(), "3:later");
}

// Here LoomV2 differs from Loom: the same three items come out in the order they were queued.
TEST_F(LoomV2Test, NextFrameItemsRunInIdOrder) {
    for (const char* n : {"1", "2", "3"}) queue->QueueOnMainThreadNextFrame(trace.Mark(n));
    Step();
    Step();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"1:1", "1:2", "1:3"}));
}

// In LoomV2 a cancel returns whether it removed an item. It is true once for a waiting item in its
// own queue, and false for the other queue's id, a repeated cancel, an unknown id or an item that
// has run.
TEST_F(LoomV2Test, CancelRemovesAtOnceAndReportsIt) {
    int delayed = queue->QueueOnMainThread(trace.Mark("delayed"), 0.5f);
    int next = queue->QueueOnMainThreadNextFrame(trace.Mark("next"));
    int kept = queue->QueueOnMainThread(trace.Mark("kept"), 0);
    EXPECT_FALSE(queue->CancelQueueOnMainThreadNextFrameByID(delayed));  // other queue
    EXPECT_FALSE(queue->CancelQueueOnMainThreadByID(next));
    EXPECT_TRUE(queue->CancelQueueOnMainThreadByID(delayed));
    EXPECT_FALSE(queue->CancelQueueOnMainThreadByID(delayed));
    EXPECT_TRUE(queue->CancelQueueOnMainThreadNextFrameByID(next));
    EXPECT_FALSE(queue->CancelQueueOnMainThreadByID(999));
    // Three steps make 0.75 s, enough for the delayed item's 0.5 s and for the next-frame item, so
    // their absence from the trace is due to the cancels.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"0:kept"}));
    EXPECT_FALSE(queue->CancelQueueOnMainThreadByID(kept));  // after it ran
}
