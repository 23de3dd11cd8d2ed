// A server that drips one byte at a time defeats every idle time-out; the
// low-speed limit and the total deadline of the download settings end such a
// transfer (Run and the routines), and shutdown cancels transfers in flight,
// so that a thread job, a routine and the process at exit never wait for it.
// Short settings keep the tests quick.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/qxgf_helper.h"
#include "net/download_file_mac.h"
#include "net/download_manager.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/http/http_shutdown.h"
#include "platform/http/web_request.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadMacState;
using QXGameFramework::Download::DownloadManager;
using QXGameFramework::Download::DownloadSettings;
using QXGameFramework::Download::DownloadUnitPtr;

constexpr size_t kDripSize = 100000;

class Host : public platform::Behaviour {};

// Serves "/drip.bin" of kDripSize bytes, one byte a second (more than a day
// in all); HEAD answers at once. The pause ends early when the server stops.
class DripServer {
  public:
    DripServer()
        : server_([this](const httplib::Request& q, httplib::Response& r) {
              if (q.method == "HEAD") {
                  r.set_content(std::string(kDripSize, 'd'), "application/octet-stream");
                  return;
              }
              r.set_content_provider(
                  kDripSize, "application/octet-stream",
                  [this](size_t offset, size_t, httplib::DataSink& sink) {
                      // The first byte at once, then one a second.
                      for (int i = 0; offset > 0 && i < 100; ++i) {
                          if (server_.Stopping()) return false;
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      }
                      return !server_.Stopping() && sink.is_writable() && sink.write("d", 1);
                  });
          }) {}
    std::string Url() const { return server_.Url("/drip.bin"); }

  private:
    qxtest::ScriptedServer server_;
};

class DownloadLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        saved_ = DownloadFileMac::Settings();
    }
    void TearDown() override {
        DownloadFileMac::SetSettings(saved_);
        platform::HttpShutdown::Reset();
    }
    DownloadUnitPtr Unit(const std::string& name) {
        auto unit = nettest::MakeUnit(drip_.Url(), dir_.path() / (name + ".bin"), name);
        unit->downErrorCount = 1;
        return unit;
    }

    DownloadSettings saved_;
    DripServer drip_;
    qxtest::TempDir dir_;
    platform::Player player_;
};

// Run and the file-writing routines give up on the dripping body, by the
// low-speed limit or by the total deadline, with their usual texts.
TEST_F(DownloadLimitsTest, DrippingBodyEndsTheAttempt) {
    struct Case {
        const char* name;
        int lowSpeed;  // bytes a second over one second; 0: off
        int deadline;  // seconds
        bool routine;
        std::string errorPrefix;
    };
    const std::vector<Case> cases = {
        {"Run, low speed", 1000, 3600, false, "下载中途出错:"},
        {"Run, total deadline", 0, 1, false, "下载中途出错:"},
        {"HandlerFile, low speed", 1000, 3600, true,
         "DownloadRoutineHandlerFile 2 downloadRequest 1 " + drip_.Url() + " "},
    };
    auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadSettings settings = saved_;
        settings.lowSpeedBytesPerSecond = c.lowSpeed;
        settings.lowSpeedSeconds = 1;
        settings.totalDeadlineSeconds = c.deadline;
        DownloadFileMac::SetSettings(settings);
        auto unit = Unit("drip");
        auto mac = std::make_shared<DownloadFileMac>(unit);
        if (c.routine) {
            host->StartCoroutine(mac->DownloadRoutineHandlerFile());
            EXPECT_TRUE(
                nettest::TickUntil(player_, [&] { return player_.RunningRoutineCount() == 0; }));
        } else {
            mac->Run();
        }
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        EXPECT_EQ(mac->GetError().rfind(c.errorPrefix, 0), 0u) << mac->GetError();
        EXPECT_GT(mac->GetError().size(), c.errorPrefix.size());
        EXPECT_FALSE(fs::exists(unit->savePath));
    }
}

// Shutdown ends a thread job and a routine that are both in the middle of
// the dripping body (default settings would wait 30 seconds), and refuses
// new transfers until it is reset.
TEST_F(DownloadLimitsTest, ShutdownCancelsTransfersInFlight) {
    auto* manager = DownloadManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> errors;
    auto track = [&](const DownloadUnitPtr& unit) {
        unit->errorFunc = [&](const DownloadUnitPtr&, const std::string& msg) {
            errors.push_back(msg);
        };
        unit->completeFunc = [&](const DownloadUnitPtr&) { errors.push_back("complete"); };
        return unit;
    };
    auto thread = track(Unit("thread"));
    auto routine = track(Unit("routine"));
    manager->RemoveAllList("thread");
    manager->RemoveAllList("routine");
    manager->DownloadAsync(thread);
    manager->DownloadRoutineHandlerFile(routine);
    // Both are receiving the body.
    ASSERT_TRUE(nettest::TickUntil(
        player_,
        [&] {
            auto running = manager->runningJob().Find(thread);
            auto mac = manager->routineJob().Find(routine);
            return running && mac && (*running)->_curSize.load() > 0 && (*mac)->_curSize.load() > 0;
        },
        0.02f));
    platform::HttpShutdown::Begin();
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return errors.size() == 2; }, 0.02f, std::chrono::seconds(20)));
    const std::string cancelled = platform::HttpShutdown::kCancelledText;
    EXPECT_EQ(errors[0].find("complete"), std::string::npos);
    for (const auto& e : errors) EXPECT_NE(e.find(cancelled), std::string::npos) << e;

    // A new transfer fails at once while shutting down.
    auto late = Unit("late");
    DownloadFileMac mac(late);
    mac.Run();
    EXPECT_EQ(mac.GetState(), DownloadMacState::Error);
    EXPECT_NE(mac.GetError().find(cancelled), std::string::npos) << mac.GetError();
}

// A job with a size limit (the bootstrap's configuration job) fails as a
// download error once the announced length or the body itself is past the
// limit, sends no retry, and keeps no temporary file; within the limit the
// same file completes. Both an answer with a length and a chunked one
// without (only the transfers without a HEAD step can take that one).
TEST(DownloadSizeLimitTest, FilePastTheLimitFailsTheJobAndLeavesNothing) {
    platform::Log::SetConsole(false);
    const size_t size = 300000;
    const std::string content(size, 'c');
    qxtest::ScriptedServer server([&](const httplib::Request& q, httplib::Response& r) {
        if (q.path == "/chunked.bin" && q.method != "HEAD") {
            r.set_chunked_content_provider("application/octet-stream",
                                           [&](size_t offset, httplib::DataSink& sink) {
                                               if (offset >= size) {
                                                   sink.done();
                                                   return true;
                                               }
                                               return sink.write(content.data() + offset, 10000);
                                           });
            return;
        }
        if (!q.has_header("Range")) {
            r.set_content(content, "application/octet-stream");
            return;
        }
        auto [first, last] = qxtest::RangeOf(q, size);
        qxtest::AnswerRange(r, content, first, last, size);
    });
    qxtest::TempDir dir;
    platform::Player player;
    auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
    enum class Kind { Run, Routine, Chunk, HandlerFile, Direct };
    struct Case {
        Kind kind;
        const char* name;
        const char* path;
    };
    const std::vector<Case> cases = {
        {Kind::Run, "Run", "/file.bin"},
        {Kind::Run, "Run, chunked", "/chunked.bin"},
        {Kind::Routine, "DownloadRoutine", "/file.bin"},
        {Kind::Chunk, "DownloadChunkRoutine", "/file.bin"},
        {Kind::HandlerFile, "DownloadRoutineHandlerFile", "/file.bin"},
        {Kind::Direct, "DownloadRoutineHandlerFileDirect", "/file.bin"},
        {Kind::Direct, "DownloadRoutineHandlerFileDirect, chunked", "/chunked.bin"},
    };
    for (const auto& c : cases) {
        for (std::int64_t limit : {std::int64_t{100000}, std::int64_t{size}}) {
            SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(limit));
            auto save = dir.path() / "save" / "config.csv";
            fs::remove_all(save.parent_path());
            auto unit = nettest::MakeUnit(server.Url(c.path), save);
            unit->maxBytes = limit;
            unit->chunk = 150000;
            auto mac = std::make_shared<DownloadFileMac>(unit);
            const size_t before = server.asked().size();
            if (c.kind == Kind::Run) {
                mac->Run();
            } else {
                host->StartCoroutine(c.kind == Kind::Routine ? mac->DownloadRoutine()
                                     : c.kind == Kind::Chunk ? mac->DownloadChunkRoutine()
                                     : c.kind == Kind::HandlerFile
                                         ? mac->DownloadRoutineHandlerFile()
                                         : mac->DownloadRoutineHandlerFileDirect());
                EXPECT_TRUE(
                    nettest::TickUntil(player, [&] { return player.RunningRoutineCount() == 0; }));
            }
            if (limit == static_cast<std::int64_t>(size)) {
                // Run refuses an answer without a length whatever the limit.
                if (c.kind == Kind::Run && std::string(c.path) == "/chunked.bin") continue;
                EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
                EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
                continue;
            }
            EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
            EXPECT_EQ(mac->GetError().rfind("下载中途出错:", 0), 0u) << mac->GetError();
            EXPECT_NE(mac->GetError().find("limit of 100000 bytes"), std::string::npos)
                << mac->GetError();
            EXPECT_FALSE(fs::exists(unit->savePath));
            EXPECT_FALSE(fs::exists(unit->savePath + ".temp"));
            // No retry: one HEAD at most, and one GET at most.
            EXPECT_LE(server.asked().size() - before, 2u);
        }
    }
}

// At exit the download pool cancels its transfers before joining its
// workers: a process whose thread job is stuck on the dripping server still
// exits at once (the alarm turns a hang into a failure).
TEST_F(DownloadLimitsTest, ProcessExitsWhileAThreadJobIsTransferring) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20);
            auto* manager = DownloadManager::GetInstance();
            auto unit = Unit("exit");
            manager->DownloadAsync(unit);
            nettest::TickUntil(
                player_,
                [&] {
                    auto running = manager->runningJob().Find(unit);
                    return running && (*running)->_curSize.load() > 0;
                },
                0.02f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The exit path that begins the HTTP shutdown from the download pool's
// destructor must not touch the network thread's holder once it is gone: a
// process whose thread job started before its first web request (so the
// holder is destroyed first) exits cleanly.
TEST_F(DownloadLimitsTest, ExitAfterAThreadJobAndAWebRequestIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20);
            qxtest::ScriptedServer server([](const httplib::Request&, httplib::Response& r) {
                r.set_content(std::string(1000, 'x'), "application/octet-stream");
            });
            auto* manager = DownloadManager::GetInstance();
            auto unit = nettest::MakeUnit(server.Url("/f.bin"), dir_.path() / "f.bin", "f");
            bool done = false;
            unit->completeFunc = [&](const DownloadUnitPtr&) { done = true; };
            unit->errorFunc = [&](const DownloadUnitPtr&, const std::string&) { done = true; };
            manager->DownloadAsync(unit);
            nettest::TickUntil(
                player_, [&] { return done; }, 0.02f);
            // Many at once, so that the thread's tables grow.
            std::vector<platform::WebRequestPtr> gets;
            for (int i = 0; i < 64; ++i) {
                gets.push_back(platform::WebRequest::Get(server.Url("/f.bin")));
                gets.back()->Send();
            }
            for (auto& get : gets) {
                while (!get->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            gets.clear();
            std::exit(done ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
