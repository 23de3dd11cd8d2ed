/*
 * Checks that CatchableEnumerator runs a coroutine like the bare routine would, but turns an
 * exception inside it into a log line, a callback and an early end. The routines record their
 * progress in gSteps, and the fixture's host starts them while Frames ticks the player in steps of
 * 0.1 s. Comparing gSteps with the callback counts shows how far a routine got and that its
 * failure was reported once.
 */
#include "core/catchable_enumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/player.h"
#include "support/log_capture.h"

using namespace QXGameFramework::Core;
using platform::Player;
using platform::Routine;

namespace {

class Host : public platform::Behaviour {};

// Shared by the free coroutine functions below, so it has to be cleared before a test uses it:
// SetUp does so for the fixture, the direct test does it by hand.
std::vector<std::string> gSteps;

Routine FailsAtStep3() {
    gSteps.push_back("1");
    co_yield nullptr;
    gSteps.push_back("2");
    co_yield nullptr;
    throw std::runtime_error("step 3 failed");
}

Routine Inner() {
    gSteps.push_back("inner 1");
    co_yield nullptr;
    throw std::runtime_error("inner failed");
}

Routine Outer() {
    gSteps.push_back("outer 1");
    // Outer stays suspended here until Inner is done, so an exception from Inner arrives while
    // Outer is waiting.
    co_yield Inner();
    gSteps.push_back("outer after inner");  // never reached
    co_yield nullptr;
}

Routine Finishes() {
    gSteps.push_back("a");
    co_yield platform::WaitForSeconds{0.2f};
    gSteps.push_back("b");
}

class CatchableEnumeratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        gSteps.clear();
        host = platform::SceneObject::Create("Host")->AddComponent<Host>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) player.Tick(0.1f);
    }
    Player player;
    platform::Ref<Host> host;
    qxtest::LogCapture log;
};

}  // namespace

TEST_F(CatchableEnumeratorTest, ARoutineFailingAtItsThirdStepEndsAfterTwo) {
    int callbacks = 0;
    host->StartCoroutine(std::make_shared<CatchableEnumerator>(Routine::Share(FailsAtStep3()),
                                                               [&] { ++callbacks; }));
    // More frames than the three steps need, so a second callback or a further step would be
    // noticed.
    Frames(5);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(log.Count("step 3 failed"), 1u);
    EXPECT_FALSE(log.Contains("routine failed"));  // the engine never saw the error
    EXPECT_EQ(player.RunningRoutineCount(), 0u);
}

TEST_F(CatchableEnumeratorTest, ANestedFailureEndsTheOuterAndOnlyItsCallbackRuns) {
    int outer = 0;
    auto wrapper = std::make_shared<CatchableEnumerator>(Routine::Share(Outer()), [&] { ++outer; });
    int bound = 0;
    // Binding adds to the callback given to the constructor and does not replace it: both counters
    // reach 1.
    wrapper->BindExceptionCallback([&] { ++bound; });
    host->StartCoroutine(wrapper);
    Frames(5);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"outer 1", "inner 1"}));
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(log.Count("inner failed"), 1u);
    EXPECT_EQ(player.RunningRoutineCount(), 0u);
}

TEST_F(CatchableEnumeratorTest, ANestedWrapperKeepsItsOwnCallbackAndFailsTheOuter) {
    int innerCalls = 0, outerCalls = 0;
    auto inner =
        std::make_shared<CatchableEnumerator>(Routine::Share(Inner()), [&] { ++innerCalls; });
    // The wrapper comes in as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures would stay in the lambda object.
    auto outerRoutine = [](platform::EnumeratorPtr nested) -> Routine {
        co_yield nested;
        gSteps.push_back("outer after inner");
    };
    host->StartCoroutine(std::make_shared<CatchableEnumerator>(Routine::Share(outerRoutine(inner)),
                                                               [&] { ++outerCalls; }));
    Frames(4);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"inner 1"}));
    EXPECT_EQ(innerCalls, 1);
    EXPECT_EQ(outerCalls, 1);
}

TEST_F(CatchableEnumeratorTest, AWorkingRoutineRunsThroughWithItsWaits) {
    int callbacks = 0;
    auto wrapper =
        std::make_shared<CatchableEnumerator>(Routine::Share(Finishes()), [&] { ++callbacks; });
    host->StartCoroutine(wrapper);
    Frames(1);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"a"}));
    // The wait yielded by the inner routine has to show through Current, or the engine could not
    // honour it. The four frames that follow give 0.4 s for a wait of 0.2 s.
    EXPECT_TRUE(std::holds_alternative<platform::WaitForSeconds>(wrapper->Current()));
    Frames(4);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(callbacks, 0);
}

TEST(CatchableEnumeratorDirectTest, AdvancingByHandNeverLetsTheErrorOut) {
    platform::Log::SetConsole(false);
    gSteps.clear();
    CatchableEnumerator e(Routine::Share(FailsAtStep3()));  // no callback
    EXPECT_TRUE(e.MoveNext());
    EXPECT_TRUE(e.MoveNext());
    // The third advance hits the exception. It comes back as false, like a normal end, even with
    // no callback given.
    EXPECT_NO_THROW(EXPECT_FALSE(e.MoveNext()));
}
