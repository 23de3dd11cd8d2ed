#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/tween/tween.h"
#include "platform/ui/placement.h"

using namespace platform;
using platform::tween::Ease;
using platform::tween::Tween;

namespace {

class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        target = SceneObject::Create("Target");
        ui::Placement::Of(target)->SetLocalScale({0, 0, 0});
    }
    float ScaleX() { return ui::Placement::Of(target)->localScale().x; }

    Player player;
    Ref<SceneObject> target;
};

TEST(TweenEaseTest, QuadraticEaseOutCurve) {
    struct Case {
        float t, expected;
    };
    const Case cases[] = {{0, 0}, {0.5f, 0.75f}, {0.1f, 0.19f}, {1, 1}, {-1, 0}, {2, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(tween::Evaluate(Ease::OutQuad, c.t), c.expected, 1e-6) << "t " << c.t;
    EXPECT_FLOAT_EQ(tween::Evaluate(Ease::Linear, 0.3f), 0.3f);
}

TEST_F(TweenTest, ScaleReachesTargetAfterDurationFromTheNextFrameAndCompletesOnce) {
    int completions = 0;
    auto handle = Tween::ScaleTo(target, ui::Vector3::One(), 1.0f, Ease::OutQuad).OnComplete([&] {
        ++completions;
    });
    EXPECT_TRUE(handle.IsPlaying());

    player.Tick(0.1f);  // the frame it was made in counts as nothing yet...
    EXPECT_FLOAT_EQ(ScaleX(), 0);
    player.Tick(0.1f);  // ...then time counts: 0.1 s eased
    EXPECT_NEAR(ScaleX(), 0.19f, 1e-5);
    for (int i = 0; i < 4; ++i) player.Tick(0.1f);
    EXPECT_NEAR(ScaleX(), 0.75f, 1e-5);  // half way in time, three quarters in scale
    for (int i = 0; i < 4; ++i) player.Tick(0.1f);
    EXPECT_LT(ScaleX(), 1.0f);
    EXPECT_EQ(completions, 0);
    player.Tick(0.1f);  // 1.0 s
    EXPECT_EQ(ui::Placement::Of(target)->localScale(), ui::Vector3::One());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(handle.IsPlaying());
    for (int i = 0; i < 5; ++i) player.Tick(0.1f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, RunsWhileTargetIsInactiveAndEndsQuietlyWhenTargetIsDestroyed) {
    target->SetActive(false);
    Tween::ScaleTo(target, {2, 2, 2}, 0.2f);
    for (int i = 0; i < 3; ++i) player.Tick(0.1f);
    EXPECT_FLOAT_EQ(ScaleX(), 2);

    auto other = SceneObject::Create("Other");
    bool completed = false;
    Tween::ScaleTo(other, ui::Vector3::One(), 1.0f).OnComplete([&] { completed = true; });
    player.Tick(0.1f);
    DestroyNow(other);
    for (int i = 0; i < 15; ++i) player.Tick(0.1f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, KillStopsWithoutCompletionAndEmptyTargetIsNotPlaying) {
    bool completed = false;
    auto handle =
        Tween::ScaleTo(target, ui::Vector3::One(), 0.5f).OnComplete([&] { completed = true; });
    player.Tick(0.1f);
    player.Tick(0.1f);
    handle.Kill();
    float where = ScaleX();
    for (int i = 0; i < 10; ++i) player.Tick(0.1f);
    EXPECT_FALSE(completed);
    EXPECT_FLOAT_EQ(ScaleX(), where);

    EXPECT_FALSE(Tween::ScaleTo({}, ui::Vector3::One(), 1.0f).IsPlaying());
}

TEST_F(TweenTest, ZeroDurationJumpsToTargetOnFirstCountedFrame) {
    bool completed = false;
    Tween::ScaleTo(target, {3, 3, 3}, 0).OnComplete([&] { completed = true; });
    player.Tick(0.1f);
    EXPECT_FALSE(completed);
    player.Tick(0.1f);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(ScaleX(), 3);
}

}  // namespace

TEST(PlacementWorldTest, WorldPointsRoundTripThroughScaledRotatedParents) {
    platform::Log::SetConsole(false);
    platform::Player player;
    auto a = platform::SceneObject::Create("a");
    auto b = platform::SceneObject::Create("b", a);
    auto gap = platform::SceneObject::Create("gap", b);  // no placement: identity
    auto c = platform::SceneObject::Create("c", gap);
    auto pa = platform::ui::Placement::Of(a);
    pa->SetLocalPosition({10, 20, 0});
    pa->SetLocalScale({2, 2, 1});
    auto pb = platform::ui::Placement::Of(b);
    pb->SetLocalPosition({1, 0, 0});
    pb->SetLocalRotationZ(90);
    auto pc = platform::ui::Placement::Of(c);
    pc->SetLocalPosition({0.1f, 0.2f, 0.3f});

    // c's origin: b maps (0.1, 0.2) to (1 - 0.2, 0.1), a scales and offsets.
    const platform::ui::Vector3 world = pc->position();
    EXPECT_NEAR(world.x, 10 + 2 * 0.8f, 1e-5f);
    EXPECT_NEAR(world.y, 20 + 2 * 0.1f, 1e-5f);
    EXPECT_NEAR(world.z, 0.3f, 1e-6f);

    const platform::ui::Vector3 back = pc->InverseTransformPoint(pc->TransformPoint({3, -4, 5}));
    EXPECT_NEAR(back.x, 3, 1e-4f);
    EXPECT_NEAR(back.y, -4, 1e-4f);
    EXPECT_NEAR(back.z, 5, 1e-4f);

    pc->SetPosition({0, 0, 0});
    EXPECT_NEAR(pc->position().x, 0, 1e-4f);
    EXPECT_NEAR(pc->position().y, 0, 1e-4f);
}
