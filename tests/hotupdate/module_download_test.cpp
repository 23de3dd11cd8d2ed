#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/local_downloader.h"
#include "net/download_file_mac.h"
#include "net/net_test_util.h"
#include "support/bootstrap_fixture.h"
#include "support/http_test_server.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;
using Fault = qxtest::HttpTestServer::Fault;

namespace {

const char* kConfigPath = "/prod/hotfix/HotUpdateConfig2_android.csv";
const char* kModulePath = "/modules/GameMain_25.zip";

// A server by an address the plain-HTTP rule does not count as loopback,
// which yet connects to this machine (a connection to 0.0.0.0 goes to the
// local host): a hop that should have been refused stays here all the same.
std::string OffLoopback(const qxtest::HttpTestServer& server, const std::string& path) {
    return "http://0.0.0.0:" + std::to_string(server.port()) + path;
}

// The configuration download and the module downloads against a scripted
// CDN on loopback.
class ModuleDownload : public qxtest::BootstrapFixture {
  protected:
    void SetUp() override {
        BootstrapFixture::SetUp();
        HotUpdateInfo::CdnBaseUrl = server.Url("");
        HotUpdateInfo::cultureName = "en-US";
        host->SetAnswer("com.zarp.sdk.base.QXSDK", "gDID", std::string("device-1"));
        update = ModuleImage();
        update.push_back('U');
        scrambledUpdate = Scrambled(update);
        updateSha = HotUpdateManager::GetSHA(scrambledUpdate);
        server.AddFile(kModulePath, ZipOf("GameMain_25.dll.bytes", scrambledUpdate));
    }

    static std::string ZipOf(const std::string& entry, const Bytes& data) {
        qxtest::TempDir dir;
        auto file = (dir.path() / "a.zip").string();
        int error = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
        zip_close(z);
        return qxtest::ReadFile(file);
    }

    std::string Row(const std::string& key, const std::string& sha,
                    const std::string& percent = "100", const std::string& nextUse = "1",
                    const std::string& country = "ALL") const {
        return key + "," + server.Url(kModulePath) + "," + sha + "," + percent + "," + nextUse +
               "," + country + "\n";
    }
    void Publish(const std::string& rows) {
        server.AddFile(kConfigPath, "Key,Url,SHA,Percent,NextUse,Country\n" + rows);
    }

    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (auto& c : host->CallsTo("TGE")) out.push_back(std::get<std::string>(c.args.at(0)));
        return out;
    }
    size_t EventCount(const std::string& name) const {
        auto names = EventNames();
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }

    // Ticks 0.1 s frames, 2 ms of real time apart, until the condition holds;
    // downloads and file reads finish in real time (slowly on a busy machine
    // or under a sanitizer), so only a generous real-time bound gives up.
    bool TickUntil(const std::function<bool()>& done) {
        return nettest::TickUntil(*player, done, 0.1f, std::chrono::seconds(60),
                                  std::chrono::milliseconds(2));
    }

    // GET requests of a path (the resumable routine also asks for the length).
    size_t Gets(const std::string& path) const {
        size_t n = 0;
        for (auto& r : server.RequestsFor(path)) n += r.method == "GET";
        return n;
    }

    // Ticks until the configuration job has been submitted.
    void RunToConfigurationRequest() {
        ASSERT_TRUE(TickUntil([&] { return log->Contains("downurl:"); }));
    }

    qxtest::HttpTestServer server;
    Bytes update, scrambledUpdate;
    std::string updateSha;
};

}  // namespace

TEST_F(ModuleDownload, NextUseUpdateIsStoredAsBackupAndPromotedAtTheNextStart) {
    Publish(Row("GameMain_25", updateSha));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
    ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate 保存NextUse成功:GameMain"); }));
    EXPECT_EQ(qxtest::ReadFile(Internal("QXHOT_Back_Release_GameMain")), "25|" + updateSha);
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"kvt_download_hu_config", "kvt_download_hu_config_success",
                                        "kvt_dll", "kvt_dll_success"}));
    // The archive was removed after extraction.
    EXPECT_FALSE(fs::exists(Internal("downloadBackUpDll/GameMain/zip/dllName.zip")));

    Restart();
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    auto dll = HotUpdateManager::Instance().hotUpdateDlls[0];
    EXPECT_EQ(dll->chooseState, 1);
    EXPECT_EQ(*dll->dllBytes, update);
    EXPECT_EQ(dll->useSHA, updateSha);
    // Now in use: the same row starts no second download.
    ASSERT_TRUE(TickUntil([&] { return log->Count("HotUpdate:OnDownloadConfigSuccess") == 2; }));
    for (int i = 0; i < 10; ++i) player->Tick(0.1f);
    EXPECT_EQ(Gets(kModulePath), 1u);
}

TEST_F(ModuleDownload, TamperedArchiveStoresNothing) {
    Publish(Row("GameMain_25", std::string(128, 'a')));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_dll_success") == 1; }));
    for (int i = 0; i < 5; ++i) player->Tick(0.1f);
    EXPECT_FALSE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));
    EXPECT_FALSE(fs::exists(Internal("Release_BackUp_GameMain.dll.bytes")));
    EXPECT_FALSE(log->Contains("保存NextUse成功"));
    // Neither the archive nor its unzipped copy stays on the disk.
    EXPECT_FALSE(fs::exists(Internal("downloadBackUpDll/GameMain/unzip")));
    EXPECT_FALSE(fs::exists(Internal("downloadBackUpDll/GameMain/zip/dllName.zip")));
}

TEST_F(ModuleDownload, RowsThatStartNoDownload) {
    struct Case {
        const char* name;
        std::string rows;
        const char* deviceId;
    };
    const std::string packagedSha = HotUpdateManager::GetSHA(Scrambled(ModuleImage()));
    const Case cases[] = {
        {"equal digest", Row("GameMain_25", packagedSha), "device-1"},
        {"no row for this build", Row("GameMain_24", updateSha), "device-1"},
        {"percent 0", Row("GameMain_25", updateSha, "0"), "device-1"},
        {"other country", Row("GameMain_25", updateSha, "100", "1", "FR#DE"), "device-1"},
        {"whitelist row for another device", Row("GameMain_25_QXWL", updateSha), "device-1"},
        {"percent not a number", Row("GameMain_25", updateSha, "x"), "device-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        HotUpdateInfo::percentDictionary.reset();
        host->Clear();
        log->Clear();
        server.ClearRequests();
        host->SetAnswer("com.zarp.sdk.base.QXSDK", "gDID", std::string(c.deviceId));
        Publish(c.rows);
        BuildScene();
        ASSERT_TRUE(RunToHandOver());
        ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate:OnDownloadConfigSuccess"); }));
        for (int i = 0; i < 10; ++i) player->Tick(0.1f);
        EXPECT_EQ(EventCount("kvt_dll"), 0u);
        EXPECT_TRUE(server.RequestsFor(kModulePath).empty());
    }
    // The bad row was skipped with an error and without a draw.
    EXPECT_TRUE(log->Contains("needs integer Percent and NextUse"));
    EXPECT_FALSE(player->prefs().HasKey("HotUpdatePercent"));
}

TEST_F(ModuleDownload, WhitelistedDeviceTakesTheWhitelistRow) {
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "gDID", std::string("windowsTest"));
    Publish(Row("GameMain_25", updateSha, "0") + Row("GameMain_25_QXWL", updateSha, "100"));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate 保存NextUse成功:GameMain"); }));
    EXPECT_EQ(EventCount("kvt_dll"), 1u);
}

TEST_F(ModuleDownload, CountryGateRefusalStillStoresTheDraw) {
    Publish(Row("GameMain_25", updateSha, "100", "1", "FR"));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate percent is : "); }));
    EXPECT_NE(player->prefs().GetString("HotUpdatePercent").rfind("GameMain&25&", 0),
              std::string::npos);
}

TEST_F(ModuleDownload, RefusedConfigurationEndsInTheFailureHook) {
    server.AddFile(kConfigPath, "Key,Url,Url\nGameMain_25,a,b\n");
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate:OnDownloadConfigFailed"); }));
    EXPECT_FALSE(log->Contains("HotUpdate:OnDownloadConfigSuccess"));
}

TEST_F(ModuleDownload, DownloadErrorRunsTheFailureHookBeforeTheFailureEvent) {
    server.SetFault(kConfigPath, Fault{.status = 404, .body = "missing"});
    std::vector<std::string> sequence;
    int sink = platform::Log::AddSink([&](platform::LogLevel, std::string_view text) {
        if (text == "HotUpdate:OnDownloadConfigFailed") sequence.emplace_back(text);
    });
    host->SetHandler("com.zarp.sdk.base.QXSDK", "TGE",
                     [&](const platform::RecordingJavaHost::Call& call) {
                         sequence.push_back("event " + std::get<std::string>(call.args.at(0)));
                         return platform::JavaResult{};
                     });
    auto launcher = BuildScene();
    RunToConfigurationRequest();
    // The three attempts of the direct routine take longer than the 5 s
    // count-down; give the error path room to show its order.
    launcher->curTimingForConfig = 60;
    ASSERT_TRUE(TickUntil([&] { return sequence.size() >= 3; }));
    platform::Log::RemoveSink(sink);
    EXPECT_EQ(sequence, (std::vector<std::string>{"event kvt_download_hu_config",
                                                  "HotUpdate:OnDownloadConfigFailed",
                                                  "event kvt_download_hu_config_fail"}));
    auto fail = host->CallsTo("TGE").back();
    EXPECT_NE(std::get<std::string>(fail.args.at(1)).find("\"Response\": "), std::string::npos);
}

TEST_F(ModuleDownload, ConfigurationArrivingAfterFiveSecondsIsIgnored) {
    Publish(Row("GameMain_25", updateSha));
    server.SetFault(kConfigPath, Fault{.answer_delay = std::chrono::milliseconds(1500)});
    BuildScene();
    RunToConfigurationRequest();
    // Sixty 0.1 s frames in far less real time than the answer takes.
    for (int i = 0; i < 60; ++i) player->Tick(0.1f);
    EXPECT_TRUE(log->Contains("HotUpdate NormalModeDownloadOutTime"));
    EXPECT_EQ(log->Count("HotUpdate:OnDownloadConfigFailed"), 1u);
    // The late answer arrives and changes nothing.
    auto start = std::chrono::steady_clock::now();
    TickUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(3); });
    EXPECT_FALSE(log->Contains("HotUpdate:OnDownloadConfigSuccess"));
    EXPECT_EQ(log->Count("HotUpdate:OnDownloadConfigFailed"), 1u);
    EXPECT_TRUE(HandedOver());
}

TEST_F(ModuleDownload, ImmediateModeLoadsTheDownloadedModuleInThisStart) {
    HotUpdateInfo::isSkipDownload = false;
    std::vector<int> progress;
    BuildScene();
    Publish(Row("GameMain_25", updateSha, "100", "0"));
    player->Tick(0.1f);
    HotUpdateCallBack::dllProgressCallBack = [&](int n, std::string) { progress.push_back(n); };
    // The host program's observer is told the same progress as the screen.
    std::vector<std::pair<int, std::string>> observed;
    HotUpdateCallBack::dllProgressObserver = [&](int n, const std::string& name) {
        observed.emplace_back(n, name);
    };
    ASSERT_TRUE(RunToHandOver());
    auto dll = HotUpdateManager::Instance().hotUpdateDlls[0];
    EXPECT_EQ(*dll->dllBytes, update);
    EXPECT_EQ(qxtest::ReadFile(Internal("QXHOT_Release_GameMain")), "25|" + updateSha);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    ASSERT_EQ(observed.size(), progress.size());
    for (size_t i = 0; i < observed.size(); ++i) {
        EXPECT_EQ(observed[i].first, progress[i]);
        EXPECT_EQ(observed[i].second, "GameMain");
    }
}

TEST_F(ModuleDownload, ImmediateModeTriesThreeTimesOnADigestMismatch) {
    HotUpdateInfo::isSkipDownload = false;
    Publish(Row("GameMain_25", std::string(128, 'b'), "100", "0"));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_EQ(Gets(kModulePath), 3u);
    EXPECT_EQ(EventCount("kvt_dll"), 3u);
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
    EXPECT_FALSE(fs::exists(Internal("QXHOT_Release_GameMain")));
    EXPECT_FALSE(fs::exists(Internal("downloadDll/GameMain/unzip")));
}

TEST_F(ModuleDownload, ImmediateDownloadThatTimesOutIsAbandoned) {
    HotUpdateInfo::isSkipDownload = false;
    Publish(Row("GameMain_25", updateSha, "100", "0"));
    server.SetFault(kModulePath, Fault{.answer_delay = std::chrono::milliseconds(1500)});
    BuildScene();
    ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_dll") == 1; }));
    // Sixty seconds of frames pass before the server answers.
    for (int i = 0; i < 610 && EventCount("kvt_dll_time_out") == 0; ++i) player->Tick(0.1f);
    EXPECT_EQ(EventCount("kvt_dll_time_out"), 1u);
    ASSERT_TRUE(RunToHandOver());
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
    auto start = std::chrono::steady_clock::now();
    TickUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(3); });
    EXPECT_EQ(EventCount("kvt_dll_time_out"), 1u);
    EXPECT_EQ(EventCount("kvt_dll_success"), 0u);
    EXPECT_EQ(EventCount("kvt_dll_fail"), 0u);
    EXPECT_TRUE(HotUpdateManager::Instance().haveTimeOutDll.count("GameMain"));
}

TEST_F(ModuleDownload, NextUseJobsOfTwoModulesRunSideBySide) {
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    auto& manager = HotUpdateManager::Instance();
    std::string rows;
    for (const char* name : {"A", "B"}) {
        auto path = std::string("/modules/") + name + ".zip";
        server.AddFile(path, ZipOf(std::string(name) + "_25.dll.bytes", scrambledUpdate));
        rows += std::string(name) + "_25," + server.Url(path) + "," + updateSha + ",100,1,ALL\n";
    }
    manager.configTable = std::shared_ptr<HotCSVTable>(
        HotCSVTable::CreateTable("hotConfig", "Key,Url,SHA,Percent,NextUse,Country\n" + rows));
    manager.BackUpDownlodDll(std::make_shared<DllVersion>("A", 25, ""), "A_25");
    manager.BackUpDownlodDll(std::make_shared<DllVersion>("B", 25, ""), "B_25");
    ASSERT_TRUE(TickUntil([&] {
        return log->Contains("HotUpdate 保存NextUse成功:A") &&
               log->Contains("HotUpdate 保存NextUse成功:B");
    }));
    EXPECT_TRUE(fs::exists(Internal("Release_BackUp_A.dll.bytes")));
    EXPECT_TRUE(fs::exists(Internal("Release_BackUp_B.dll.bytes")));
}

TEST_F(ModuleDownload, ArchiveWithoutTheModuleFileIsAMismatchNotACrash) {
    server.AddFile(kModulePath, ZipOf("Other.dll.bytes", scrambledUpdate));
    // Immediate mode: counted as a digest mismatch, three attempts, packaged module.
    HotUpdateInfo::isSkipDownload = false;
    Publish(Row("GameMain_25", updateSha, "100", "0"));
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    EXPECT_EQ(Gets(kModulePath), 3u);
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());

    // Next-use: nothing is stored, silently.
    Restart();
    HotUpdateInfo::isSkipDownload = true;
    Publish(Row("GameMain_25", updateSha));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_dll_success") == 4; }));
    for (int i = 0; i < 5; ++i) player->Tick(0.1f);
    EXPECT_FALSE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));
}

TEST_F(ModuleDownload, LocalDebugModeTakesTheConfigurationAndModuleFilesDirectly) {
    HotUpdateInfo::isLocalDebug = true;
    HotUpdateInfo::ConfigDownloadMode = 2;  // through the bootstrap's own downloader
    HotUpdateInfo::LocalConfigUrl = server.Url("/local/HotUpdateConfig2_android.csv");
    server.AddFile("/local/GameMain_25.dll.bytes",
                   std::string(scrambledUpdate.begin(), scrambledUpdate.end()));
    server.AddFile("/local/HotUpdateConfig2_android.csv",
                   "Key,Url,SHA,Percent,NextUse,Country\nGameMain_25," +
                       server.Url("/local/GameMain_25.dll.bytes") + "," + updateSha +
                       ",100,1,ALL\n");
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return log->Contains("HotUpdate 保存NextUse成功:GameMain"); }));
    EXPECT_TRUE(log->Contains("CreateDownload : " + HotUpdateInfo::LocalConfigUrl));
    EXPECT_TRUE(server.RequestsFor(kConfigPath).empty());
}

TEST(LocalDownloader, ABodyPastTheLimitFailsTheDownload) {
    platform::Log::SetConsole(false);
    platform::Player player;
    qxtest::HttpTestServer server;
    server.AddFile("/big", std::string(5000, 'x'));
    server.AddFile("/small", std::string(4000, 'y'));
    std::vector<std::string> got;
    for (const char* path : {"/big", "/small"})
        LocalDownloader::CreateDownload(
            server.Url(path),
            [&got, path](const Bytes& data) {
                got.push_back(path + std::string(" ") + std::to_string(data.size()));
            },
            [&got, path](const std::string& why) { got.push_back(path + std::string(" ") + why); },
            4096);
    ASSERT_TRUE(nettest::TickUntil(
        player, [&] { return got.size() == 2; }, 0.1f, std::chrono::seconds(60),
        std::chrono::milliseconds(5)));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"/big the body is larger than the limit of 4096 bytes",
                                             "/small 4000"}));
}

TEST(LocalDownloader, EachDownloadKeepsItsOwnCallbacks) {
    platform::Log::SetConsole(false);
    platform::Player player;
    qxtest::HttpTestServer server;
    server.AddFile("/a", "first");
    server.AddFile("/b", "second");
    std::vector<std::string> got;
    for (const char* path : {"/a", "/b", "/missing"}) {
        LocalDownloader::CreateDownload(
            server.Url(path),
            [&got, path](const Bytes& data) {
                got.push_back(path + std::string("=") + std::string(data.begin(), data.end()));
            },
            [&got, path](const std::string&) { got.push_back(path + std::string(" failed")); });
    }
    ASSERT_TRUE(nettest::TickUntil(
        player, [&] { return got.size() == 3; }, 0.1f, std::chrono::seconds(60),
        std::chrono::milliseconds(5)));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"/a=first", "/b=second", "/missing failed"}));
}

TEST_F(ModuleDownload, WithoutSkipTheModuleLoadsWhenTheConfigurationTimesOut) {
    HotUpdateInfo::isSkipDownload = false;
    Publish(Row("GameMain_25", updateSha, "100", "0"));
    server.SetFault(kConfigPath, Fault{.answer_delay = std::chrono::milliseconds(3000)});
    BuildScene();
    RunToConfigurationRequest();
    // 0.1 s frames, far faster than the server answers: nothing loads before 5 s.
    for (int i = 0; i < 48; ++i) player->Tick(0.1f);
    EXPECT_FALSE(HandedOver());
    for (int i = 0; i < 5 && !HandedOver(); ++i) player->Tick(0.1f);
    EXPECT_TRUE(HandedOver());
    EXPECT_TRUE(log->Contains("HotUpdate NormalModeDownloadOutTime"));
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
}

TEST_F(ModuleDownload, PlainHttpConfigurationAddressOffLoopbackIsRefused) {
    HotUpdateInfo::CdnBaseUrl = "http://cdn.example.invalid";
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_download_hu_config_fail") == 1; }));
    EXPECT_TRUE(log->Contains("configuration address refused"));
    EXPECT_TRUE(log->Contains("HotUpdate:OnDownloadConfigFailed"));
    // Nothing was asked of the network.
    EXPECT_FALSE(log->Contains("downurl:"));
    EXPECT_EQ(EventCount("kvt_download_hu_config_success"), 0u);
}

// The loopback CDN redirects the configuration to a plain-HTTP address off
// loopback: the hop is refused like such a first address, the download fails
// and the target is never asked; with allowPlainHttpCdn the hop is followed.
TEST_F(ModuleDownload, ConfigurationRedirectedOffLoopbackIsRefusedUnlessAllowed) {
    qxtest::HttpTestServer far;
    far.AddFile("/hotfix.csv",
                "Key,Url,SHA,Percent,NextUse,Country\n" + Row("GameMain_25", updateSha));
    server.SetFault(
        kConfigPath,
        Fault{.status = 302, .extra_headers = {{"Location", OffLoopback(far, "/hotfix.csv")}}});
    // The bootstrap's plain GETs; the demo module, once handed over, fetches
    // the same address on its own with ranged requests.
    const auto configGets = [&far] {
        size_t n = 0;
        for (const auto& r : far.RequestsFor("/hotfix.csv"))
            n += r.method == "GET" && !r.Header("Range");
        return n;
    };
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        Restart();
        host->Clear();
        log->Clear();
        far.ClearRequests();
        HotUpdateInfo::allowPlainHttpCdn = allow;
        auto launcher = BuildScene();
        RunToConfigurationRequest();
        // Room for every attempt of the direct routine within the count-down.
        launcher->curTimingForConfig = 60;
        if (!allow) {
            ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_download_hu_config_fail") == 1; }));
            auto fail = host->CallsTo("TGE").back();
            EXPECT_NE(std::get<std::string>(fail.args.at(1)).find("address rule"),
                      std::string::npos)
                << std::get<std::string>(fail.args.at(1));
            EXPECT_EQ(configGets(), 0u);
            EXPECT_EQ(EventCount("kvt_download_hu_config_success"), 0u);
            EXPECT_FALSE(fs::exists(Internal("downloadConfig/config.csv")));
        } else {
            ASSERT_TRUE(
                TickUntil([&] { return EventCount("kvt_download_hu_config_success") == 1; }));
            EXPECT_EQ(configGets(), 1u);
        }
    }
}

// A module row whose archive is at a plain-HTTP address off loopback, named
// in the row or reached by a redirect from the loopback CDN: the next-use and
// the immediate download both fail without asking it (the packaged module
// stays in use); with allowPlainHttpCdn the archive is fetched from there
// and stored.
TEST_F(ModuleDownload, ModuleRedirectedOffLoopbackIsRefusedUnlessAllowed) {
    qxtest::HttpTestServer far;
    far.AddFile("/GameMain_25.zip", ZipOf("GameMain_25.dll.bytes", scrambledUpdate));
    server.SetFault("/modules/moved.zip",
                    Fault{.status = 302,
                          .extra_headers = {{"Location", OffLoopback(far, "/GameMain_25.zip")}}});
    const struct {
        const char* name;
        bool nextUse, allow, redirected;
    } cases[] = {{"redirected, next use, refused", true, false, true},
                 {"redirected, immediate, refused", false, false, true},
                 {"redirected, next use, allowed", true, true, true},
                 {"named, next use, refused", true, false, false},
                 {"named, immediate, refused", false, false, false},
                 {"named, next use, allowed", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the packaged module alone.
        for (const auto* file :
             {&qxtest::kModule, &qxtest::kRecord, &qxtest::kBackup, &qxtest::kBackupRecord})
            fs::remove(Internal(*file));
        const std::string row = "GameMain_25," +
                                (c.redirected ? server.Url("/modules/moved.zip")
                                              : OffLoopback(far, "/GameMain_25.zip")) +
                                "," + updateSha;
        Restart();
        host->Clear();
        log->Clear();
        far.ClearRequests();
        server.ClearRequests();
        HotUpdateInfo::allowPlainHttpCdn = c.allow;
        HotUpdateInfo::isSkipDownload = c.nextUse;
        Publish(row + ",100," + (c.nextUse ? "1" : "0") + ",ALL\n");
        BuildScene();
        ASSERT_TRUE(RunToHandOver(3000)) << chainFailure;
        if (c.allow) {
            ASSERT_TRUE(
                TickUntil([&] { return log->Contains("HotUpdate 保存NextUse成功:GameMain"); }));
            EXPECT_FALSE(far.RequestsFor("/GameMain_25.zip").empty());
            continue;
        }
        // Next use: one failed job; immediate: three attempts, then the packaged module.
        const size_t failures = c.nextUse ? 1u : 3u;
        ASSERT_TRUE(TickUntil([&] { return EventCount("kvt_dll_fail") >= failures; }));
        for (int i = 0; i < 10; ++i) player->Tick(0.1f);
        EXPECT_EQ(EventCount("kvt_dll_fail"), failures);
        EXPECT_EQ(EventCount("kvt_dll_success"), 0u);
        EXPECT_TRUE(far.Requests().empty());
        EXPECT_EQ(server.RequestsFor("/modules/moved.zip").empty(), !c.redirected);
        EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
        EXPECT_FALSE(fs::exists(Internal("QXHOT_Back_Release_GameMain")));
        EXPECT_FALSE(fs::exists(Internal("QXHOT_Release_GameMain")));
    }
}

// The local-debug downloader follows a redirect only where the
// configuration's rule allows: on loopback, or off it with allowPlainHttpCdn.
TEST(LocalDownloader, ARedirectGoesOnlyWhereTheConfigurationRuleAllows) {
    platform::Log::SetConsole(false);
    platform::Player player;
    qxtest::HttpTestServer server, far;
    far.AddFile("/config.csv", "far config");
    server.SetFault("/near",
                    Fault{.status = 302, .extra_headers = {{"Location", far.Url("/config.csv")}}});
    server.SetFault(
        "/off",
        Fault{.status = 302, .extra_headers = {{"Location", OffLoopback(far, "/config.csv")}}});
    const struct {
        const char* path;
        bool allow;
        const char* result;
        size_t asked;  // requests that reached the far server
    } cases[] = {{"/near", false, "far config", 1},
                 {"/off", false, "failed", 0},
                 {"/off", true, "far config", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.allow ? " allowed" : ""));
        far.ClearRequests();
        HotUpdateInfo::allowPlainHttpCdn = c.allow;
        std::optional<std::string> got;
        LocalDownloader::CreateDownload(
            server.Url(c.path),
            [&got](const Bytes& data) { got.emplace(data.begin(), data.end()); },
            [&got](const std::string&) { got = "failed"; });
        for (int i = 0; i < 500 && !got; ++i) {
            player.Tick(0.1f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(far.Requests().size(), c.asked);
    }
    HotUpdateInfo::Reset();
}

TEST(ConfigAddress, HttpsAlwaysPlainHttpOnlyOnLoopbackOrWhenAllowed) {
    HotUpdateInfo::Reset();
    EXPECT_EQ(HotUpdateInfo::CdnBaseUrl.rfind("https://", 0), 0u) << HotUpdateInfo::CdnBaseUrl;
    struct Case {
        const char* url;
        bool allowed;        // with the built-in settings
        bool allowedByFlag;  // with allowPlainHttpCdn on
    };
    const Case cases[] = {
        {"https://cdn.example.com/prod/hotfix/x.csv", true, true},
        {"HTTPS://cdn.example.com", true, true},
        {"http://cdn.example.com/prod/hotfix/x.csv", false, true},
        {"http://127.0.0.1:8000/x.csv", true, true},
        {"http://127.200.3.4/x.csv", true, true},
        {"HTTP://LocalHost:80/x.csv", true, true},
        {"http://[::1]:8080/x.csv", true, true},
        {"http://[::2]/x.csv", false, true},
        {"http://128.0.0.1/x.csv", false, true},
        // The host is what follows the user part, not what precedes it.
        {"http://127.0.0.1@evil.example/x.csv", false, true},
        {"http://127.0.0.1.evil.example/x.csv", false, true},
        {"http://localhost.evil.example/", false, true},
        {"ftp://127.0.0.1/x.csv", false, false},
        {"file:///data/x.csv", false, false},
        {"127.0.0.1/x.csv", false, false},
        {"", false, false},
    };
    for (bool flag : {false, true}) {
        HotUpdateInfo::allowPlainHttpCdn = flag;
        for (const auto& c : cases)
            EXPECT_EQ(HotUpdateInfo::IsAllowedConfigAddress(c.url),
                      flag ? c.allowedByFlag : c.allowed)
                << c.url << " flag " << flag;
    }
    HotUpdateInfo::Reset();
    EXPECT_FALSE(HotUpdateInfo::allowPlainHttpCdn);
}

TEST_F(ModuleDownload, ConfigurationLargerThanTheDownloadLimitFails) {
    using QXGameFramework::Download::DownloadFileMac;
    auto saved = DownloadFileMac::Settings();
    auto settings = saved;
    settings.maxConfigBytes = 64;  // the row alone is longer
    DownloadFileMac::SetSettings(settings);
    Publish(Row("GameMain_25", updateSha));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    bool failed = TickUntil([&] { return EventCount("kvt_download_hu_config_fail") == 1; });
    DownloadFileMac::SetSettings(saved);
    ASSERT_TRUE(failed);
    EXPECT_EQ(EventCount("kvt_download_hu_config_success"), 0u);
    EXPECT_EQ(EventCount("kvt_dll"), 0u);
    EXPECT_FALSE(fs::exists(Internal("downloadConfig/config.csv")));
}
