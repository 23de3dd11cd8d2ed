#include <gtest/gtest.h>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/java/java_bridge.h"
#include "platform/java/recording_java_host.h"
#include "support/log_capture.h"

using namespace TOLVANE::HotUpdate;

namespace {

class BootstrapEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        platform::JavaBridge::Reset();
        HotUpdateManager::DestroyInstance();
    }
    void TearDown() override {
        platform::JavaBridge::Reset();
        HotUpdateManager::DestroyInstance();
    }
};

}  // namespace

TEST_F(BootstrapEvents, EachEventGoesToTgeThenAodeWithTheSameText) {
    auto host = std::make_shared<platform::RecordingJavaHost>();
    platform::JavaBridge::SetAndroid(true);
    platform::JavaBridge::InstallHost(host);
    HotUpdateManager::SendFailDownloadDllEvent("GameMain", "cut \"short\"\nat 5");
    HotUpdateManager::SendEvent("kvt_download_hu_config");

    std::vector<std::string> methods;
    for (auto& c : host->Calls())
        if (c.kind == platform::RecordingJavaHost::CallKind::Static) methods.push_back(c.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"TGE", "AoDE", "TGE", "AoDE"}));
    auto tge = host->CallsTo("TGE");
    auto aode = host->CallsTo("AoDE");
    EXPECT_EQ(tge[0].className, "com.zarp.sdk.base.QXSDK");
    EXPECT_EQ(tge[0].args, aode[0].args);
    EXPECT_EQ(std::get<std::string>(tge[0].args[0]), "kvt_dll_fail");
    // Quotes and line breaks of an error message stay valid JSON.
    EXPECT_EQ(std::get<std::string>(tge[0].args[1]),
              "{\"file\": \"GameMain\",\"error\": \"cut \\\"short\\\"\\nat 5\"}");
    EXPECT_EQ(std::get<std::string>(tge[1].args[1]), "");
    EXPECT_TRUE(tge[0].attached);
}

TEST_F(BootstrapEvents, OffAndroidAnEventIsLoggedAndDropped) {
    qxtest::LogCapture log;
    EXPECT_NO_THROW(HotUpdateManager::SendTimeOutDownloadDllEvent("GameMain"));
    EXPECT_TRUE(log.Contains("HotUpdate: event kvt_dll_time_out not sent"));
}
