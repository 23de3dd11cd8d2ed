// The four resumable routines of DownloadFileMac, driven frame by frame by a
// player against the in-process test server (and a small scripted server for
// answers the test server cannot give): the ranges asked, retry counts, resume
// after a cut connection, servers that ignore ranges, temporary-file states and
// answers longer or shorter than announced.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/download_file_mac.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::QXGFHelper;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadFileMacPtr;
using QXGameFramework::Download::DownloadMacState;
using QXGameFramework::Download::DownloadUnit;
using Fault = qxtest::HttpTestServer::Fault;

// Runs DownloadFileMac jobs to their end and compares the requests a server recorded, the final
// state and error text, and the files on disk with expected values. Most tests are tables: a loop
// sets a server fault or mode, builds a fresh unit, hands it to RunToEnd with one of the four
// routines, and then inspects the returned job. RunToEnd starts the routine on the fixture's host
// object and ticks the player until no routine is running. Cases in a loop share the server, the
// log capture and the save path, so state that could leak into the next case is cleared first.
class Host : public platform::Behaviour {};

// Covers only the routines that a player has to tick. The blocking Run is not among them, so the
// redirect test stands for it with an empty optional.
enum class Kind { Routine, Chunk, HandlerFile, Direct };

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Routine:
            return "DownloadRoutine";
        case Kind::Chunk:
            return "DownloadChunkRoutine";
        case Kind::HandlerFile:
            return "DownloadRoutineHandlerFile";
        case Kind::Direct:
            return "DownloadRoutineHandlerFileDirect";
    }
    return "";
}

// Takes the job by reference, so the caller has to keep it alive while the routine runs; RunToEnd
// does so with its shared pointer. The empty routine after the switch is reached only by a value
// outside the enum.
platform::Routine StartOf(DownloadFileMac& mac, Kind kind) {
    switch (kind) {
        case Kind::Routine:
            return mac.DownloadRoutine();
        case Kind::Chunk:
            return mac.DownloadChunkRoutine();
        case Kind::HandlerFile:
            return mac.DownloadRoutineHandlerFile();
        case Kind::Direct:
            return mac.DownloadRoutineHandlerFileDirect();
    }
    return {};
}

// Method and Range header of each request the server saw.
using Asked = qxtest::ScriptedServer::Asked;

// A request without a Range header keeps an empty optional rather than an empty string, so the
// tables can tell a request for the whole file from a ranged one.
Asked AskedOf(const std::vector<qxtest::HttpTestServer::Request>& requests) {
    Asked out;
    for (const auto& r : requests) out.emplace_back(r.method, r.Header("Range"));
    return out;
}

size_t CountMethod(const Asked& asked, const std::string& method) {
    size_t n = 0;
    for (const auto& [m, range] : asked) n += m == method ? 1 : 0;
    return n;
}

using qxtest::ScriptedServer;

using qxtest::RangeOf;

// Returns -1 when the size cannot be read, which keeps a missing file apart from an existing empty
// one with size 0.
int64_t TempFileSize(const fs::path& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

class DownloadRoutinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        QXGFHelper::ShowLog = true;  // the tests watch the routines' failure lines
        host_ = platform::SceneObject::Create("host")->AddComponent<Host>();
    }
    // ShowLog is a static flag, so it would stay on for the tests that run after this fixture.
    void TearDown() override { QXGFHelper::ShowLog = false; }

    // Every unit built here saves to the same path. A loop whose earlier cases can leave a
    // temporary file behind must empty the save folder, or the next job may resume from it.
    std::shared_ptr<DownloadUnit> Unit(const std::string& url) {
        auto unit = nettest::MakeUnit(url, dir_.path() / "save" / "file.bin");
        unit->timeOut = 10;
        unit->readWriteTimeOut = 10;
        return unit;
    }
    fs::path Temp(const DownloadUnit& unit) const { return unit.savePath + ".temp"; }

    // Starts the routine and ticks until it has ended; `onFrame` runs after each frame.
    DownloadFileMacPtr RunToEnd(const std::shared_ptr<DownloadUnit>& unit, Kind kind,
                                const std::function<void()>& onFrame = {}) {
        auto mac = std::make_shared<DownloadFileMac>(unit);
        host_->StartCoroutine(StartOf(*mac, kind));
        bool ended = nettest::TickUntil(player_, [&] {
            if (onFrame) onFrame();
            // The count covers the whole player, not just this job, so the wait is exact only
            // while no other routine is running on it. If the wait runs out, the test is marked as
            // failed but the job is still returned for its state and error to be read.
            return player_.RunningRoutineCount() == 0;
        });
        EXPECT_TRUE(ended) << KindName(kind) << " did not end";
        return mac;
    }

    platform::Player player_;
    qxtest::HttpTestServer server_;
    qxtest::TempDir dir_;
    qxtest::LogCapture logs_;
    // Members are destroyed in reverse order, so this reference is released before the player
    // declared first.
    platform::Ref<Host> host_;
};

TEST_F(DownloadRoutinesTest, AskTheirRangesAndWriteTheFile) {
    const size_t size = 2500000;
    const std::string content = qxtest::HttpTestServer::MakeContent(size, 3);
    server_.AddFile("/big.bin", content);
    struct Case {
        Kind kind;
        Asked asked;
    };
    // The expected requests show how each routine splits 2500000 bytes. DownloadRoutine uses the
    // total itself as the end of its range, which HTTP reads as up to the last byte. The chunk
    // routine goes in steps of 1048576 and ends with a shorter piece of 402848 bytes, from 2097152
    // to 2499999. The handler routine leaves the end open, and the direct one sends neither HEAD
    // nor Range.
    const std::vector<Case> cases = {
        {Kind::Routine, {{"HEAD", std::nullopt}, {"GET", "bytes=0-2500000"}}},
        {Kind::Chunk,
         {{"HEAD", std::nullopt},
          {"GET", "bytes=0-1048575"},
          {"GET", "bytes=1048576-2097151"},
          {"GET", "bytes=2097152-2499999"}}},
        {Kind::HandlerFile, {{"HEAD", std::nullopt}, {"GET", "bytes=0-"}}},
        {Kind::Direct, {{"GET", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        // The server's list grows with every request and the comparison below is exact, so
        // requests of the previous routine have to go first.
        server_.ClearRequests();
        auto unit = Unit(server_.Url("/big.bin"));
        unit->md5 = nettest::Md5Hex(content);
        auto mac = RunToEnd(unit, c.kind);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
        EXPECT_EQ(AskedOf(server_.RequestsFor("/big.bin")), c.asked);
        for (const auto& r : server_.RequestsFor("/big.bin")) {
            EXPECT_EQ(r.Header("User-Agent"), std::string(DownloadFileMac::USER_AGENT));
        }
        EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
        EXPECT_FALSE(fs::exists(Temp(*unit)));
        EXPECT_EQ(unit->size, static_cast<int64_t>(size));
        EXPECT_EQ(mac->_curSize.load(), static_cast<int64_t>(size));
        // The direct routine knows no total: it reports 0 as the whole.
        EXPECT_EQ(mac->_allSize.load(), c.kind == Kind::Direct ? 0 : static_cast<int64_t>(size));
    }
}

// How many requests each routine sends before giving up, per downErrorCount,
// with the HEAD failing (500 for every request) or only the body (cut after 10
// bytes), and the text it ends with.
TEST_F(DownloadRoutinesTest, RetryCountsFollowDownErrorCount) {
    server_.AddFile("/f.bin", qxtest::HttpTestServer::MakeContent(100000, 4));
    const std::string url = server_.Url("/f.bin");
    struct Case {
        Kind kind;
        int downErrorCount;
        // A status fault hits HEAD as well, so the ranged routines never reach a GET. A cut body
        // leaves HEAD intact, and the tables then expect a single HEAD however often the GET is
        // repeated: body retries do not ask for the length again.
        bool headFails;  // else the body is cut
        size_t heads;
        size_t gets;
        std::string errorPrefix;
        bool tempKept;
    };
    const std::string e500 = " HTTP/1.1 500 error";
    // downErrorCount means two things. For DownloadRoutine and the chunk routine it counts the
    // retries after the first attempt, so 0 sends one request and 3 sends four. For the two
    // handler routines it counts all attempts with a minimum of one, so 0 and 1 both send one
    // request and 3 sends three. The number in the error text follows the same rule: 0 is reported
    // as 0 by the first pair and as 1 by the second.
    const std::vector<Case> cases = {
        {Kind::Routine, 0, true, 1, 0, "DownloadRoutine 1 headRequest 0 " + url + e500, false},
        {Kind::Routine, 3, true, 4, 0, "DownloadRoutine 1 headRequest 3 " + url + e500, false},
        {Kind::Routine, 0, false, 1, 1, "DownloadRoutine 2 downloadRequest 0 " + url + " ", false},
        {Kind::Routine, 3, false, 1, 4, "DownloadRoutine 2 downloadRequest 3 " + url + " ", false},
        {Kind::Chunk, 1, true, 2, 0, "DownloadChunkRoutine 1 headRequest 1 " + url + e500, false},
        {Kind::Chunk, 0, false, 1, 1, "DownloadChunkRoutine 2 downloadRequest 0 " + url + " ",
         true},
        {Kind::Chunk, 3, false, 1, 4, "DownloadChunkRoutine 2 downloadRequest 3 " + url + " ",
         true},
        {Kind::HandlerFile, 0, true, 1, 0,
         "DownloadRoutineHandlerFile 1 headRequest 1 " + url + e500, false},
        {Kind::HandlerFile, 1, true, 1, 0,
         "DownloadRoutineHandlerFile 1 headRequest 1 " + url + e500, false},
        {Kind::HandlerFile, 3, true, 3, 0,
         "DownloadRoutineHandlerFile 1 headRequest 3 " + url + e500, false},
        {Kind::HandlerFile, 1, false, 1, 1,
         "DownloadRoutineHandlerFile 2 downloadRequest 1 " + url + " ", true},
        {Kind::HandlerFile, 3, false, 1, 3,
         "DownloadRoutineHandlerFile 2 downloadRequest 3 " + url + " ", true},
        {Kind::Direct, 0, true, 0, 1,
         "DownloadRoutineHandlerFileDirect downloadRequest 1 " + url + e500, false},
        {Kind::Direct, 3, true, 0, 3,
         "DownloadRoutineHandlerFileDirect downloadRequest 3 " + url + e500, false},
        {Kind::Direct, 2, false, 0, 2,
         "DownloadRoutineHandlerFileDirect downloadRequest 2 " + url + " ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " downErrorCount " +
                     std::to_string(c.downErrorCount) + (c.headFails ? " head" : " body"));
        server_.ClearRequests();
        if (c.headFails) {
            server_.SetFault("/f.bin", Fault{.status = 500, .body = "error page"});
        } else {
            server_.SetFault("/f.bin", Fault{.cut_after = 10});
        }
        auto unit = Unit(url);
        // Several cases are expected to leave a temporary file, and its bytes would change what
        // the next job asks for and what tempKept finds.
        fs::remove_all(dir_.path() / "save");
        unit->downErrorCount = c.downErrorCount;
        auto mac = RunToEnd(unit, c.kind);
        auto asked = AskedOf(server_.RequestsFor("/f.bin"));
        EXPECT_EQ(CountMethod(asked, "HEAD"), c.heads);
        EXPECT_EQ(CountMethod(asked, "GET"), c.gets);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. After a cut body the rest of the text is the transport's own message, which
        // the table leaves open.
        EXPECT_EQ(mac->GetError().rfind(c.errorPrefix, 0), 0u) << mac->GetError();
        EXPECT_EQ(fs::exists(Temp(*unit)), c.tempKept);
        // An error answer's body never reaches the temporary file.
        if (fs::exists(Temp(*unit))) {
            EXPECT_EQ(qxtest::ReadFile(Temp(*unit)).find("error page"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(unit->savePath));
    }
}

// A connection cut mid-body: the retry asks from the end of what the file
// holds, and the result is the whole file.
TEST_F(DownloadRoutinesTest, CutConnectionResumesAtTheFileEnd) {
    const std::string content = qxtest::HttpTestServer::MakeContent(1000000, 5);
    server_.AddFile("/cut.bin", content);
    struct Case {
        Kind kind;
        Asked gets;
    };
    // Only the handler routine continues from the cut at 300000. DownloadRoutine asks from byte 0
    // again, and the chunk routine repeats its whole first piece, 0 to 399999, before going on at
    // 400000. The direct routine sends no Range at all, so its retry fetches everything anew.
    const std::vector<Case> cases = {
        {Kind::Routine, {{"GET", "bytes=0-1000000"}, {"GET", "bytes=0-1000000"}}},
        {Kind::Chunk,
         {{"GET", "bytes=0-399999"},
          {"GET", "bytes=0-399999"},
          {"GET", "bytes=400000-799999"},
          {"GET", "bytes=800000-999999"}}},
        {Kind::HandlerFile, {{"GET", "bytes=0-"}, {"GET", "bytes=300000-"}}},
        {Kind::Direct, {{"GET", std::nullopt}, {"GET", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        server_.ClearRequests();
        // A failure line left from the previous case would clear the fault on the first frame, and
        // the cut might then never happen.
        logs_.Clear();
        server_.SetFault("/cut.bin", Fault{.cut_after = 300000});
        auto unit = Unit(server_.Url("/cut.bin"));
        fs::remove_all(dir_.path() / "save");
        unit->chunk = 400000;
        unit->md5 = nettest::Md5Hex(content);
        // Once the first failure is logged the server behaves again; the
        // retry only starts 3 game seconds later.
        auto mac = RunToEnd(unit, c.kind, [&] {
            if (logs_.Contains("downloadRequest")) server_.ClearFault("/cut.bin");
        });
        EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
        Asked gets;
        // HEAD requests are dropped because the table lists only the requests for the body.
        for (auto& a : AskedOf(server_.RequestsFor("/cut.bin"))) {
            if (a.first == "GET") gets.push_back(a);
        }
        EXPECT_EQ(gets, c.gets);
        EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
    }
}

// What a temporary file left from before does to the ranged routines, also
// with a server that ignores ranges (the partial file then starts again from
// byte 0 instead of holding the body after its old bytes).
TEST_F(DownloadRoutinesTest, TemporaryFileStatesAndIgnoredRanges) {
    const size_t size = 1000000;
    const std::string content = qxtest::HttpTestServer::MakeContent(size, 6);
    server_.AddFile("/t.bin", content);
    struct Case {
        const char* name;
        Kind kind;
        std::string temp;
        bool ignoreRange;
        std::optional<std::string> firstRange;  // nullopt: no GET at all
    };
    const std::string prefix = content.substr(0, 400000);
    const std::string garbage(400000, 'x');
    const std::string longer = content + std::string(100, 'z');
    // An exact file of 1000000 bytes needs no GET, a partial one is continued at 400000, and one
    // of 1000100 bytes is longer than the total and starts again from 0. The garbage cases would
    // show in the final content if any old byte stayed. The last case has a correct prefix, so
    // appending the full body to it would give 1400000 bytes instead of 1000000.
    const std::vector<Case> cases = {
        {"exact", Kind::Routine, content, false, std::nullopt},
        {"exact", Kind::Chunk, content, false, std::nullopt},
        {"exact", Kind::HandlerFile, content, false, std::nullopt},
        {"partial", Kind::Routine, prefix, false, "bytes=400000-1000000"},
        {"partial", Kind::Chunk, prefix, false, "bytes=400000-999999"},
        {"partial", Kind::HandlerFile, prefix, false, "bytes=400000-"},
        {"longer", Kind::Routine, longer, false, "bytes=0-1000000"},
        {"longer", Kind::Chunk, longer, false, "bytes=0-999999"},
        {"longer", Kind::HandlerFile, longer, false, "bytes=0-"},
        {"partial, range ignored", Kind::Routine, garbage, true, "bytes=400000-1000000"},
        {"partial, range ignored", Kind::Chunk, garbage, true, "bytes=400000-999999"},
        {"partial, range ignored", Kind::HandlerFile, garbage, true, "bytes=400000-"},
        {"correct partial, range ignored", Kind::HandlerFile, prefix, true, "bytes=400000-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + c.name);
        server_.ClearRequests();
        if (c.ignoreRange) {
            server_.SetFault("/t.bin", Fault{.ignore_range = true});
        } else {
            server_.ClearFault("/t.bin");
        }
        auto unit = Unit(server_.Url("/t.bin"));
        // The prepared file is the input of each case, so the job must not clear it away before
        // looking at its size.
        unit->clearTempFile = false;
        unit->md5 = nettest::Md5Hex(content);
        // Emptying the folder has to come before the write, since the temporary file lives inside
        // it.
        fs::remove_all(dir_.path() / "save");
        qxtest::WriteFile(Temp(*unit), c.temp);
        auto mac = RunToEnd(unit, c.kind);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
        EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
        std::optional<std::string> firstRange;
        bool anyGet = false;
        for (auto& a : AskedOf(server_.RequestsFor("/t.bin"))) {
            // Only the first GET shows how the job judged the old file. The separate flag is
            // needed because a GET without a Range header and no GET at all would both leave
            // firstRange empty.
            if (a.first == "GET" && !anyGet) {
                anyGet = true;
                firstRange = a.second;
            }
        }
        EXPECT_EQ(anyGet, c.firstRange.has_value());
        if (anyGet) {
            EXPECT_EQ(firstRange, c.firstRange);
        }
    }
}

TEST_F(DownloadRoutinesTest, HeadWithoutLengthFails) {
    server_.AddFile("/n.bin", "some bytes");
    server_.SetFault("/n.bin", Fault{.no_content_length = true});
    const std::string url = server_.Url("/n.bin");
    struct Case {
        Kind kind;
        std::string error;
    };
    // The direct routine is left out because it sends no HEAD and so never looks for a length
    // there. The texts are compared whole, and only the handler routine's message carries the URL.
    const std::vector<Case> cases = {
        {Kind::Routine, "请求错误: totalLengthStr null"},
        {Kind::Chunk, "请求错误: totalLengthStr null"},
        {Kind::HandlerFile,
         "DownloadFileMac DownloadRoutineHandlerFile 2: totalLengthStr null " + url},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        auto mac = RunToEnd(Unit(url), c.kind);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        EXPECT_EQ(mac->GetError(), c.error);
    }
}

// Answers that the test server cannot give: empty or short chunks, bodies
// without bytes and bodies longer than the announced size.
TEST_F(DownloadRoutinesTest, ShortEmptyAndOverlongAnswers) {
    const size_t size = 1000000;
    const std::string content = qxtest::HttpTestServer::MakeContent(size, 8);
    enum class Mode { Short, Empty, Overlong };
    Mode mode = Mode::Short;
    // The handler reads the mode on the server's threads while the case loop sets it on the test
    // thread.
    std::mutex modeMutex;
    ScriptedServer server([&](const httplib::Request& q, httplib::Response& r) {
        Mode m;
        {
            std::lock_guard lock(modeMutex);
            m = mode;
        }
        if (q.method == "HEAD") {
            r.set_content(content, "application/octet-stream");  // the length only
            return;
        }
        // The Range header is ignored here: whatever was asked, the answer is a 200 with 1001000
        // bytes, 1000 more than HEAD announced.
        if (m == Mode::Overlong) {
            r.status = 200;
            r.set_content(content + std::string(1000, 'o'), "application/octet-stream");
            return;
        }
        auto [first, last] = RangeOf(q, size);
        // Short mode gives at most 100000 bytes of what was asked, so a request for 0-399999 gets
        // the first quarter of it.
        size_t count = m == Mode::Empty ? 0 : std::min<size_t>(100000, last - first + 1);
        r.status = 206;
        r.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                          std::to_string(first + count - 1) + "/" +
                                          std::to_string(size));
        r.set_content(content.substr(first, count), "application/octet-stream");
    });
    const std::string url = server.Url("/s.bin");
    struct Case {
        const char* name;
        Mode mode;
        Kind kind;
        DownloadMacState state;
        std::string errorPrefix;
    };
    // The same answer can be fine for one routine and fatal for another. Short answers only cost
    // the chunk routine more requests, ten pieces of 100000 bytes here, while the routines that
    // want the rest in one answer fail. An empty answer brings no progress, so even the chunk
    // routine gives up. Of an overlong body the chunk routine keeps just the announced 1000000
    // bytes, where the other two report an error.
    const std::vector<Case> cases = {
        // Each next chunk starts where the received bytes end.
        {"short chunks", Mode::Short, Kind::Chunk, DownloadMacState::Complete, ""},
        {"empty chunks", Mode::Empty, Kind::Chunk, DownloadMacState::Error,
         "DownloadChunkRoutine 2 downloadRequest 1 " + url + " empty chunk"},
        {"empty body", Mode::Empty, Kind::Routine, DownloadMacState::Error,
         "下载中途出错:DownloadRoutine 写入文件错误"},
        {"short body", Mode::Short, Kind::Routine, DownloadMacState::Error,
         "下载中途出错:DownloadRoutine 写入文件错误"},
        {"overlong body", Mode::Overlong, Kind::Routine, DownloadMacState::Error,
         "下载中途出错:DownloadRoutine 写入文件错误"},
        {"overlong body", Mode::Overlong, Kind::Chunk, DownloadMacState::Complete, ""},
        {"overlong body", Mode::Overlong, Kind::HandlerFile, DownloadMacState::Error,
         "DownloadRoutineHandlerFile 2 downloadRequest 1 " + url +
             " more bytes than the announced length"},
        {"short body", Mode::Short, Kind::HandlerFile, DownloadMacState::Error,
         "DownloadRoutineHandlerFile 2 downloadRequest 1 " + url +
             " fewer bytes than the announced length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + c.name);
        {
            std::lock_guard lock(modeMutex);
            mode = c.mode;
        }
        auto unit = Unit(url);
        unit->chunk = 400000;
        unit->downErrorCount = 1;
        fs::remove_all(dir_.path() / "save");
        // The scripted server is shared by all cases and its list is not cleared, so the count
        // taken here marks where this job's requests begin.
        size_t before = server.asked().size();
        auto mac = RunToEnd(unit, c.kind);
        // Never more than the announced size is kept.
        EXPECT_LE(std::max<int64_t>(0, TempFileSize(Temp(*unit))), static_cast<int64_t>(size));
        EXPECT_EQ(mac->GetState(), c.state) << mac->GetError();
        EXPECT_EQ(mac->GetError(), c.errorPrefix);
        if (c.state == DownloadMacState::Complete) {
            EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
        }
        if (c.mode == Mode::Short && c.kind == Kind::Chunk) {
            auto asked = server.asked();
            // The entry at before is the HEAD, followed by the first two GETs. The second one
            // starts at 100000, where the received bytes end, and not at 400000, where the first
            // piece was meant to end; it still spans a full chunk, up to 499999.
            ASSERT_GE(asked.size(), before + 3);
            EXPECT_EQ(asked[before + 1].second, "bytes=0-399999");
            EXPECT_EQ(asked[before + 2].second, "bytes=100000-499999");
        }
    }
}

// A failure that escapes a step ends the job in Error with its message.
TEST_F(DownloadRoutinesTest, FileSystemFailureEndsTheJobWithItsMessage) {
    server_.AddFile("/x.bin", "0123456789");
    // A plain file stands where the save path needs a folder, so the folder below it cannot be
    // created, whatever rights the test runs with.
    qxtest::WriteFile(dir_.path() / "blocker", "a file where a folder should be");
    for (Kind kind : {Kind::Routine, Kind::Chunk}) {
        SCOPED_TRACE(KindName(kind));
        auto unit = Unit(server_.Url("/x.bin"));
        unit->savePath = (dir_.path() / "blocker" / "sub" / "x.bin").string();
        auto mac = RunToEnd(unit, kind);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        EXPECT_FALSE(mac->GetError().empty());
        // Only the chunk routine is held to this prefix; for DownloadRoutine it is enough that
        // some message is there.
        if (kind == Kind::Chunk) {
            EXPECT_EQ(mac->GetError().rfind("下载中途出错:", 0), 0u) << mac->GetError();
        }
    }
}

}  // namespace

// Message placeholders are filled in one pass: a URL that itself holds "{2}"
// is written as it is, not filled with the error text.
TEST_F(DownloadRoutinesTest, UrlHoldingAPlaceholderStaysWhole) {
    server_.SetFault("/f.bin", qxtest::HttpTestServer::Fault{.status = 404, .body = "no"});
    // The URL holds the placeholder both percent-encoded and raw, and both must come through
    // unchanged. They stand in the query, so the path is still /f.bin and the 404 fault applies.
    const std::string url = server_.Url("/f.bin") + "?v=%7B2%7D{2}";
    auto unit = nettest::MakeUnit(url, dir_.path() / "save" / "placeholder.bin");
    unit->downErrorCount = 1;
    auto mac = RunToEnd(unit, Kind::Direct);
    EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
    EXPECT_EQ(
        mac->GetError().rfind("DownloadRoutineHandlerFileDirect downloadRequest 1 " + url + " ", 0),
        0u)
        << mac->GetError();
}

// The unit's redirect check reaches every request of the job, the four
// routines and the blocking transfer alike: a hop it refuses fails the job
// and the target is never asked; one it allows is followed to the file.
TEST_F(DownloadRoutinesTest, TheUnitsRedirectCheckJudgesEveryHop) {
    const std::string content = qxtest::HttpTestServer::MakeContent(5000, 9);
    // A second server keeps its own request list, so an empty list proves that a refused target
    // was not contacted at all, not even with a HEAD.
    qxtest::HttpTestServer far;
    far.AddFile("/moved.bin", content);
    server_.SetFault("/f.bin",
                     Fault{.status = 302, .extra_headers = {{"Location", far.Url("/moved.bin")}}});
    const std::string farPrefix = far.Url("/");
    const std::optional<Kind> kinds[] = {Kind::Routine, Kind::Chunk, Kind::HandlerFile,
                                         Kind::Direct, std::nullopt /* Run */};
    for (bool refuse : {true, false}) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind ? KindName(*kind) : "Run") +
                         (refuse ? " refused" : " allowed"));
            far.ClearRequests();
            auto unit = Unit(server_.Url("/f.bin"));
            unit->downErrorCount = 1;
            unit->md5 = nettest::Md5Hex(content);
            // The function returns true to let a hop pass. It captures copies because it is stored
            // in the unit and should not depend on the loop's variables.
            unit->redirectCheck = [farPrefix, refuse](const std::string& target) {
                return !(refuse && target.starts_with(farPrefix));
            };
            DownloadFileMacPtr mac;
            if (kind) {
                mac = RunToEnd(unit, *kind);
            } else {
                mac = std::make_shared<DownloadFileMac>(unit);
                mac->Run();
            }
            if (refuse) {
                EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
                EXPECT_NE(mac->GetError().find("address rule"), std::string::npos)
                    << mac->GetError();
                EXPECT_TRUE(far.Requests().empty());
                EXPECT_FALSE(fs::exists(unit->savePath));
            } else {
                EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
                EXPECT_FALSE(far.Requests().empty());
                EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
                // The next allowed job saves to the same path and has to produce the file itself,
                // not pass the comparison with this one.
                fs::remove(unit->savePath);
            }
        }
    }
}

namespace {

// A server that holds each GET for a moment and notes how many it held at
// once.
class CountingServer {
  public:
    explicit CountingServer(std::string body)
        : body_(std::move(body)), server_([this](const httplib::Request&, httplib::Response& r) {
              int now = ++active_;
              int seen = most_.load();
              // Raises the maximum without a lock. A failed exchange reloads seen, so if this
              // thread holds 3 and another has just stored 4, the loop ends and 4 stays.
              while (now > seen && !most_.compare_exchange_weak(seen, now)) {
              }
              // Holding the request gives others time to arrive; without the pause they could
              // finish one by one and the maximum would stay low even without a bound.
              std::this_thread::sleep_for(std::chrono::milliseconds(30));
              // The count drops before the answer goes out. The client could otherwise start its
              // next request while this one was still counted, and a bound of 2 could appear as 3.
              --active_;
              r.set_content(body_, "application/octet-stream");
          }) {}
    std::string Url(int i) const { return server_.Url("/f" + std::to_string(i)); }
    int most() const { return most_.load(); }

  private:
    std::string body_;
    std::atomic<int> active_{0};
    std::atomic<int> most_{0};
    // Declared last so that the body and both counters exist before the server that uses them, and
    // are destroyed only after it.
    ScriptedServer server_;
};

}  // namespace

// Many routines at once keep at most routineRequestsInFlight requests in
// flight; the others wait their turn and every file still arrives whole. A
// bound of 0 lets them all go at once.
TEST_F(DownloadRoutinesTest, RequestsInFlightAreBoundedByTheSetting) {
    const std::string content = qxtest::HttpTestServer::MakeContent(3000, 9);
    // The settings belong to the class and not to one job, so the old values are kept here and put
    // back at the end for later tests.
    const auto saved = DownloadFileMac::Settings();
    for (int bound : {2, 0}) {
        SCOPED_TRACE(bound);
        auto settings = saved;
        settings.routineRequestsInFlight = bound;
        DownloadFileMac::SetSettings(settings);
        // A new server for each bound starts its maximum at 0, so the peak of one round cannot
        // pass for that of the next.
        CountingServer server(content);
        std::vector<std::shared_ptr<DownloadUnit>> units;
        std::vector<DownloadFileMacPtr> macs;
        for (int i = 0; i < 6; ++i) {
            auto unit = nettest::MakeUnit(
                server.Url(i), dir_.path() / std::to_string(bound) / (std::to_string(i) + ".bin"));
            unit->readWriteTimeOut = 10;
            macs.push_back(std::make_shared<DownloadFileMac>(unit));
            // All six routines are started before the first wait, so they compete for the two
            // places. The vector keeps every job alive until its result has been read.
            host_->StartCoroutine(StartOf(*macs.back(), Kind::Direct));
            units.push_back(unit);
        }
        EXPECT_TRUE(
            nettest::TickUntil(player_, [&] { return player_.RunningRoutineCount() == 0; }));
        for (size_t i = 0; i < macs.size(); ++i) {
            EXPECT_EQ(macs[i]->GetState(), DownloadMacState::Complete) << macs[i]->GetError();
            EXPECT_TRUE(qxtest::ReadFile(units[i]->savePath) == content);
        }
        // Equality checks both sides: more than 2 would break the bound, and fewer would mean that
        // requests were needlessly sent one at a time. Without a bound the peak depends on timing,
        // so the test asks only for more than 2 and not for all 6.
        if (bound > 0) {
            EXPECT_EQ(server.most(), bound);
        } else {
            EXPECT_GT(server.most(), 2);
        }
    }
    DownloadFileMac::SetSettings(saved);
}
