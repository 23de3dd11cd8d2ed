// The UI framework stand-in: progress results, awaitable tasks and their
// wait-until awaiter, the routine executor and window managers.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/mvvm/executors.h"
#include "platform/mvvm/global_window_manager.h"
#include "platform/mvvm/not_found_exception.h"
#include "platform/mvvm/progress_result.h"
#include "platform/mvvm/task.h"
#include "platform/mvvm/window_container.h"

using namespace platform;
using namespace platform::mvvm;

namespace {

using FloatResult = ProgressResult<float, int>;

class MvvmFrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetConsole(false); }
    Player player;
};

std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

TEST(ProgressResultTest, CompletesOnceAndIgnoresLateReports) {
    auto r = FloatResult::Create();
    std::vector<float> progress;
    int completions = 0;
    r->OnProgress([&](float p) { progress.push_back(p); });
    r->OnCallback([&](FloatResult&) { ++completions; });
    r->UpdateProgress(0.1f);
    r->SetResult(7);
    r->UpdateProgress(0.9f);
    r->SetResult(8);
    r->SetException(NotFoundException("late"));
    EXPECT_EQ(progress, std::vector<float>{0.1f});
    EXPECT_EQ(r->Result(), 7);
    EXPECT_FALSE(r->Exception());
    EXPECT_EQ(completions, 1);
    // A callback registered after completion runs at once.
    r->OnCallback([&](FloatResult& done) { completions += done.Result(); });
    EXPECT_EQ(completions, 8);
}

TEST(ProgressResultTest, ExceptionKeepsItsTypeAndMessage) {
    auto r = FloatResult::Create();
    r->SetException(NotFoundException("Main.prefab"));
    ASSERT_TRUE(r->IsDone());
    EXPECT_THROW(std::rethrow_exception(r->Exception()), NotFoundException);
    EXPECT_EQ(MessageOf(r->Exception()), "Main.prefab");
}

Task<int> AwaitResult(std::shared_ptr<FloatResult> r, std::vector<std::string>& trace) {
    trace.push_back("before");
    int v = co_await r;
    trace.push_back("after");
    co_return v * 2;
}

TEST(TaskTest, AwaitsAResultAndRunsSynchronouslyUpToTheWait) {
    std::vector<std::string> trace;
    auto r = FloatResult::Create();
    auto t = AwaitResult(r, trace);
    EXPECT_EQ(trace, std::vector<std::string>{"before"});
    EXPECT_FALSE(t.IsCompleted());
    EXPECT_THROW(t.Result(), std::logic_error);
    r->SetResult(21);
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 42);

    // A failed result faults the task with the same error.
    auto failed = FloatResult::Create();
    auto t2 = AwaitResult(failed, trace);
    failed->SetException(NotFoundException("x"));
    EXPECT_TRUE(t2.IsFaulted());
    EXPECT_THROW(t2.Result(), NotFoundException);
}

Task<> Outer(Task<int> inner, int& seen) {
    seen = co_await inner;
}

TEST(TaskTest, ATaskAwaitsAnotherAndContinuationsRunOnce) {
    std::vector<std::string> trace;
    auto r = FloatResult::Create();
    int seen = 0, continued = 0;
    auto inner = AwaitResult(r, trace);
    auto outer = Outer(inner, seen);
    outer.ContinueWith([&] { ++continued; });
    EXPECT_EQ(continued, 0);
    r->SetResult(5);
    EXPECT_EQ(seen, 10);
    EXPECT_TRUE(outer.IsCompleted());
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(Task<int>::FromResult(3).IsCompleted());
    EXPECT_TRUE(
        Task<>::FromException(std::make_exception_ptr(std::runtime_error("e"))).IsFaulted());
}

struct Counted {
    int* destroyed;
    ~Counted() { ++*destroyed; }
};

Task<long long> WaitFor(const bool& flag, int* destroyed) {
    Counted guard{destroyed};
    co_await WaitUntilAwaiter(WaitUntil{[&flag] { return flag; }});
    co_return Time::frameCount();
}

TEST_F(MvvmFrameworkTest, WaitUntilResumesInTheFirstLaterFrameWhereTheConditionHolds) {
    // Already true: the task still waits for a frame after the one it asked in.
    bool flag = true;
    int destroyed = 0;
    auto t = WaitFor(flag, &destroyed);
    player.Tick(0.1f);  // frame 0, the frame of the wait
    EXPECT_FALSE(t.IsCompleted());
    player.Tick(0.1f);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 1);
    EXPECT_EQ(destroyed, 1);

    flag = false;
    auto t2 = WaitFor(flag, &destroyed);  // frame 2
    for (int i = 0; i < 3; ++i) player.Tick(0.1f);
    EXPECT_FALSE(t2.IsCompleted());
    flag = true;
    player.Tick(0.1f);
    ASSERT_TRUE(t2.IsCompleted());
    EXPECT_EQ(t2.Result(), 5);
}

TEST(TaskTest, AWaitingTaskIsFreedWithItsPlayerAndFaultsWithoutOne) {
    Log::SetConsole(false);
    int destroyed = 0;
    bool never = false;
    Task<long long> t;
    {
        Player p;
        t = WaitFor(never, &destroyed);
        p.Tick(0.1f);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);  // the frame went with the player's routines
    EXPECT_FALSE(t.IsCompleted());

    // No player at all: the wait cannot start and the task faults.
    auto t2 = WaitFor(never, &destroyed);
    EXPECT_TRUE(t2.IsFaulted());
    EXPECT_EQ(destroyed, 2);
}

Routine CountFrames(int& n) {
    for (;;) {
        ++n;
        co_yield nullptr;
    }
}

TEST_F(MvvmFrameworkTest, ExecutorRunsRoutinesAcrossScenesAndIsRemadeAfterDestruction) {
    int n = 0;
    Executors::RunOnCoroutine(CountFrames(n));
    EXPECT_EQ(n, 1);  // advanced at once to its first yield
    player.LoadEmptyScene();
    player.Tick(0.1f);
    player.Tick(0.1f);
    EXPECT_EQ(n, 2);

    DestroyNow(FindObject("[Executors]"));
    int m = 0;
    Executors::RunOnCoroutine(CountFrames(m));
    player.Tick(0.1f);
    player.Tick(0.1f);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(n, 2);
}

TEST_F(MvvmFrameworkTest, WindowManagersStackShownWindowsAndSetTheirManager) {
    auto global = SceneObject::Create("UI")->AddComponent<GlobalWindowManager>();
    auto container = WindowContainer::Create("Windows", global->gameObject());
    EXPECT_EQ(container->gameObject()->parent(), global->gameObject());
    auto a = SceneObject::Create("A", container->gameObject());
    a->SetActive(false);
    auto wa = a->AddComponent<Window>();
    auto wb = SceneObject::Create("B")->AddComponent<Window>();
    container->Show(wa);
    container->Show(wb);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(wa->WindowManager(), Ref<WindowManagerBase>(container));
    EXPECT_EQ(container->Current(), wb);
    container->Hide(wb);
    EXPECT_FALSE(wb->Visible());
    EXPECT_EQ(container->Current(), wa);
    DestroyNow(a);
    EXPECT_TRUE(container->Windows().empty());
}

}  // namespace
