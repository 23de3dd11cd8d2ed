#include <gtest/gtest.h>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/engine/player.h"
#include "platform/java/java_bridge.h"
#include "platform/java/recording_java_host.h"
#include "support/log_capture.h"

using namespace TOLVANE::HotUpdate;

namespace {

class RollOutRules : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        HotUpdateInfo::Reset();
        HotUpdateManager::DestroyInstance();
    }
    void TearDown() override {
        HotUpdateInfo::Reset();
        HotUpdateManager::DestroyInstance();
        platform::JavaBridge::Reset();
    }
    platform::Player player;
};

}  // namespace

TEST_F(RollOutRules, CountryGate) {
    struct Case {
        const char* culture;
        const char* codes;
        bool admitted;
    };
    const Case cases[] = {
        {"en-US", "ALL", true},   {"fr-FR", "XX#ALL", true},
        {"fr-FR", "", true},      {"fr-FR", "#", true},
        {"en-US", "US#CA", true}, {"fr-FR", "US#CA", false},
        {"en-US", "us", false},   {"en_CA.UTF-8", "US#CA", true},
        {"C", "US#CA", false},  // a culture without a region refuses a list
        {"C", "", true},
    };
    for (const auto& c : cases) {
        HotUpdateInfo::cultureName = c.culture;
        EXPECT_EQ(HotUpdateInfo::CheckCountry(c.codes), c.admitted)
            << c.culture << " / " << c.codes;
    }
}

TEST_F(RollOutRules, PercentDrawIsKeptPerVersionAndAdmitsBelowTheTarget) {
    auto& prefs = player.prefs();
    prefs.SetString("HotUpdatePercent", "GameMain&25&29|");
    EXPECT_TRUE(HotUpdateInfo::CheckPercent("GameMain", 25, 30));
    HotUpdateInfo::percentDictionary.reset();
    prefs.SetString("HotUpdatePercent", "GameMain&25&30|");
    EXPECT_FALSE(HotUpdateInfo::CheckPercent("GameMain", 25, 30));
    EXPECT_FALSE(HotUpdateInfo::CheckPercent("GameMain", 25, 0));
    EXPECT_TRUE(HotUpdateInfo::CheckPercent("GameMain", 25, 100));
    EXPECT_EQ(prefs.GetString("HotUpdatePercent"), "GameMain&25&30|");

    // A new build version draws again and stores the draw.
    HotUpdateInfo::CheckPercent("GameMain", 26, 50);
    auto entry = HotUpdateInfo::percentDictionary->at("GameMain");
    EXPECT_EQ(entry.first, 26);
    EXPECT_GE(entry.second, 0);
    EXPECT_LT(entry.second, 100);
    EXPECT_EQ(prefs.GetString("HotUpdatePercent"),
              "GameMain&26&" + std::to_string(entry.second) + "|");
}

TEST_F(RollOutRules, DrawSurvivesARestart) {
    qxtest::LogCapture log;
    HotUpdateInfo::CheckPercent("GameMain", 25, 50);
    int draw = HotUpdateInfo::percentDictionary->at("GameMain").second;
    HotUpdateInfo::percentDictionary.reset();  // a new process reads the stored text
    HotUpdateInfo::CheckPercent("GameMain", 25, 50);
    EXPECT_EQ(HotUpdateInfo::percentDictionary->at("GameMain").second, draw);
    EXPECT_EQ(log.Count("HotUpdate percent is : " + std::to_string(draw)), 2u);
}

TEST_F(RollOutRules, StoredTextsThatDoNotParse) {
    qxtest::LogCapture log;
    player.prefs().SetString("HotUpdatePercent", "GameMain&25&37|Broken|");
    HotUpdateInfo::InitPercentDictionary();
    ASSERT_EQ(HotUpdateInfo::percentDictionary->size(), 1u);
    EXPECT_EQ(HotUpdateInfo::percentDictionary->at("GameMain"), std::make_pair(25, 37));
    EXPECT_FALSE(log.Contains("HotUpdatePercent load failed:"));

    HotUpdateInfo::percentDictionary.reset();
    player.prefs().SetString("HotUpdatePercent", "GameMain&x&1|");
    HotUpdateInfo::InitPercentDictionary();
    EXPECT_TRUE(HotUpdateInfo::percentDictionary->empty());
    EXPECT_TRUE(log.Contains("HotUpdatePercent load failed:"));
}

TEST_F(RollOutRules, WhitelistAsksTheSdkForTheDeviceId) {
    auto host = std::make_shared<platform::RecordingJavaHost>();
    platform::JavaBridge::SetAndroid(true);
    platform::JavaBridge::InstallHost(host);
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "gDID", std::string("windowsTest"));
    EXPECT_TRUE(HotUpdateInfo::CheckWhiteList());
    EXPECT_EQ(HotUpdateInfo::whiteDeviceList->size(), 12u);
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "gDID", std::string("someone-else"));
    EXPECT_FALSE(HotUpdateInfo::CheckWhiteList());
}

TEST(DownloadProgress, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(HotUpdateManager::CalculateProgress(1, 8), 13);
    EXPECT_EQ(HotUpdateManager::CalculateProgress(5, 0), 0);
    EXPECT_EQ(HotUpdateManager::CalculateProgress(8, 8), 100);
    EXPECT_EQ(HotUpdateManager::CalculateProgress(1, 3), 33);
}
