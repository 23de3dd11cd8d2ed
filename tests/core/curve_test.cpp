#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "core/curve_manager.h"
#include "core/curve_mono.h"
#include "core/frame_rate.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "support/log_capture.h"

using platform::AnimationCurve;
using platform::Keyframe;
using platform::Player;
using platform::SceneObject;
using SorrelFramework::Manager::CurveManager;

namespace {

class CurveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        CurveManager::DestroyInstance();
    }
    void TearDown() override { CurveManager::DestroyInstance(); }

    platform::Ref<CurveMono> AddCurve(const platform::Ref<SceneObject>& root, const char* name,
                                      AnimationCurve curve) {
        auto child = SceneObject::Create(name, root);
        auto c = child->AddComponent<CurveMono>();
        c->curve = std::move(curve);
        return c;
    }
    Player player;
};

}  // namespace

TEST_F(CurveTest, CurveEvaluatesBetweenAndOutsideItsKeys) {
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 1);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(3), 1);

    // Flat tangents: an ease in and out, symmetric about the middle.
    const AnimationCurve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_NEAR(ease.Evaluate(0.1f), 0.028f, 1e-6f);
    EXPECT_NEAR(ease.Evaluate(0.1f) + ease.Evaluate(0.9f), 1.0f, 1e-6f);

    // Keys added out of order are kept in time order.
    AnimationCurve steps;
    steps.AddKey({2, 5, 0, 0});
    steps.AddKey({0, 1, 0, 0});
    steps.AddKey({1, 3, 0, 0});
    EXPECT_FLOAT_EQ(steps.Evaluate(1), 3);
    EXPECT_FLOAT_EQ(steps.keys().back().time, 2);

    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.7f), 0);
}

TEST_F(CurveTest, TotalTimeIsTakenWhenTheComponentStarts) {
    auto root = SceneObject::Create("CurveRoot");
    auto c = AddCurve(root, "move", AnimationCurve::Linear(0, 0, 2, 10));
    EXPECT_EQ(c->GetTotalTime(), 0);
    EXPECT_EQ(c->GetCurveValueByNormalizeTime(0.5f), c->GetCurveValue(0));
    player.Tick(0.1f);
    EXPECT_FLOAT_EQ(c->GetTotalTime(), 2);
    EXPECT_FLOAT_EQ(c->GetCurveValueByNormalizeTime(0.5f), c->GetCurveValue(1));
    // A later change keeps the earlier total time.
    c->curve.AddKey({5, 10, 0, 0});
    player.Tick(0.1f);
    EXPECT_FLOAT_EQ(c->GetTotalTime(), 2);

    auto empty = AddCurve(root, "empty", AnimationCurve());
    player.Tick(0.1f);
    EXPECT_EQ(empty->GetTotalTime(), 0);
    EXPECT_EQ(empty->GetCurveValueByNormalizeTime(0.3f), 0);
}

TEST_F(CurveTest, ManagerBuildsOnFirstUseAndRebuildsOnInit) {
    auto root = SceneObject::Create("CurveRoot");
    auto a = AddCurve(root, "a", AnimationCurve::Linear(0, 0, 1, 1));
    SceneObject::Create("plain", root);  // no curve: an entry without one

    auto mgr = CurveManager::GetInstance();
    EXPECT_EQ(mgr->GetCurve("a").get(), a.get());
    EXPECT_FALSE(mgr->GetCurve("A"));  // exact names
    EXPECT_FALSE(mgr->GetCurve("plain"));
    EXPECT_FALSE(mgr->GetCurve("missing"));

    auto b = AddCurve(root, "b", AnimationCurve::Linear(0, 0, 1, 2));
    EXPECT_FALSE(mgr->GetCurve("b"));  // not rebuilt by GetCurve
    EXPECT_TRUE(mgr->Init({}));
    EXPECT_EQ(mgr->GetCurve("b").get(), b.get());
}

TEST_F(CurveTest, DuplicateNamesKeepTheFirstAndLog) {
    auto root = SceneObject::Create("CurveRoot");
    auto first = AddCurve(root, "same", AnimationCurve::Linear(0, 0, 1, 1));
    AddCurve(root, "same", AnimationCurve::Linear(0, 0, 1, 9));
    qxtest::LogCapture log;
    EXPECT_EQ(CurveManager::GetInstance()->GetCurve("same").get(), first.get());
    EXPECT_EQ(log.Count("\"same\""), 1u);
}

TEST_F(CurveTest, ManagerWithoutRootFindsNothing) {
    EXPECT_FALSE(CurveManager::GetInstance()->GetCurve("a"));
}

TEST_F(CurveTest, FrameRateSetsTargetAndFontSizeWhenCreated) {
    platform::Application::SetTargetFrameRate(-1);
    auto fr = SceneObject::Create("fps")->AddComponent<QXGameFrameworkHelper::Tool::FrameRate>();
    EXPECT_EQ(platform::Application::targetFrameRate(), 60);
    EXPECT_EQ(fr->style.fontSize, 50);
    EXPECT_FLOAT_EQ(fr->m_UpdateShowDeltaTime, 0.02f);
}
