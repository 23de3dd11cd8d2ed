// The real player with an SDK script: purchases and logins round trip through
// the desktop stand-in of the SDK, and a scripted rewarded-video finish
// reaches the demo module's callbacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/prefs.h"
#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = QX_BUILD_DIR;

using qxtest::PlayerRun;

class PlayerSdkScript : public ::testing::Test {
  protected:
    PlayerRun Player(const std::string& script) {
        const fs::path file = dir.path() / "sdk.txt";
        qxtest::WriteFile(file, script);
        // No CDN: the packaged module is handed over at once.
        return qxtest::RunPlayer("--data " + (kBuild / "demo/packaged").string() + " --writable " +
                                 (dir.path() / "writable").string() +
                                 " --cdn http://127.0.0.1:1 --fps 120 --max-seconds 30" +
                                 " --sdk-script " + file.string());
    }
    qxtest::TempDir dir;
};

}  // namespace

TEST_F(PlayerSdkScript, CallbacksReachTheGameAtTheirFrameAndAsAnswers) {
    // The game sets its callbacks at the hand-over, whose frame depends on how
    // fast the module's files are read (tens of frames under a sanitizer); it
    // runs 5.5 s after it (about 660 frames at 120 fps). Frame 300 lies well
    // inside that run either way.
    auto run = Player(
        "# the player's SDK script\n"
        "300 OnRewardedVideoFinishCallBack bonus_ü\n"
        "on QXLgFb OnFacebookLoginFailedCallBack\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The purchase is answered by the stand-in itself, the login by the script.
    EXPECT_TRUE(run.Says("purchase of gem_pack succeeded, order DESKTOP.1, data 'demo-level-3'"))
        << run.output;
    EXPECT_TRUE(run.Says("Facebook login failed")) << run.output;
    EXPECT_TRUE(
        run.Says("[sdk-script] frame 300: QXSDKCallBackHelper.OnRewardedVideoFinishCallBack"))
        << run.output;
    EXPECT_TRUE(run.Says("rewarded video bonus_ü finished: reward earned")) << run.output;
}

TEST_F(PlayerSdkScript, AMalformedScriptIsRefusedWithItsLineNumber) {
    auto run = Player("10 BannerShowCallBack\nsoon BannerShowCallBack\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.Says("line 2: expected a frame number")) << run.output;
    EXPECT_FALSE(run.Says("GameMain.Launcher started"));
}

// A shortcut message holding invalid UTF-8 is kept like any other text: the
// player still ends normally, and the next start reads every preference. The
// message goes out when the game logs in, just after it made ShortcutScript.
TEST_F(PlayerSdkScript, AShortcutMessageOfInvalidUtf8LosesNoPreference) {
    const std::string message = "daily\xFF-bonus";
    auto first = Player("on QXLgFb ShortcutScript/ReceiveShortcutMessage " + message + "\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(first.Says("receive shortcut message:" + message)) << first.output;
    EXPECT_TRUE(first.Says("[consent]")) << first.output;

    auto second = Player("# nothing this time\n");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.Says("consent was reported on an earlier run")) << second.output;
    platform::Prefs prefs(dir.path() / "writable" / "prefs.json");
    EXPECT_EQ(prefs.GetString("ShortcutScriptMsg"), message);
    EXPECT_EQ(prefs.GetInt("GDPR_TCF_HAVE_SEND"), 1);
}
