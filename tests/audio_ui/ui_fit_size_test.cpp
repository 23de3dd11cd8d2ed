/*
 * Checks how rectangles registered in the lists of a UIFitSize are moved or scaled on normal, tall
 * and pad screens. A test calls Build with a screen size, creates rectangles with Make, puts them
 * into the lists and then calls Run for one frame, in which the fits are applied, so the lists
 * have to be filled before Run. Positions pinned to a canvas edge are compared in root space
 * through InRoot, since the canvas half-width and half-height are measured there.
 */
#include <gtest/gtest.h>

#include "audio_ui/ui_fit_size.h"
#include "core/game_def.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/placement.h"
#include "platform/ui/rect.h"
#include "support/log_capture.h"

using QX4Views::Util::UIFitSize;
using platform::Ref;
using platform::SceneObject;
using platform::ui::Placement;
using platform::ui::Rect;
using platform::ui::Vector3;

namespace {

constexpr float kTol = 0.01f;

// A canvas whose root is scaled and offset in the world, with a panel in
// between, so that every fit has to go through world space and back.
class UIFitSizeTest : public ::testing::Test {
  protected:
    void Build(int w, int h) {
        platform::Log::SetConsole(false);
        platform::Screen::SetDevice(w, h, 1);
        root = SceneObject::Create("UIRoot");
        root->AddComponent<platform::ui::CanvasScaler>();
        // With these numbers a rectangle at panel x = -300 is at root x = -293 and at world x = 40
        // + 0.5 * -293 = -106.5, so a fit that mixed up the spaces would miss its target.
        Placement::Of(root)->SetLocalPosition({40, -25, 3});
        Placement::Of(root)->SetLocalScale({0.5f, 0.5f, 1});
        panel = SceneObject::Create("Panel", root);
        Placement::Of(panel)->SetLocalPosition({7, 11, 0});
        fit = SceneObject::Create("Fit")->AddComponent<UIFitSize>();
        fit->UIRoot = root;
        ASSERT_NE(QXGameFrameworkHelper::Core::GameDef::GetInstance(), nullptr);
    }
    // A rectangle under the panel at panel-local (x, y, z).
    Ref<Rect> Make(Vector3 at, float width, float height, float pivotX, float pivotY = 0.5f) {
        auto o = SceneObject::Create("r", panel);
        auto r = o->AddComponent<Rect>();
        r->SetSize({width, height});
        r->SetPivot({pivotX, pivotY});
        Placement::Of(o)->SetLocalPosition(at);
        return r;
    }
    Vector3 InRoot(const Ref<Rect>& r) {
        return Placement::InverseTransformPoint(root.get(),
                                                Placement::Of(r->gameObject())->position());
    }
    Vector3 World(const Ref<Rect>& r) { return Placement::Of(r->gameObject())->position(); }
    void Run() { player.Tick(0.016f); }

    platform::Player player;
    Ref<SceneObject> root, panel;
    Ref<UIFitSize> fit;
};

}  // namespace

TEST_F(UIFitSizeTest, NormalScreenRaisesPinsAndScales) {
    Build(1080, 1920);  // canvas 1370.25 x 2436, half-width 685.125
    auto raised = Make({3, 10, 0}, 50, 50, 0.5f);
    auto leftInset = Make({-300, 40, 2}, 200, 80, 0.5f);
    auto centreInset = Make({-7, 0, 0}, 200, 80, 0.5f);  // x = 0 in the root
    auto rightSide = Make({300, 40, 0}, 200, 80, 0.5f);
    auto centreSide = Make({-7, 5, 0}, 200, 80, 0.5f);
    auto top = Make({20, 0, 1}, 60, 100, 0.5f, 0.5f);
    auto scaled = Make({0, 0, 0}, 10, 10, 0.5f);
    fit->YRects = {raised};
    fit->DisSideRects = {leftInset, centreInset};
    fit->SideRects = {rightSide, centreSide};
    fit->UpRects = {top};
    fit->ScaleRects = {scaled};
    // Taken before Run, because the fit moves the rectangles and the axes it has to leave alone
    // are compared with these values.
    const Vector3 leftWorld = World(leftInset), topWorld = World(top);
    Run();

    EXPECT_FLOAT_EQ(Placement::Of(raised->gameObject())->localPosition().y, 110);
    // The pivot's share of the width, the left canvas edge and the inset: 100 - 685.125 + 100 =
    // -485.125.
    EXPECT_NEAR(InRoot(leftInset).x, 0.5f * 200 - 685.125f + 100, kTol);
    EXPECT_FLOAT_EQ(World(leftInset).y, leftWorld.y);  // only x moves
    EXPECT_FLOAT_EQ(World(leftInset).z, leftWorld.z);
    // A rectangle in the middle has no edge to go to: the inset list shifts it by 100, while the
    // plain side list leaves its counterpart at 0.
    EXPECT_NEAR(InRoot(centreInset).x, 100, kTol);
    EXPECT_NEAR(InRoot(rightSide).x, 685.125f - 0.5f * 200, kTol);
    EXPECT_NEAR(InRoot(centreSide).x, 0, kTol);
    // Half of the canvas height 2436 is 1218. The pivot is in the middle of a height of 100, so it
    // goes to 1168 and the top edge touches the canvas edge.
    EXPECT_NEAR(InRoot(top).y, 1218 - 0.5f * 100, kTol);
    EXPECT_FLOAT_EQ(World(top).x, topWorld.x);
    EXPECT_NEAR(Placement::Of(scaled->gameObject())->localScale().x, 1.218f, 1e-4f);
}

TEST_F(UIFitSizeTest, TallScreenOnlyPinsTheSides) {
    Build(1080, 2340);  // canvas 1124.31 wide
    auto raised = Make({3, 10, 0}, 50, 50, 0.5f);
    auto side = Make({-300, 40, 0}, 100, 80, 1.0f);
    auto top = Make({20, 0, 0}, 60, 100, 0.5f);
    auto scaled = Make({0, 0, 0}, 10, 10, 0.5f);
    fit->YRects = {raised};
    fit->SideRects = {side};
    fit->UpRects = {top};
    fit->ScaleRects = {scaled};
    const Vector3 topBefore = Placement::Of(top->gameObject())->localPosition();
    Run();

    EXPECT_FLOAT_EQ(Placement::Of(raised->gameObject())->localPosition().y, 10);
    EXPECT_EQ(Placement::Of(top->gameObject())->localPosition(), topBefore);
    EXPECT_EQ(Placement::Of(scaled->gameObject())->localScale(), Vector3::One());
    // Pivot 1 puts the origin on the rectangle's right edge, so x = 100 - 562.155 = -462.155
    // brings its left edge to the canvas edge.
    EXPECT_NEAR(InRoot(side).x, 1.0f * 100 - 1124.31f / 2, kTol);
}

TEST_F(UIFitSizeTest, PadScreenUsesTheFixedHalfWidth) {
    Build(1536, 2048);
    // With pivot 0, x is the rectangle's left edge. The left ones go to -562.5, or -462.5 with the
    // inset; the right one goes to 442.5, so that its right edge is at 562.5.
    auto inset = Make({-300, 0, 0}, 120, 80, 0.0f);
    auto plain = Make({-300, 0, 0}, 120, 80, 0.0f);
    auto right = Make({300, 0, 0}, 120, 80, 0.0f);
    fit->DisSideRects = {inset};
    fit->SideRects = {plain, right};
    Run();
    EXPECT_NEAR(InRoot(inset).x, -562.5f + 100, kTol);
    EXPECT_NEAR(InRoot(plain).x, -562.5f, kTol);
    EXPECT_NEAR(InRoot(right).x, (0.0f - 1) * 120 + 562.5f, kTol);
}

TEST_F(UIFitSizeTest, WithoutRootOnlyTheLocalFitsApply) {
    Build(1080, 1920);
    // Cleared before the first frame. Raising by 100 works in local coordinates and still happens;
    // pinning to a side needs the root, so x stays at -300.
    fit->UIRoot = {};
    auto raised = Make({0, 10, 0}, 50, 50, 0.5f);
    auto side = Make({-300, 0, 0}, 100, 80, 0.5f);
    fit->YRects = {raised};
    fit->SideRects = {side};
    // Has to exist before Run to catch the message logged during that frame.
    qxtest::LogCapture log;
    Run();
    EXPECT_FLOAT_EQ(Placement::Of(raised->gameObject())->localPosition().y, 110);
    EXPECT_FLOAT_EQ(Placement::Of(side->gameObject())->localPosition().x, -300);
    EXPECT_TRUE(log.Contains("UIFitSize: no UIRoot"));
}
