// The download manager frame by frame: duplicate checks, callbacks on the main
// thread in order and in time, stops, clearing, writers of one file, escaped
// failures, and the automatic re-downloads on the game clock.

#include "net/download_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "platform/http/network.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::QXGFHelper;
using QXGameFramework::Download::DownloadMacState;
using QXGameFramework::Download::DownloadManager;
using QXGameFramework::Download::DownloadUnit;
using QXGameFramework::Download::DownloadUnitPtr;
using Fault = qxtest::HttpTestServer::Fault;

// One callback as the test saw it.
struct Event {
    std::string what;  // "progress", "complete" or "error"
    long long cur = 0;
    long long all = 0;
    std::string msg;
    long long frame = 0;
    bool mainThread = false;
};

class DownloadManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        QXGFHelper::ShowLog = true;
        mainThread_ = std::this_thread::get_id();
        content_ = qxtest::HttpTestServer::MakeContent(300000, 11);
        server_.AddFile("/a.bin", content_);
        server_.AddFile("/b.bin", qxtest::HttpTestServer::MakeContent(200000, 12));
        manager_ = DownloadManager::GetInstance();
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        // Let thread jobs of this test end before the server goes.
        nettest::TickUntil(
            player_, [&] { return manager_->runningJob().Empty(); }, 0.1f,
            std::chrono::seconds(20));
        QXGFHelper::ShowLog = false;
        platform::Time::SetTimeScale(1);
    }

    DownloadUnitPtr Unit(const std::string& path, const std::string& name = "job") {
        auto unit =
            nettest::MakeUnit(server_.Url(path), dir_.path() / "save" / (name + ".bin"), name);
        unit->timeOut = 10;
        unit->readWriteTimeOut = 10;
        unit->progressFunc = [this](const DownloadUnitPtr& u, long long cur, long long all) {
            Record(u, {"progress", cur, all, ""});
        };
        unit->completeFunc = [this](const DownloadUnitPtr& u) {
            Record(u, {"complete", 0, 0, ""});
        };
        unit->errorFunc = [this](const DownloadUnitPtr& u, const std::string& msg) {
            Record(u, {"error", 0, 0, msg});
        };
        keep_.push_back(unit);  // events are keyed by address: no unit may be reused
        return unit;
    }
    void Record(const DownloadUnitPtr& unit, Event e) {
        e.frame = platform::Time::frameCount();
        e.mainThread = std::this_thread::get_id() == mainThread_;
        events_[unit.get()].push_back(std::move(e));
    }
    std::vector<Event>& EventsOf(const DownloadUnitPtr& unit) { return events_[unit.get()]; }
    size_t Count(const DownloadUnitPtr& unit, const std::string& what) {
        size_t n = 0;
        for (auto& e : EventsOf(unit)) n += e.what == what ? 1 : 0;
        return n;
    }
    bool Finished(const DownloadUnitPtr& unit) {
        return Count(unit, "complete") + Count(unit, "error") > 0;
    }
    void Start(int variant, const DownloadUnitPtr& unit) {
        switch (variant) {
            case 0:
                manager_->DownloadAsync(unit);
                break;
            case 2:
                manager_->DownloadRoutine(unit);
                break;
            case 3:
                futures_.push_back(manager_->DownloadTask(unit));
                break;
            case 4:
                manager_->DownloadChunkRoutine(unit);
                break;
            case 5:
                manager_->DownloadRoutineHandlerFile(unit);
                break;
            case 6:
                manager_->DownloadRoutineHandlerFileDirect(unit);
                break;
            default:
                FAIL() << "variant " << variant;
        }
    }
    bool TickUntilFinished(const DownloadUnitPtr& unit, float dt = 0.1f) {
        return nettest::TickUntil(
            player_, [&] { return Finished(unit); }, dt);
    }
    void Ticks(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) {
            player_.Tick(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    platform::Player player_;
    qxtest::HttpTestServer server_;
    qxtest::TempDir dir_;
    qxtest::LogCapture logs_;
    DownloadManager* manager_ = nullptr;
    std::thread::id mainThread_;
    std::string content_;
    std::map<const DownloadUnit*, std::vector<Event>> events_;
    std::vector<std::future<void>> futures_;
    std::vector<DownloadUnitPtr> keep_;
};

const int kTableVariants[] = {0, 2, 3, 4, 5, 6};

// Every variant that reports: progress on the main thread, the last progress
// (size, size) right before the completion, at most two frames after the
// transfer ended.
TEST_F(DownloadManagerTest, CallbacksRunOnTheMainThreadInOrderAndInTime) {
    for (int variant : kTableVariants) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        auto unit = Unit("/a.bin", "v" + std::to_string(variant));
        unit->md5 = nettest::Md5Hex(content_);
        Start(variant, unit);
        EXPECT_EQ(unit->downLoadType, variant);
        long long endedFrame = -1;
        ASSERT_TRUE(nettest::TickUntil(player_, [&] {
            if (endedFrame < 0) {
                auto mac = manager_->allJob().Find(unit);
                if (mac && (*mac)->GetState() == DownloadMacState::Complete) {
                    endedFrame = platform::Time::frameCount() - 1;  // the frame just run
                }
            }
            return Finished(unit);
        }));
        auto& events = EventsOf(unit);
        ASSERT_GE(events.size(), 2u);
        for (auto& e : events) EXPECT_TRUE(e.mainThread) << e.what;
        EXPECT_EQ(events.back().what, "complete");
        const Event& last = events[events.size() - 2];
        EXPECT_EQ(last.what, "progress");
        EXPECT_EQ(last.cur, 300000);
        EXPECT_EQ(last.all, 300000);
        EXPECT_EQ(last.frame, events.back().frame);
        ASSERT_GE(endedFrame, 0);
        EXPECT_LE(events.back().frame - endedFrame, 2);
        EXPECT_EQ(Count(unit, "complete"), 1u);
        EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
        // The finished job stays registered under its unit.
        EXPECT_TRUE(manager_->allJob().Contains(unit));
        EXPECT_TRUE(manager_->routineJob().Empty());
        EXPECT_TRUE(manager_->runningJob().Empty());
    }
}

TEST_F(DownloadManagerTest, FailuresReachTheErrorCallbackOnce) {
    for (int variant : kTableVariants) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        auto unit = Unit("/missing.bin", "e" + std::to_string(variant));
        unit->downErrorCount = 0;
        Start(variant, unit);
        ASSERT_TRUE(TickUntilFinished(unit));
        Ticks(3);
        ASSERT_EQ(Count(unit, "error"), 1u);
        EXPECT_EQ(Count(unit, "complete"), 0u);
        for (auto& e : EventsOf(unit)) EXPECT_TRUE(e.mainThread);
        auto mac = manager_->allJob().Find(unit);
        ASSERT_TRUE(mac.has_value());
        EXPECT_EQ(EventsOf(unit).back().msg, (*mac)->GetError());
        EXPECT_NE(EventsOf(unit).back().msg.find("404"), std::string::npos);
    }
}

TEST_F(DownloadManagerTest, DuplicatesAreRefused) {
    auto unit = Unit("/a.bin", "dup");
    manager_->DownloadRoutineHandlerFile(unit);
    manager_->DownloadRoutineHandlerFile(unit);  // the same unit again: nothing
    manager_->DownloadAsync(unit);
    auto other = Unit("/b.bin", "dup");  // another unit, same savePath
    manager_->DownloadRoutineHandlerFile(other);
    manager_->DownloadAsync(other);
    EXPECT_FALSE(manager_->DownloadSync(other));
    ASSERT_TRUE(TickUntilFinished(unit));
    Ticks(5);
    EXPECT_EQ(server_.RequestsFor("/a.bin").size(), 2u);  // one HEAD, one GET
    EXPECT_TRUE(server_.RequestsFor("/b.bin").empty());
    EXPECT_EQ(Count(unit, "complete"), 1u);
    EXPECT_TRUE(EventsOf(other).empty());

    // After completion it stays registered: still refused, without a message.
    manager_->DownloadRoutineHandlerFile(unit);
    manager_->DownloadAsync(other);
    Ticks(5);
    EXPECT_EQ(server_.RequestsFor("/a.bin").size(), 2u);
    EXPECT_EQ(Count(unit, "complete"), 1u);

    // An empty name removes nothing; the job's name frees the path.
    manager_->RemoveAllList("");
    EXPECT_TRUE(manager_->allJob().Contains(unit));
    manager_->RemoveAllList("dup");
    EXPECT_TRUE(manager_->allJob().Empty());
    manager_->DownloadAsync(other);
    ASSERT_TRUE(TickUntilFinished(other));
    EXPECT_EQ(Count(other, "complete"), 1u);
}

// The path count of a table follows its entries: two entries of one path
// keep it taken until both are gone, and an entry keeps the path it was
// added under even when its unit's path changes later.
TEST(DownloadJobTableTest, PathCountsFollowTheEntries) {
    using Table = QXGameFramework::Download::DownloadJobTable<int>;
    auto unit = [](const std::string& path, const std::string& name) {
        auto u = std::make_shared<QXGameFramework::Download::DownloadUnit>();
        u->savePath = path;
        u->name = name;
        return u;
    };
    Table table;
    auto a = unit("/d/x.bin", "a");
    auto b = unit("/d/x.bin", "b");
    auto c = unit("/d/y.bin", "a");
    EXPECT_TRUE(table.TryAdd(a, 1));
    EXPECT_TRUE(table.TryAdd(b, 2));  // a plain add allows a second entry of one path
    auto d = unit("/d/x.bin", "d");
    EXPECT_FALSE(table.TryAddUniquePath(d, 4));
    EXPECT_TRUE(table.TryRemove(a));
    EXPECT_TRUE(table.ContainsOrPath(c, "/d/x.bin"));  // b still holds it
    EXPECT_EQ(table.RemoveIf([](const Table::Entry& e) { return e.first->name == "b"; }).size(),
              1u);
    EXPECT_FALSE(table.ContainsOrPath(c, "/d/x.bin"));
    EXPECT_TRUE(table.TryAddUniquePath(d, 4));

    // d was added under /d/x.bin; moving the unit elsewhere does not free it.
    d->savePath = "/d/z.bin";
    EXPECT_TRUE(table.ContainsOrPath(a, "/d/x.bin"));
    EXPECT_FALSE(table.ContainsOrPath(a, "/d/z.bin"));
    EXPECT_TRUE(table.TryRemove(d));
    EXPECT_FALSE(table.ContainsOrPath(a, "/d/x.bin"));
    EXPECT_TRUE(table.Empty());
}

TEST_F(DownloadManagerTest, RetryQueueDuplicatesAreRefusedWithTheirLines) {
    auto unit = Unit("/missing.bin", "retry");
    unit->autoDownloadAfterError = true;
    unit->downErrorCount = 0;
    manager_->DownloadRoutineHandlerFile(unit);
    ASSERT_TRUE(
        nettest::TickUntil(player_, [&] { return manager_->autoRetryJob().Contains(unit); }));
    manager_->RemoveErrorDownloadUnit(unit);
    manager_->DownloadRoutineHandlerFile(unit, true);
    EXPECT_TRUE(logs_.Contains("错误下载，1 已在自动检查队列中"));
    auto twin = Unit("/missing.bin", "retry");
    manager_->DownloadRoutineHandlerFile(twin, true);
    EXPECT_TRUE(logs_.Contains("错误下载，2 已在自动检查队列中"));
    EXPECT_FALSE(manager_->allJob().Contains(twin));
    manager_->ClearAllList();
}

TEST_F(DownloadManagerTest, StoppedThreadJobsFailWithoutARequest) {
    for (int variant : {0, 3}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        auto unit = Unit("/a.bin", "stop" + std::to_string(variant));
        unit->isStop = true;
        Start(variant, unit);
        ASSERT_TRUE(TickUntilFinished(unit));
        EXPECT_EQ(EventsOf(unit).back().what, "error");
        EXPECT_EQ(EventsOf(unit).back().msg, "主动停止下载");
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(DownloadManagerTest, ClearAllListDuringARoutineGivesNoCallbacks) {
    server_.SetFault("/a.bin",
                     Fault{.chunk_size = 16384, .chunk_delay = std::chrono::milliseconds(5)});
    auto unit = Unit("/a.bin", "clear");
    manager_->DownloadRoutineHandlerFile(unit);
    ASSERT_TRUE(nettest::TickUntil(player_, [&] { return Count(unit, "progress") >= 3; }));
    manager_->ClearAllList();
    size_t before = EventsOf(unit).size();
    ASSERT_TRUE(nettest::TickUntil(player_, [&] { return player_.RunningRoutineCount() == 0; }));
    Ticks(5);
    EXPECT_EQ(EventsOf(unit).size(), before);
    // The transfer itself ran to its end.
    EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
}

// After RemoveAllList a job still writing its file keeps it: a second job for
// the same savePath fails instead of writing the same temporary file.
TEST_F(DownloadManagerTest, SecondWriterOfOneFileIsRefused) {
    server_.SetFault("/a.bin",
                     Fault{.chunk_size = 16384, .chunk_delay = std::chrono::milliseconds(10)});
    for (int variant : {0, 5}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        fs::remove_all(dir_.path() / "save");
        auto first = Unit("/a.bin", "w");
        Start(variant, first);
        ASSERT_TRUE(nettest::TickUntil(player_, [&] {
            auto mac = manager_->allJob().Find(first);
            return mac && (*mac)->_curSize.load() > 0;
        }));
        manager_->RemoveAllList("w");
        for (int second_variant : {0, 5}) {
            auto second = Unit("/b.bin", "w");
            Start(second_variant, second);
            ASSERT_TRUE(TickUntilFinished(second));
            EXPECT_EQ(EventsOf(second).back().msg, "下载任务有相同下载地址");
            manager_->RemoveAllList("w");
        }
        ASSERT_TRUE(TickUntilFinished(first));
        EXPECT_EQ(EventsOf(first).back().what, "complete");
        EXPECT_TRUE(qxtest::ReadFile(first->savePath) == content_);
    }
    EXPECT_TRUE(server_.RequestsFor("/b.bin").empty());
}

// A running job removed by name keeps reporting.
TEST_F(DownloadManagerTest, RemovedRunningJobStillReports) {
    server_.SetFault("/a.bin",
                     Fault{.chunk_size = 16384, .chunk_delay = std::chrono::milliseconds(3)});
    auto unit = Unit("/a.bin", "keep");
    manager_->DownloadAsync(unit);
    ASSERT_TRUE(nettest::TickUntil(player_, [&] { return Count(unit, "progress") >= 1; }));
    manager_->RemoveAllList("keep");
    ASSERT_TRUE(TickUntilFinished(unit));
    EXPECT_EQ(EventsOf(unit).back().what, "complete");
}

// Failures that leave Run or a routine step end the job in Error with the
// message, and reach the error callback.
TEST_F(DownloadManagerTest, EscapedFailuresEndTheJobAsFailed) {
    qxtest::WriteFile(dir_.path() / "blocker", "a file where a folder should be");
    struct Case {
        int variant;
        std::string savePath;
    };
    // A folder at savePath: the final rename of Run fails. A file in place of
    // the folder: the routines cannot create their temporary file.
    const std::string folder = (dir_.path() / "folder.bin").string();
    qxtest::WriteFile(fs::path(folder) / "inside", "x");
    const std::string blocked = (dir_.path() / "blocker" / "sub" / "x.bin").string();
    const std::vector<Case> cases = {
        {0, folder}, {3, folder}, {2, blocked}, {5, blocked}, {6, blocked}};
    for (const auto& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant));
        auto unit = Unit("/a.bin", "x" + std::to_string(c.variant));
        unit->savePath = c.savePath;
        unit->clearTempFile = c.savePath == folder;
        Start(c.variant, unit);
        ASSERT_TRUE(TickUntilFinished(unit));
        ASSERT_EQ(EventsOf(unit).back().what, "error");
        EXPECT_FALSE(EventsOf(unit).back().msg.empty());
        auto mac = manager_->allJob().Find(unit);
        ASSERT_TRUE(mac.has_value());
        EXPECT_EQ((*mac)->GetState(), DownloadMacState::Error);
        manager_->RemoveAllList(unit->name);
    }
    ASSERT_EQ(futures_.size(), 1u);
    EXPECT_THROW(futures_[0].get(), std::exception);
    EXPECT_TRUE(
        logs_.Contains("DownloadRoutineHandlerFile err " + server_.Url("/a.bin") + " " + blocked));
    // The blocking variant: false, no callback, no crash.
    auto sync = Unit("/a.bin", "sync");
    sync->savePath = folder;
    EXPECT_FALSE(manager_->DownloadSync(sync));
    EXPECT_TRUE(EventsOf(sync).empty());
}

// Thread jobs of small files (up to one block) write each file whole once
// its body is in, on another thread than the transfer: the file is in place
// when the task's future is ready, no temporary file stays, a failure leaves
// nothing behind and frees the path, and a kept temporary file still resumes.
TEST_F(DownloadManagerTest, SmallThreadJobsWriteWholeFiles) {
    const std::size_t block = QXGameFramework::Download::DownloadFileMac::DOWNLOAD_BLOCK;
    const fs::path save = dir_.path() / "save";
    struct Case {
        std::size_t size;
        std::string md5;  // "ok": the right digest
        bool cut = false;
        std::string error;  // the start of the error text; empty: complete
    };
    const std::vector<Case> cases = {
        {1, "", false, ""},
        {20000, "ok", false, ""},
        {block, "", false, ""},
        {block + 1, "ok", false, ""},
        {30000, "00000000000000000000000000000000", false, "DownloadFileMac CheckMd5 false "},
        {30000, "", true, "下载中途出错:"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("size " + std::to_string(c.size));
        const std::string path = "/s" + std::to_string(i) + ".bin";
        const std::string content = qxtest::HttpTestServer::MakeContent(c.size, 30 + i);
        server_.AddFile(path, content);
        if (c.cut) server_.SetFault(path, Fault{.cut_after = 1000});
        for (int variant : {3, 0}) {
            SCOPED_TRACE("variant " + std::to_string(variant));
            fs::remove_all(save);
            auto unit = Unit(path, "s" + std::to_string(i) + "v" + std::to_string(variant));
            unit->md5 = c.md5 == "ok" ? nettest::Md5Hex(content) : c.md5;
            Start(variant, unit);
            if (variant == 3) {
                ASSERT_EQ(futures_.back().wait_for(std::chrono::seconds(20)),
                          std::future_status::ready);
                futures_.back().get();
                EXPECT_EQ(fs::exists(unit->savePath), c.error.empty());
            }
            ASSERT_TRUE(TickUntilFinished(unit));
            const Event& last = EventsOf(unit).back();
            if (c.error.empty()) {
                EXPECT_EQ(last.what, "complete");
                EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
            } else {
                EXPECT_EQ(last.what, "error");
                EXPECT_EQ(last.msg.rfind(c.error, 0), 0u) << last.msg;
                EXPECT_FALSE(fs::exists(unit->savePath));
            }
            EXPECT_FALSE(fs::exists(unit->savePath + ".temp"));
            manager_->RemoveAllList(unit->name);
        }
    }
    // After the cut body, the same file downloads again (its writer was freed).
    server_.ClearFault("/s5.bin");
    auto again = Unit("/s5.bin", "s5v0");
    Start(0, again);
    ASSERT_TRUE(TickUntilFinished(again));
    EXPECT_EQ(EventsOf(again).back().what, "complete");

    // A kept first part is resumed with a range request, not written anew.
    const std::string small = qxtest::HttpTestServer::MakeContent(40000, 50);
    server_.AddFile("/resume.bin", small);
    auto resume = Unit("/resume.bin", "resume");
    resume->clearTempFile = false;
    qxtest::WriteFile(resume->savePath + ".temp", small.substr(0, 15000));
    server_.ClearRequests();
    Start(0, resume);
    ASSERT_TRUE(TickUntilFinished(resume));
    EXPECT_EQ(EventsOf(resume).back().what, "complete");
    EXPECT_TRUE(qxtest::ReadFile(resume->savePath) == small);
    auto requests = server_.RequestsFor("/resume.bin");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Header("Range").value_or(""), "bytes=15000-40000");

    // A small body whose final rename fails ends the task with the failure.
    const fs::path folder = dir_.path() / "folder.bin";
    qxtest::WriteFile(folder / "inside", "x");
    auto blocked = Unit("/s0.bin", "blocked");
    blocked->savePath = folder.string();
    Start(3, blocked);
    ASSERT_TRUE(TickUntilFinished(blocked));
    EXPECT_EQ(EventsOf(blocked).back().what, "error");
    EXPECT_THROW(futures_.back().get(), std::exception);
}

TEST_F(DownloadManagerTest, SyncAndTaskVariants) {
    auto unit = Unit("/a.bin", "sync");
    EXPECT_TRUE(manager_->DownloadSync(unit));
    EXPECT_EQ(unit->downLoadType, 1);
    EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
    EXPECT_FALSE(manager_->allJob().Contains(unit));
    Ticks(3);
    EXPECT_TRUE(EventsOf(unit).empty());

    auto task = Unit("/b.bin", "task");
    auto future = manager_->DownloadTask(task);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    future.get();
    ASSERT_TRUE(TickUntilFinished(task));
    EXPECT_EQ(EventsOf(task).back().what, "complete");
    // Refused at once.
    auto refused = manager_->DownloadTask(task);
    EXPECT_EQ(refused.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// Automatic re-downloads wait 3, 10, 15, 20 and 25 seconds of game time after
// each handled failure (the clock stands still while the game is paused); the
// error callback comes only after the sixth failure.
TEST_F(DownloadManagerTest, AutomaticRedownloadsFollowTheGameClock) {
    const float dt = 0.25f;
    auto unit = Unit("/missing.bin", "auto");
    unit->autoDownloadAfterError = true;
    unit->downErrorCount = 1;  // one HEAD per attempt
    std::vector<double> failedAt;
    std::vector<double> restartedAt;
    bool inRoutines = false;
    size_t failures = 0;
    bool paused = false;
    manager_->DownloadRoutineHandlerFile(unit);
    inRoutines = true;
    ASSERT_TRUE(nettest::TickUntil(
        player_,
        [&] {
            size_t now = logs_.Count("加入重试");
            if (now > failures) {
                failures = now;
                failedAt.push_back(platform::Time::time());
                if (failures == 1 && !paused) {
                    // Paused for a while: the wait must not advance.
                    paused = true;
                    platform::Time::SetTimeScale(0);
                    size_t heads = server_.RequestsFor("/missing.bin").size();
                    Ticks(40, dt);
                    EXPECT_EQ(server_.RequestsFor("/missing.bin").size(), heads);
                    platform::Time::SetTimeScale(1);
                }
            }
            bool routine = manager_->routineJob().Contains(unit);
            if (routine && !inRoutines) restartedAt.push_back(platform::Time::time());
            inRoutines = routine;
            return Finished(unit);
        },
        dt));
    EXPECT_EQ(server_.RequestsFor("/missing.bin").size(), 6u);
    ASSERT_EQ(failedAt.size(), 5u);
    ASSERT_EQ(restartedAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(restartedAt[i] - failedAt[i], DownloadManager::retryIntervals[i], dt + 1e-3)
            << "re-download " << i;
    }
    ASSERT_EQ(Count(unit, "error"), 1u);
    EXPECT_EQ(EventsOf(unit).back().msg, "DownloadRoutineHandlerFile 1 headRequest 1 " +
                                             unit->downUrl + " HTTP/1.1 404 error");
    EXPECT_FALSE(unit->autoDownloadAfterError);
    EXPECT_TRUE(manager_->autoRetryJob().Empty());
}

TEST_F(DownloadManagerTest, AutomaticRedownloadOfAThreadJobAndACompletionEndIt) {
    auto unit = Unit("/a.bin", "auto0");
    unit->autoDownloadAfterError = true;
    server_.SetFault("/a.bin", Fault{.status = 503});
    manager_->DownloadAsync(unit);
    // Two failures, then the server recovers: the third attempt completes.
    ASSERT_TRUE(nettest::TickUntil(
        player_,
        [&] {
            if (server_.RequestsFor("/a.bin").size() >= 2) server_.ClearFault("/a.bin");
            return Finished(unit);
        },
        0.5f));
    EXPECT_EQ(EventsOf(unit).back().what, "complete");
    EXPECT_EQ(Count(unit, "error"), 0u);
    EXPECT_EQ(server_.RequestsFor("/a.bin").size(), 3u);
    EXPECT_TRUE(manager_->autoRetryJob().Empty());
}

// When a re-download cannot start (another job now holds the path), the job
// reports its last failure instead of waiting for ever.
TEST_F(DownloadManagerTest, RefusedRedownloadReportsTheLastError) {
    auto unit = Unit("/missing.bin", "lost");
    unit->autoDownloadAfterError = true;
    unit->downErrorCount = 0;
    manager_->DownloadRoutineHandlerFile(unit);
    ASSERT_TRUE(
        nettest::TickUntil(player_, [&] { return manager_->autoRetryJob().Contains(unit); }));
    manager_->RemoveErrorDownloadUnit(unit);
    auto holder = Unit("/a.bin", "lost");  // same savePath
    manager_->DownloadRoutineHandlerFile(holder);
    ASSERT_TRUE(TickUntilFinished(unit, 0.5f));
    EXPECT_EQ(EventsOf(unit).back().what, "error");
    EXPECT_EQ(EventsOf(unit).back().msg, "DownloadRoutineHandlerFile 1 headRequest 1 " +
                                             unit->downUrl + " HTTP/1.1 404 error");
    EXPECT_TRUE(manager_->autoRetryJob().Empty());
    ASSERT_TRUE(TickUntilFinished(holder));
}

// Many thread jobs at once: each reports exactly once, on the main thread.
TEST_F(DownloadManagerTest, ManyThreadJobsReportOnceEach) {
    std::vector<DownloadUnitPtr> units;
    for (int i = 0; i < 24; ++i) {
        std::string path = "/m" + std::to_string(i) + ".bin";
        server_.AddFile(path, qxtest::HttpTestServer::MakeContent(20000 + i, i));
        auto unit = Unit(path, "m" + std::to_string(i));
        units.push_back(unit);
        Start(i % 2 == 0 ? 0 : 5, unit);
    }
    ASSERT_TRUE(nettest::TickUntil(
        player_,
        [&] {
            for (auto& u : units) {
                if (!Finished(u)) return false;
            }
            return true;
        },
        0.1f));
    for (auto& u : units) {
        EXPECT_EQ(Count(u, "complete"), 1u) << u->downUrl;
        for (auto& e : EventsOf(u)) EXPECT_TRUE(e.mainThread);
    }
}

TEST_F(DownloadManagerTest, NetworkActiveFollowsReachability) {
    using platform::NetworkReachability;
    platform::Network::SetReachabilityForTest(NetworkReachability::NotReachable);
    EXPECT_FALSE(DownloadManager::CheckNetworkActive());
    platform::Network::SetReachabilityForTest(NetworkReachability::ViaCarrierData);
    EXPECT_TRUE(DownloadManager::CheckNetworkActive());
    platform::Network::SetReachabilityForTest(NetworkReachability::ViaLocalAreaNetwork);
    EXPECT_TRUE(DownloadManager::CheckNetworkActive());
}

}  // namespace
