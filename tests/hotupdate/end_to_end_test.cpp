// The real player against nginx as the CDN: the demo's packaged data, the
// updated demo module published with the packer, two starts in a row.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/nginx_server.h"
#include "support/player_run.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = QX_BUILD_DIR;

using qxtest::PlayerRun;
using qxtest::Shell;

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qxtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
        fs::create_directories(cdn.root() / "prod/hotfix");
        fs::create_directories(cdn.root() / "modules");
    }

    // Zips a module build as the archive and publishes its configuration row.
    void Publish(const std::string& moduleFolder) {
        auto row = Shell((kBuild / "bin/qx-module-packer").string() + " zip --in " +
                         (kBuild / "demo/modules" / moduleFolder / "libGameMain.so").string() +
                         " --entry GameMain_25.dll.bytes --out " +
                         (cdn.root() / "modules/GameMain_25.zip").string() +
                         " --key-row GameMain_25 --url " + cdn.Url("/modules/GameMain_25.zip"));
        ASSERT_FALSE(row.empty());
        qxtest::WriteFile(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv",
                          "Key,Url,SHA,Percent,NextUse,Country\n" + row);
    }

    PlayerRun Start(const std::string& cdnUrl, const std::string& extra = "") {
        return qxtest::RunPlayer("--data " + (kBuild / "demo/packaged").string() + " --writable " +
                                 (dir.path() / "writable").string() + " --cdn " + cdnUrl +
                                 " --fps 120 --max-seconds 30 " + extra);
    }

    fs::path Internal(const std::string& name) const {
        return dir.path() / "writable/internal" / name;
    }

    qxtest::TempDir dir;
    qxtest::NginxServer cdn;
};

}  // namespace

TEST_F(EndToEnd, UpdateIsStoredAtTheFirstStartAndPromotedAtTheSecond) {
    Publish("update");
    auto first = Start(cdn.Url(""));
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(first.Started("25")) << first.output;
    EXPECT_TRUE(fs::exists(Internal("Release_BackUp_GameMain.dll.bytes")));
    EXPECT_TRUE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));

    auto second = Start(cdn.Url(""));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.Started("25.1-update")) << second.output;
    EXPECT_NE(second.output.find("Hotupdate转移NextUse成功:GameMain"), std::string::npos);
    EXPECT_FALSE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));
}

TEST_F(EndToEnd, ImmediateDownloadPrintsItsProgressAndLoadsTheUpdate) {
    Publish("update");
    auto csv = qxtest::ReadFile(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv");
    // The packer's row ends in ",100,1,ALL": make it an immediate download.
    auto at = csv.rfind(",1,ALL");
    ASSERT_NE(at, std::string::npos) << csv;
    csv.replace(at, 6, ",0,ALL");
    qxtest::WriteFile(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv", csv);
    auto settings = dir.path() / "settings.json";
    qxtest::WriteFile(settings, R"({"hotupdate": {"isSkipDownload": false}})");

    auto run = Start(cdn.Url(""), "--settings " + settings.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Started("25.1-update")) << run.output;
    EXPECT_NE(run.output.find("qxplayer: downloading module GameMain: 100%\n"), std::string::npos)
        << run.output;
}

TEST_F(EndToEnd, TamperedArchiveLeavesTheModuleInUseUntouched) {
    Publish("update");
    auto csv = qxtest::ReadFile(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv");
    Publish("25");  // the archive now holds another module than the row's digest names
    qxtest::WriteFile(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv", csv);

    auto first = Start(cdn.Url(""));
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_FALSE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));
    auto second = Start(cdn.Url(""));
    EXPECT_TRUE(second.Started("25")) << second.output;
}

TEST_F(EndToEnd, CdnDownOrLateDoesNotDelayTheHandOver) {
    Publish("update");
    auto up = Start(cdn.Url(""));
    ASSERT_EQ(up.exitCode, 0) << up.output;
    fs::remove_all(dir.path() / "writable");

    auto down = Start("http://127.0.0.1:1");
    EXPECT_EQ(down.exitCode, 0) << down.output;
    EXPECT_TRUE(down.Started("25"));
    fs::remove_all(dir.path() / "writable");

    qxtest::NginxServer slow({.serverDirectives = "limit_rate 1;"});
    fs::create_directories(slow.root() / "prod/hotfix");
    fs::copy(cdn.root() / "prod/hotfix/HotUpdateConfig2_android.csv", slow.root() / "prod/hotfix/");
    auto late = Start(slow.Url(""));
    EXPECT_EQ(late.exitCode, 0) << late.output;
    EXPECT_TRUE(late.Started("25"));

    // File reads finish in real time, so on a busy machine (or under a
    // sanitizer) many frames either way are noise; waiting for the
    // configuration would cost its 5-second count-down, 600 frames at 120
    // fps, so half of that still tells a wait from noise.
    ASSERT_GT(up.HandOverFrame(), 0);
    constexpr long long kNoise = 300;
    EXPECT_LE(std::abs(down.HandOverFrame() - up.HandOverFrame()), kNoise) << down.output;
    EXPECT_LE(std::abs(late.HandOverFrame() - up.HandOverFrame()), kNoise) << late.output;
}

TEST_F(EndToEnd, PlayerExitsWithAnErrorWhenNoModuleCanBeLoaded) {
    auto data = dir.path() / "packaged";
    fs::copy(kBuild / "demo/packaged", data);
    qxtest::WriteFile(data / "GameMain_25.dll.bytes", std::string(4096, 'x'));
    const auto run = qxtest::RunPlayer("--data " + data.string() + " --writable " +
                                       (dir.path() / "writable").string() +
                                       " --cdn http://127.0.0.1:1 --max-seconds 30");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(
                  "start-up failed: HotUpdate: the packaged module GameMain cannot be loaded"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("GameMain.Launcher started"), std::string::npos);
}
