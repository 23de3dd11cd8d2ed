#include "sdk/exception_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/java/java_exception.h"
#include "sdk/sdk_tool_4qx.h"
#include "sdk/sdk_tool_extra.h"
#include "sdk_test_util.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using platform::JavaArg;
using platform::LogKind;
using QXGameFrameworkHelper::SDK::ExceptionManager;
using QXGameFrameworkHelper::SDK::SdkTool4QX;
using QXGameFrameworkHelper::SDK::SdkToolExtra;
using sdktest::kSdk;

namespace {

// Code points of a UTF-8 text.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

class ExceptionManagerTest : public sdktest::SdkTest {
  protected:
    static constexpr const char* kBody = "Device: Pixel ü\nApp: 1.0";
    static constexpr const char* kId = "tga-7f3e";

    void SetUp() override {
        SdkTest::SetUp();
        host->SetAnswer(kSdk, "GInPth", dir.path().string());
        host->SetAnswer(kSdk, "gtTGDID", std::string(kId));
        host->SetAnswer(kSdk, "gElBd", std::string(kBody));
    }

    ExceptionManager& Start() {
        auto* manager = ExceptionManager::GetInstance();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    fs::path Counter() const { return dir.path() / "exceptionCount.dat"; }
    fs::path Reports() const { return dir.path() / "Exception"; }
    std::set<std::string> ReportFiles() const {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(Reports())) names.insert(e.path().filename());
        return names;
    }
    // The properties of every "kvt_game_exception" event sent.
    std::vector<nlohmann::ordered_json> Events() const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& call : host->CallsTo("TGE")) {
            EXPECT_EQ(std::get<std::string>(call.args.at(0)), "kvt_game_exception");
            out.push_back(nlohmann::ordered_json::parse(std::get<std::string>(call.args.at(1))));
        }
        return out;
    }
    std::size_t Uploads() const { return host->CallsTo("ulFiEF").size(); }

    qxtest::TempDir dir;
};

TEST_F(ExceptionManagerTest, TheStoredNumberGivesTheNextReportNumber) {
    struct Case {
        const char* name;
        std::optional<std::string> counter;
        int next;
    };
    for (const auto& c : std::vector<Case>{{"7", "7", 8},
                                           {"blank-padded", " 12 ", 13},
                                           {"0", "0", 2},
                                           {"-3", "-3", 2},
                                           {"abc", "abc", 2},
                                           {"empty", "", 2},
                                           {"overflow", "99999999999", 2},
                                           {"one below the largest", "2147483646", 2147483647},
                                           // The number stays at the top, never wrapping.
                                           {"the largest", "2147483647", 2147483647},
                                           {"missing", std::nullopt, 2}}) {
        SCOPED_TRACE(c.name);
        fs::remove(Counter());
        if (c.counter) qxtest::WriteFile(Counter(), *c.counter);
        ExceptionManager manager;
        manager._exceptionCountPath = Counter();
        manager._exceptionRootPath = Reports();
        fs::create_directories(Reports());
        manager._exceptionCount = manager.GetDataNum();
        manager.AddExceptionMessage("boom", "at Game.Update()", LogKind::Error, false);
        EXPECT_EQ(qxtest::ReadFile(Counter()), std::to_string(c.next));
        EXPECT_TRUE(fs::exists(Reports() / (std::string(kId) + "#" + std::to_string(c.next))));
        EXPECT_FALSE(fs::exists(Counter().string() + ".tmp"));
    }
}

TEST_F(ExceptionManagerTest, StartEmptiesTheReportFolderAndReadsTheCounter) {
    qxtest::WriteFile(Reports() / "old#3", "x");
    qxtest::WriteFile(Reports() / "sub" / "deep", "y");
    qxtest::WriteFile(Counter(), "41");
    auto& manager = Start();
    EXPECT_TRUE(fs::is_directory(Reports()));
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(manager._exceptionCount, 41);
    EXPECT_EQ(manager._exceptionRootPath, Reports());
    EXPECT_EQ(manager._exceptionCountPath, Counter());
    EXPECT_EQ(manager.GetLastestFilePath(), (Reports() / "tga-7f3e#41").string());
    EXPECT_NE(SdkTool4QX::GetInstance(), nullptr);
}

TEST_F(ExceptionManagerTest, ALinkInPlaceOfTheReportFolderIsReplacedNotFollowed) {
    qxtest::TempDir elsewhere;
    qxtest::WriteFile(elsewhere.path() / "keep.txt", "precious");
    qxtest::WriteFile(elsewhere.path() / "sub" / "deep", "also");
    fs::create_directory_symlink(elsewhere.path(), Reports());
    Start();
    EXPECT_EQ(qxtest::ReadFile(elsewhere.path() / "keep.txt"), "precious");
    EXPECT_TRUE(fs::exists(elsewhere.path() / "sub" / "deep"));
    EXPECT_FALSE(fs::is_symlink(Reports()));
    EXPECT_TRUE(fs::is_directory(Reports()));
    EXPECT_TRUE(ReportFiles().empty());
    // Reports go to the new folder, not to the link's old target.
    platform::Log::Error("after the link");
    EXPECT_EQ(ReportFiles(), (std::set<std::string>{"tga-7f3e#2"}));
    EXPECT_FALSE(fs::exists(elsewhere.path() / "tga-7f3e#2"));
}

TEST_F(ExceptionManagerTest, ErrorsAndExceptionsReportOtherKindsDoNot) {
    Start();
    platform::Log::Warning("a warning");
    platform::Log::Info("a plain line");
    platform::Log::Assert("an assert");
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(fs::exists(Counter()));

    platform::Log::Error("Lost the save ü");
    platform::Log::Exception("NullReferenceException: hero", "at Hero.Jump()\nat Game.Tick()");
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(ReportFiles(), (std::set<std::string>{"tga-7f3e#2", "tga-7f3e#3"}));
    EXPECT_EQ(qxtest::ReadFile(Counter()), "3");
    EXPECT_EQ(Uploads(), 2u);

    const std::string report = qxtest::ReadFile(Reports() / "tga-7f3e#3");
    EXPECT_EQ(report.rfind("release \n", 0), 0u);
    const std::string tail = std::string("\n") + kBody +
                             "\n\nNullReferenceException: hero\nat Hero.Jump()\nat Game.Tick()";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    // "release \n" + MM/dd/yyyy HH:mm:ss
    EXPECT_EQ(report.size(), 9 + 19 + tail.size());
    EXPECT_EQ(report[11], '/');

    // The event: launcherTime first, then the report in one piece.
    auto it = events[1].begin();
    EXPECT_EQ(it.key(), "launcherTime");
    EXPECT_TRUE(it->is_number());
    EXPECT_EQ((++it).key(), "record0");
    EXPECT_EQ(it->get<std::string>(), report);

    auto upload = host->CallsTo("ulFiEF").at(1);
    EXPECT_EQ(upload.args, (std::vector<JavaArg>{std::string("QXGameFramework"),
                                                 (Reports() / "tga-7f3e#3").string()}));
}

TEST_F(ExceptionManagerTest, ReportsAreSentInPiecesOfAThousandCharactersAtMostTen) {
    auto& manager = Start();
    // The text before the message: "release \n", date, "\n", body, "\n\n".
    const std::size_t head = 9 + 19 + 1 + CodePoints(kBody) + 2;
    for (std::size_t total : {std::size_t(2345), std::size_t(25000)}) {
        SCOPED_TRACE(total);
        host->Clear();
        std::string message;
        // Two-byte characters, so that bytes and characters disagree.
        for (std::size_t i = 0; i < total - head - 1; ++i) message += i % 3 ? "é" : "x";
        manager.AddExceptionMessage(message, "", LogKind::Error, false);
        ASSERT_EQ(CodePoints(manager.contentStr), total);
        auto events = Events();
        ASSERT_EQ(events.size(), 1u);
        std::vector<std::size_t> lengths;
        std::string joined;
        int index = 0;
        for (auto it = std::next(events[0].begin()); it != events[0].end(); ++it, ++index) {
            EXPECT_EQ(it.key(), "record" + std::to_string(index));
            lengths.push_back(CodePoints(it->get<std::string>()));
            joined += it->get<std::string>();
        }
        if (total == 2345) {
            EXPECT_EQ(lengths, (std::vector<std::size_t>{1000, 1000, 345}));
            EXPECT_EQ(joined, manager.contentStr);
        } else {
            EXPECT_EQ(lengths, std::vector<std::size_t>(10, 1000));
            EXPECT_EQ(joined, manager.contentStr.substr(0, joined.size()));
        }
    }
}

TEST_F(ExceptionManagerTest, AFilteredReportIsSentButLeavesNoFileAndDoesNotCount) {
    auto& manager = Start();
    platform::Log::Exception("IOException", "at java.net.ConnectException: refused");
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "2");
    EXPECT_TRUE(ReportFiles().empty());
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_EQ(manager.messageCount, 0);

    for (const char* text : {"java.net.ProtocolException: unexpected end of stream", "EGL lost",
                             "java.net.SocketTimeoutException", "java.net.UnknownHostException"})
        EXPECT_TRUE(manager.Fileter(text)) << text;
    for (const char* text : {"egl lost", "java.net.Connect", "java.net.protocolexception"})
        EXPECT_FALSE(manager.Fileter(text)) << text;
}

TEST_F(ExceptionManagerTest, AfterTwentyWrittenReportsNothingMoreHappens) {
    auto& manager = Start();
    for (int i = 0; i < 20; ++i) platform::Log::Error("error " + std::to_string(i));
    EXPECT_EQ(ReportFiles().size(), 20u);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "21");
    host->Clear();
    platform::Log::Error("the 21st");
    platform::Log::Exception("and more", "at x");
    EXPECT_TRUE(host->CallsTo("TGE").empty());
    EXPECT_EQ(qxtest::ReadFile(Counter()), "21");
    EXPECT_EQ(manager.messageCount, 20);
}

TEST_F(ExceptionManagerTest, FailingUploadsStillStopAtTwentyFiles) {
    Start();
    host->SetException(kSdk, "ulFiEF", "java.io.IOException: no network");
    for (int i = 0; i < 25; ++i) platform::Log::Error("error " + std::to_string(i));
    EXPECT_EQ(ReportFiles().size(), 20u);
    EXPECT_EQ(Events().size(), 20u);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "21");
}

TEST_F(ExceptionManagerTest, ReportsWhoseFilesCannotBeWrittenStillStopAtTwenty) {
    // A regular file in place of the report folder: no report file can be
    // written, yet each report counts toward the limit of the run.
    qxtest::WriteFile(Reports(), "not a folder");
    auto& manager = Start();
    for (int i = 0; i < 60; ++i) platform::Log::Error("error " + std::to_string(i));
    EXPECT_EQ(Events().size(), 20u);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "21");
    EXPECT_EQ(manager.messageCount, 20);
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_EQ(qxtest::ReadFile(Reports()), "not a folder");
}

TEST_F(ExceptionManagerTest, FilteredReportsStopAtTheirOwnLimit) {
    auto& manager = Start();
    for (int i = 0; i < 25; ++i) platform::Log::Error("java.net.UnknownHostException: cdn");
    EXPECT_EQ(Events().size(), 20u);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "21");
    EXPECT_EQ(manager.filteredCount, 20);
    // Unfiltered errors still make reports.
    platform::Log::Error("a real fault");
    EXPECT_EQ(ReportFiles(), (std::set<std::string>{"tga-7f3e#22"}));
}

TEST_F(ExceptionManagerTest, FourThreadsReportingAtOnceGetDistinctConsecutiveNumbers) {
    Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 4; ++i)
                platform::Log::Error("thread " + std::to_string(t) + " error " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> expected;
    for (int n = 2; n <= 17; ++n) expected.insert("tga-7f3e#" + std::to_string(n));
    EXPECT_EQ(ReportFiles(), expected);
    EXPECT_EQ(qxtest::ReadFile(Counter()), "17");
    EXPECT_EQ(Events().size(), 16u);
    EXPECT_EQ(Uploads(), 16u);
}

TEST_F(ExceptionManagerTest, TheReportsOwnLogLineAndItsFailuresMakeNoFurtherReport) {
    Start();
    host->SetException(kSdk, "ulFiEF", "java.io.IOException: no network");
    platform::Log::Error("first fault");
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_TRUE(log.Contains("ExceptionManager: report failed"));
    EXPECT_TRUE(log.Contains("SdkTool4QX : {\"launcherTime\""));
    // The file was written, so it counts toward the limit.
    EXPECT_EQ(ExceptionManager::GetInstance()->messageCount, 1);

    // Called directly on the main thread, the facade's log line comes back
    // through the hook on the same thread and takes the lock again; the
    // failing upload then reaches the caller.
    host->Clear();
    EXPECT_THROW(ExceptionManager::GetInstance()->AddExceptionMessage("direct", "at y",
                                                                      LogKind::Exception, true),
                 platform::JavaException);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(Uploads(), 1u);
}

TEST_F(ExceptionManagerTest, ADistinctIdCannotLeadTheReportOutOfItsFolder) {
    host->SetAnswer(kSdk, "gtTGDID", std::string("../../escape\\x"));
    Start();
    platform::Log::Error("fault");
    EXPECT_EQ(ReportFiles(), (std::set<std::string>{".._.._escape_x#2"}));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
}

TEST_F(ExceptionManagerTest, OffAndroidStartStopsAtTheStorageFolderAndReportsNothing) {
    platform::JavaBridge::SetAndroid(false);
    ExceptionManager::GetInstance();
    EXPECT_TRUE(log.Contains("ExceptionManager Init: "));
    platform::JavaBridge::SetAndroid(true);
    host->Clear();
    platform::Log::Error("fault");
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(ExceptionManagerTest, ASecondCopyDoesNotReportTwice) {
    Start();
    auto other = platform::SceneObject::Create("Placed by hand");
    other->AddComponent<ExceptionManager>();
    platform::Log::Error("once");
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(ReportFiles().size(), 1u);
}

TEST_F(ExceptionManagerTest, ADestroyedManagerStopsWatching) {
    Start();
    ExceptionManager::DestroyInstance();
    player.Tick(0.1f);
    host->Clear();
    platform::Log::Error("after");
    EXPECT_TRUE(host->Calls().empty());
}

using SdkToolTest = sdktest::SdkTest;

TEST_F(SdkToolTest, TGAEventPairsKeysWithValuesBoundedByTheShorterArray) {
    using QXGameFramework::Json::JsonProperty;
    SdkTool4QX::TGAEvent("kvt_a", std::vector<std::string>{"level", "name", "extra"},
                         std::vector<JsonProperty>{JsonProperty(3), JsonProperty("Zoë")});
    SdkTool4QX::TGAEvent("kvt_b", std::nullopt, std::vector<JsonProperty>{JsonProperty(1)});
    SdkTool4QX::TGAEvent("kvt_c", std::vector<std::string>{"k"}, std::nullopt);
    SdkTool4QX::TGAEvent(
        "kvt_d", std::vector<std::string>{"a", "b"},
        std::vector<JsonProperty>{JsonProperty(0.1f), JsonProperty(true), JsonProperty(7)});
    auto calls = host->CallsTo("TGE");
    ASSERT_EQ(calls.size(), 4u);
    auto props = [&](int i) { return std::get<std::string>(calls[i].args[1]); };
    EXPECT_EQ(calls[0].args[0], JavaArg(std::string("kvt_a")));
    auto first = nlohmann::ordered_json::parse(props(0));
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first["level"], 3);
    EXPECT_EQ(first["name"], "Zoë");
    EXPECT_EQ(props(1), "");
    EXPECT_EQ(props(2), "");
    auto last = nlohmann::json::parse(props(3));
    EXPECT_EQ(last.size(), 2u);
    EXPECT_NEAR(last["a"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(last["b"], true);
    EXPECT_TRUE(log.Contains("SdkTool4QX : " + props(0)));
}

TEST_F(SdkToolTest, TheFacadePassesThroughToTheWrapper) {
    host->SetAnswer(kSdk, "GInPth", std::string("/data/ü"));
    host->SetAnswer(kSdk, "gtTGDID", std::string("id-1"));
    host->SetAnswer(kSdk, "gElBd", std::string("body"));
    auto* tool = SdkTool4QX::GetInstance();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->_gamePlatform, "android");
    EXPECT_EQ(tool->GetInternalPath(), "/data/ü");
    EXPECT_EQ(tool->GetTGADistinctID(), "id-1");
    EXPECT_EQ(tool->GetEmailBody(), "body");
    tool->UploadFirebaseExceptionFile("g", "/p/f#2");
    EXPECT_EQ(host->CallsTo("ulFiEF").at(0).args,
              (std::vector<JavaArg>{std::string("g"), std::string("/p/f#2")}));
}

TEST_F(SdkToolTest, SdkToolExtraMakesItsHandleAtConstructionAndCallsTheToolClass) {
    constexpr const char* kExtra = "com.tolvane.gameframework.GameAndroidToolExtra";
    host->SetAnswer(kExtra, "getInternalPath", std::string("/data/extra"));
    auto* extra = SdkToolExtra::GetInstance();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(host->ClassLookups(kExtra), 1u);
    EXPECT_EQ(extra->getAndroidToolExtraJavaClass()->Name(), kExtra);
    extra->MoveTaskToBack();
    EXPECT_EQ(extra->GetInternalPath(), "/data/extra");
    auto back = host->CallsTo("moveTaskToBack");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].className, kExtra);
    EXPECT_TRUE(back[0].args.empty());
    EXPECT_TRUE(back[0].attached);
    EXPECT_EQ(host->ClassLookups(kExtra), 1u);

    platform::JavaBridge::SetAndroid(false);
    EXPECT_EQ(extra->getAndroidToolExtraJavaClass(), nullptr);
    EXPECT_THROW(extra->MoveTaskToBack(), platform::NullReferenceError);
}

}  // namespace
