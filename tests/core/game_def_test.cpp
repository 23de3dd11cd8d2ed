/*
 * Drives GameDef on simulated screens and compares its class, sizes and log lines with figures
 * worked out from a 1125 x 2436 reference. Each test first sets the device and builds a Player,
 * mostly through ScreenScene, and only then calls GetInstance, because creation reads the screen
 * and looks up UIRoot. Results are read back from GameDef's public fields and from the scaler it
 * writes to. The device is shared static state, so every test sets it before creating anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_def.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas_scaler.h"
#include "support/log_capture.h"

using QXGameFrameworkHelper::Core::GameDef;
using platform::Player;
using platform::Screen;
using platform::SceneObject;
using platform::ui::CanvasScaler;
using ScreenType = GameDef::ScreenType;

namespace {

// A scene with "UIRoot" carrying a canvas scaler, on a device of the given
// size and orientation.
struct ScreenScene {
    // The members are built before this body runs, so the player already exists when the objects
    // are created; declared first, it is also destroyed last, after both references. Without a
    // scaler the scaler member keeps its default and must not be read.
    ScreenScene(int w, int h, int orientation = 1, bool withScaler = true) {
        platform::Log::SetConsole(false);
        Screen::SetDevice(w, h, orientation);
        root = SceneObject::Create("UIRoot");
        if (withScaler) scaler = root->AddComponent<CanvasScaler>();
    }
    Player player;
    platform::Ref<SceneObject> root;
    platform::Ref<CanvasScaler> scaler;
};

// Expected sizes are written to two decimals: 1080 * 2436 / 2340 is 1124.3077, given as 1124.31.
constexpr float kTol = 0.01f;

}  // namespace

TEST(GameDefTest, ClassifiesAndSizesScreensAtCreation) {
    struct Row {
        int w, h, orientation;
        ScreenType type;
        bool fullScreen;
        float visibleWidth, screenScale, canvasX, canvasY;  // 0: not checked
    };
    // Rows sit on both sides of each threshold: 2052 / 1080 is exactly 1.9 and counts as
    // FullScreen, while 2051 / 1080 is about 1.899 and does not. The landscape rows must get the
    // class of the same screen held upright.
    const std::vector<Row> rows = {
        {1080, 2340, 1, ScreenType::FullScreen, true, 1124.31f, 0.99938f, 1124.31f, 2436},
        {1080, 2052, 1, ScreenType::FullScreen, true, 0, 0, 0, 0},  // exactly 1.9
        {1080, 2051, 1, ScreenType::Normal, false, 0, 0, 0, 0},
        {1080, 1920, 1, ScreenType::Normal, false, 1370.25f, 1.218f, 1370.25f, 2436},
        {1536, 2048, 1, ScreenType::PAD, false, 1827, 1.624f, 1827, 2436},
        {1300, 2000, 1, ScreenType::PAD, false, 0, 0, 0, 0},  // exactly 0.65
        {1200, 1920, 1, ScreenType::Normal, false, 0, 0, 0, 0},  // 0.625
        {2340, 1080, 3, ScreenType::FullScreen, true, 0, 0, 0, 0},  // landscape left
        {2340, 1080, 4, ScreenType::FullScreen, true, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + " o" +
                     std::to_string(r.orientation));
        // A new scene has to bring a new GameDef too: a later check never lowers the class, so the
        // first Normal row would fail on an instance kept from the FullScreen rows before it.
        ScreenScene scene(r.w, r.h, r.orientation);
        GameDef* def = GameDef::GetInstance();
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->DeviceScreen, r.type);
        EXPECT_EQ(def->IsFullScreen, r.fullScreen);
        EXPECT_EQ(def->ScreenSize.x, static_cast<float>(r.w));
        EXPECT_EQ(def->ScreenSize.y, static_cast<float>(r.h));
        EXPECT_EQ(def->defScreenW, r.w);
        EXPECT_EQ(def->defScreenH, r.h);
        // Holds for the landscape rows as well: creation keeps the portrait reference and match 1,
        // and only ChangeScreenOrientation exchanges the two sides.
        EXPECT_EQ(def->ResolutionScreen.x, 1125.0f);
        EXPECT_EQ(def->ResolutionScreen.y, 2436.0f);
        EXPECT_EQ(def->GameOrientation, r.orientation);
        EXPECT_EQ(scene.scaler->matchWidthOrHeight, 1.0f);
        EXPECT_EQ(scene.scaler->referenceResolution.x, 1125.0f);
        // visibleWidth alone switches on all four checks, so a row fills in every figure or none.
        if (r.visibleWidth != 0) {
            // For 1080 x 1920 the height fit gives 1080 * 2436 / 1920 = 1370.25, and the scale is
            // 1370.25 / 1125 = 1.218.
            EXPECT_NEAR(def->VisibleWidth, r.visibleWidth, kTol);
            EXPECT_NEAR(def->ScreenScale, r.screenScale, 1e-4f);
            EXPECT_NEAR(def->CanvasSize.x, r.canvasX, kTol);
            EXPECT_NEAR(def->CanvasSize.y, r.canvasY, kTol);
        }
    }
}

TEST(GameDefTest, LogLinesUseTwoDecimalPairsAndTheTypeName) {
    // The capture has to start before GetInstance, since these lines are logged during creation.
    qxtest::LogCapture log;
    ScreenScene scene(1080, 2340);
    GameDef::GetInstance();
    EXPECT_TRUE(log.Contains("GameDef : CheckScreenType DeviceScreen: FullScreen"));
    EXPECT_TRUE(log.Contains("GameDef : SetResolution ScreenOrientation Portrait"));
    EXPECT_TRUE(log.Contains("GameDef : SetResolution ScreenSize (1080.00, 2340.00)"));
    EXPECT_TRUE(log.Contains("GameDef : SetResolution ResolutionScreen (1125.00, 2436.00)"));
    EXPECT_TRUE(log.Contains(
        "GameDef : SetResolution : matchWidthOrHeight 1 CanvasSize (1124.31, 2436.00) ScreenScale "
        "0.99938"));
}

TEST(GameDefTest, OrientationSwitchUsesTheSizesRecordedAtCreation) {
    ScreenScene scene(1080, 2340);
    GameDef* def = GameDef::GetInstance();
    qxtest::LogCapture log;

    def->ChangeScreenOrientation(3, false);
    EXPECT_TRUE(log.Contains("GameDef : ChangeScreenOrientation  LandscapeLeft"));
    EXPECT_EQ(Screen::orientation(), 1);  // the device was left alone
    EXPECT_EQ(def->ScreenSize.x, 2340.0f);
    EXPECT_EQ(def->ScreenSize.y, 1080.0f);
    EXPECT_EQ(def->ResolutionScreen.x, 2436.0f);
    EXPECT_EQ(def->ResolutionScreen.y, 1125.0f);
    EXPECT_EQ(scene.scaler->matchWidthOrHeight, 0.0f);
    // Fitting the height gives 2340 * 1125 / 1080 = 2437.5, and 2437.5 / 2436 is 1.00062. The
    // canvas now matches the width instead, so its height is 1080 * 2436 / 2340 = 1124.31.
    EXPECT_NEAR(def->VisibleWidth, 2437.5f, kTol);
    EXPECT_NEAR(def->ScreenScale, 1.00062f, 1e-4f);
    EXPECT_NEAR(def->CanvasSize.x, 2436.0f, kTol);
    EXPECT_NEAR(def->CanvasSize.y, 1124.31f, kTol);
    EXPECT_FALSE(def->IsScreenPortrait());
    EXPECT_EQ(def->DeviceScreen, ScreenType::FullScreen);  // not classified again

    def->ChangeScreenOrientation(1, false);
    EXPECT_EQ(def->GameOrientation, 1);
    EXPECT_TRUE(def->IsScreenPortrait());
    EXPECT_EQ(def->ScreenSize.x, 1080.0f);
    EXPECT_NEAR(def->CanvasSize.x, 1124.31f, kTol);
    EXPECT_NEAR(def->CanvasSize.y, 2436.0f, kTol);
    EXPECT_EQ(scene.scaler->matchWidthOrHeight, 1.0f);

    // Turning the device too swaps what the screen reports.
    def->ChangeScreenOrientation(4, true);
    EXPECT_EQ(Screen::orientation(), 4);
    EXPECT_EQ(Screen::width(), 2340);
    EXPECT_EQ(def->ScreenSize.x, 2340.0f);
}

TEST(GameDefTest, MatchValueIsClampedForTheCanvasButNotForTheScaler) {
    ScreenScene scene(1080, 2340);
    GameDef* def = GameDef::GetInstance();
    const platform::ui::Vector2 rs{1125, 2436};

    def->SetResolution(1, rs, 0.5f);
    // The width scale is 1080 / 1125 = 0.96 and the height scale 2340 / 2436, about 0.9606.
    // Halfway is about 0.9603, and 1080 / 0.9603 gives 1124.65.
    EXPECT_NEAR(def->CanvasSize.x, 1124.65f, kTol);
    EXPECT_NEAR(def->CanvasSize.y, 2436.75f, kTol);

    def->SetResolution(1, rs, 0);
    const auto match0 = def->CanvasSize;
    EXPECT_NEAR(match0.x, 1125.0f, kTol);
    def->SetResolution(1, rs, -0.3f);
    // Exact equality is intended: a clamped -0.3 enters the calculation as the same 0.
    EXPECT_EQ(def->CanvasSize, match0);
    EXPECT_EQ(scene.scaler->matchWidthOrHeight, -0.3f);

    def->SetResolution(1, rs, 1);
    const auto match1 = def->CanvasSize;
    def->SetResolution(1, rs, 1.7f);
    EXPECT_EQ(def->CanvasSize, match1);
    EXPECT_EQ(scene.scaler->matchWidthOrHeight, 1.7f);
    // The visible width always fits the height.
    EXPECT_NEAR(def->VisibleWidth, 1124.31f, kTol);
}

TEST(GameDefTest, LaterClassificationOnlyMovesUpwards) {
    ScreenScene scene(1080, 2340);
    GameDef* def = GameDef::GetInstance();
    Screen::SetDevice(1080, 1920, 1);  // below both thresholds
    def->CheckScreenType();
    EXPECT_EQ(def->DeviceScreen, ScreenType::FullScreen);
    EXPECT_TRUE(def->IsFullScreen);
    Screen::SetDevice(1536, 2048, 1);
    def->CheckScreenType();
    EXPECT_EQ(def->DeviceScreen, ScreenType::PAD);
    // The flag outlives the move to PAD, so it can be true for a type other than FullScreen.
    EXPECT_TRUE(def->IsFullScreen);
}

TEST(GameDefTest, MissingRootOrScaler) {
    {
        platform::Log::SetConsole(false);
        Screen::SetDevice(1080, 2340, 1);
        Player player;
        qxtest::LogCapture log;
        GameDef* def = GameDef::GetInstance();
        ASSERT_NE(def, nullptr);
        // This size would be FullScreen, so Normal and the zero sizes show that creation gave up
        // before classifying or measuring.
        EXPECT_EQ(def->DeviceScreen, ScreenType::Normal);
        EXPECT_EQ(def->ScreenSize.x, 0.0f);
        EXPECT_EQ(def->VisibleWidth, 0.0f);
        EXPECT_TRUE(log.Contains("UIRoot"));
    }
    {
        ScreenScene scene(1080, 2340, 1, /*withScaler=*/false);
        GameDef* def = GameDef::GetInstance();
        EXPECT_EQ(def->DeviceScreen, ScreenType::FullScreen);
        EXPECT_EQ(def->ScreenSize.x, 1080.0f);
        EXPECT_EQ(def->ResolutionScreen.y, 2436.0f);
        EXPECT_NEAR(def->VisibleWidth, 1124.31f, kTol);
        EXPECT_NEAR(def->ScreenScale, 0.99938f, 1e-4f);
        EXPECT_EQ(def->CanvasSize.x, 0.0f);  // needs the scaler
    }
}

TEST(GameDefTest, ZeroSizedScreenPassesNeitherTest) {
    // Both ratios would be 0 / 0 here, and neither threshold may count as reached.
    ScreenScene scene(0, 0);
    GameDef* def = GameDef::GetInstance();
    EXPECT_EQ(def->DeviceScreen, ScreenType::Normal);
    EXPECT_FALSE(def->IsFullScreen);
}
