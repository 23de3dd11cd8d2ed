#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <latch>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using platform::DesktopJavaHost;
using platform::JavaBridge;
using platform::JavaType;

constexpr const char* kSdk = "com.zarp.sdk.base.QXSDK";

class JavaDesktopHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        std::random_device device;
        root = fs::temp_directory_path() / ("qx_desktop_host_" + std::to_string(device()));
        fs::create_directories(root);
        internal = root / "internal";
        data = root / "data";
        events = root / "logs" / "events.jsonl";
        JavaBridge::Reset();
        JavaBridge::SetAndroid(true);
    }
    void TearDown() override {
        JavaBridge::Reset();
        fs::remove_all(root);
    }

    std::shared_ptr<DesktopJavaHost> MakeHost(bool verbose = false) {
        return std::make_shared<DesktopJavaHost>(internal, data, events, verbose);
    }

    std::vector<nlohmann::json> EventLines() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    fs::path root, internal, data, events;
};

TEST_F(JavaDesktopHostTest, AnswersTheInternalStorageFolderThroughTheBridge) {
    JavaBridge::InstallHost(MakeHost());
    auto cls = JavaBridge::GetClass(kSdk);
    EXPECT_EQ(platform::Deref(cls).CallStatic<std::string>("GInPth"), internal.string());
}

TEST_F(JavaDesktopHostTest, DeviceIdIsStableAcrossHostsAndKeptInTheDataFolder) {
    const std::string first = MakeHost()->DeviceId();
    // The 8-4-4-4-12 form of a random (version 4) UUID.
    ASSERT_EQ(first.size(), 36u) << first;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_EQ(first[i] == '-', dash) << first;
        if (!dash) {
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(first[i]))) << first;
        }
    }
    EXPECT_EQ(first[14], '4') << first;
    EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(data / DesktopJavaHost::kDeviceIdFile));

    JavaBridge::InstallHost(MakeHost());
    EXPECT_EQ(JavaBridge::GetClass(kSdk)->CallStatic<std::string>("gDID"), first);

    // Another data folder is another device.
    DesktopJavaHost elsewhere(internal, root / "other", events, false);
    EXPECT_NE(elsewhere.DeviceId(), first);
}

TEST_F(JavaDesktopHostTest, HostsRacingForTheFirstDeviceIdAgree) {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::string> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            auto host = MakeHost();
            start.arrive_and_wait();
            ids[i] = host->DeviceId();
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(MakeHost()->DeviceId(), ids[0]);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temp files are left behind";
}

TEST_F(JavaDesktopHostTest, AMalformedDeviceIdFileIsReplaced) {
    fs::create_directories(data);
    std::ofstream(data / DesktopJavaHost::kDeviceIdFile) << "not-an-id\n";
    const std::string id = MakeHost()->DeviceId();
    EXPECT_NE(id, "not-an-id");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(MakeHost()->DeviceId(), id);
}

TEST_F(JavaDesktopHostTest, AnalyticsCallsAppendOneJsonLineEach) {
    JavaBridge::InstallHost(MakeHost(/*verbose=*/true));
    auto cls = JavaBridge::GetClass(kSdk);
    testing::internal::CaptureStdout();
    cls->CallStatic("TGE", "kvt_dll", R"({"file":"GameMain","fileUrl":"http://cdn/x.zip"})");
    cls->CallStatic("AoDE", "kvt_dll", R"({"file":"GameMain","fileUrl":"http://cdn/x.zip"})");
    cls->CallStatic("TGE", "kvt_download_hu_config", "");
    const std::string printed = testing::internal::GetCapturedStdout();

    auto lines = EventLines();
    ASSERT_EQ(lines.size(), 3u);
    const nlohmann::json params = {{"file", "GameMain"}, {"fileUrl", "http://cdn/x.zip"}};
    EXPECT_EQ(lines[0],
              (nlohmann::json{{"method", "TGE"}, {"event", "kvt_dll"}, {"params", params}}));
    EXPECT_EQ(lines[1]["method"], "AoDE");
    EXPECT_EQ(lines[1]["params"], params);
    EXPECT_EQ(lines[2]["event"], "kvt_download_hu_config");
    EXPECT_EQ(lines[2]["params"], "");
    EXPECT_NE(printed.find(R"("method":"AoDE")"), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3);
}

TEST_F(JavaDesktopHostTest, EventLinesFromManyThreadsStayWhole) {
    auto host = MakeHost();
    constexpr int kThreads = 8, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                host->CallStatic(kSdk, "TGE",
                                 {std::string("kvt_t") + std::to_string(t),
                                  std::string(R"({"i":)") + std::to_string(i) + "}"},
                                 JavaType::Void);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(EventLines().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(JavaDesktopHostTest, UnknownMethodsAreLoggedOnceAndAnswerDefaults) {
    qxtest::LogCapture capture;
    JavaBridge::InstallHost(MakeHost());
    auto cls = JavaBridge::GetClass(kSdk);
    EXPECT_EQ(cls->CallStatic<int>("noSuchInt"), 0);
    EXPECT_EQ(cls->CallStatic<int>("noSuchInt"), 0);
    EXPECT_EQ(cls->CallStatic<long long>("noSuchLong"), 0);
    EXPECT_EQ(cls->CallStatic<double>("someDouble"), 0.0);
    EXPECT_EQ(JavaBridge::GetClass("com.tolvane.tools.TolvaneTools")
                  ->CallStatic<std::string>("GetAppInstallInfo", "pkg"),
              "");
    auto web = JavaBridge::NewObject("com.tolvane.privacywebtools.WebViewTools");
    web->Call("closeHtml");
    web->Call("closeHtml");

    EXPECT_EQ(capture.Count("com.zarp.sdk.base.QXSDK.noSuchInt"), 1u);
    EXPECT_EQ(capture.Count("com.zarp.sdk.base.QXSDK.noSuchLong"), 1u);
    EXPECT_EQ(capture.Count("TolvaneTools.GetAppInstallInfo"), 1u);
    EXPECT_EQ(capture.Count("WebViewTools.closeHtml"), 1u);
    EXPECT_FALSE(fs::exists(events)) << "only the analytics calls write events";
}

}  // namespace

namespace {

using Sent = std::tuple<std::string, std::string, std::string>;

TEST_F(JavaDesktopHostTest, PurchasesAndLoginsAnswerWithTheSubscribedSuccessCallback) {
    auto host = MakeHost();
    JavaBridge::InstallHost(host);
    std::vector<Sent> sent;
    JavaBridge::SetMessageSink([&](std::string o, std::string m, std::string t) {
        sent.emplace_back(std::move(o), std::move(m), std::move(t));
    });
    auto sdk = JavaBridge::GetClass(kSdk);
    // Nobody subscribed yet: the SDK drops the event.
    sdk->CallStatic("QXpae", "gem_pack", 1);
    EXPECT_TRUE(sent.empty());

    sdk->CallStatic("sbUCBFns", 88, "QXSDKCallBackHelper", "PurchaseCallBack");
    sdk->CallStatic("sbUCBFns", 23, "QXSDKCallBackHelper", "OnFacebookLoginSuccessCallBack");
    sdk->CallStatic("sbUCBFns", 75, "Other", "OnGoogleLoginSuccessCallBack");
    sdk->CallStatic("QXpaeS", "gem_pack", 1, "lvl#3 ü");
    EXPECT_EQ(sdk->CallStatic<int>("iFAlL"), 0);
    EXPECT_EQ(sdk->CallStatic<std::string>("gFbUId"), "");
    sdk->CallStatic("QXLgFb");
    sdk->CallStatic("QXLgGg");
    EXPECT_EQ(sent,
              (std::vector<Sent>{
                  {"QXSDKCallBackHelper", "PurchaseCallBack", "gem_pack##1##lvl#3 ü##DESKTOP.2##0"},
                  {"QXSDKCallBackHelper", "OnFacebookLoginSuccessCallBack", ""},
                  {"Other", "OnGoogleLoginSuccessCallBack", ""}}));
    EXPECT_EQ(sdk->CallStatic<int>("iFAlL"), 1);
    EXPECT_EQ(sdk->CallStatic<int>("iGgAlL"), 1);
    EXPECT_EQ(sdk->CallStatic<std::string>("gFbUId"), "fb-" + host->DeviceId());
    EXPECT_EQ(sdk->CallStatic<std::string>("gFbUNa"), "Desktop Player");
    sdk->CallStatic("QXLtFb");
    EXPECT_EQ(sdk->CallStatic<int>("iFAlL"), 0);
}

TEST_F(JavaDesktopHostTest, ToolHelperReportUploadAndMailFacts) {
    auto host = MakeHost();
    JavaBridge::InstallHost(host);
    auto extra = JavaBridge::GetClass("com.tolvane.gameframework.GameAndroidToolExtra");
    EXPECT_EQ(extra->CallStatic<std::string>("getInternalPath"), internal.string());
    qxtest::LogCapture log;
    extra->CallStatic("moveTaskToBack");
    EXPECT_TRUE(log.Contains("the app moves to the background"));

    auto sdk = JavaBridge::GetClass(kSdk);
    sdk->CallStatic("ulFiEF", "QXGameFramework", "/x/Exception/id#2");
    std::ifstream in(events);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line), (nlohmann::json{{"method", "ulFiEF"},
                                                           {"game", "QXGameFramework"},
                                                           {"file", "/x/Exception/id#2"}}));
    EXPECT_EQ(sdk->CallStatic<std::string>("gtTGDID"), host->DeviceId());
    EXPECT_NE(sdk->CallStatic<std::string>("gElBd").find("Device id: " + host->DeviceId()),
              std::string::npos);
    EXPECT_FALSE(log.Contains("no desktop answer"));
}

}  // namespace
