// The two JSON request helpers against the scripted test server: methods,
// bodies and default headers, the records' defaults, the status and body
// written back, V2's retries (also while the game is paused), its one
// delivery, the deadline scan and the refused duplicates; answers past the
// reply budget, silent and dripping servers.

#include "net/web_request_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/download_file_mac.h"
#include "net/net_test_util.h"
#include "net/web_request_helper_v2.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"

namespace {

using namespace QXGameFramework::NetHelper;
using QXGameFramework::Core::QXGFHelper;
using Fault = qxtest::HttpTestServer::Fault;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadSettings;

constexpr const char* kAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/100.0.4896.127 Safari/537.36";

// A port nothing listens on: bound, then closed.
std::string DeadUrl() {
    qxtest::HttpTestServer gone;
    return gone.Url("/gone");
}

class WebRequestHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        QXGFHelper::ShowLog = true;
    }
    void TearDown() override {
        QXGFHelper::ShowLog = false;
        platform::Time::SetTimeScale(1);
    }

    platform::Player player_;
    qxtest::HttpTestServer server_;
};

TEST_F(WebRequestHelperTest, RecordDefaults) {
    HttpReqInfo info;
    EXPECT_FALSE(info.Url.has_value());
    EXPECT_EQ(static_cast<int>(info.Method), 0);
    EXPECT_EQ(info.StatusCode, 0);
    EXPECT_FLOAT_EQ(info.Timeout, 5);
    EXPECT_EQ(info.RetryCount, 3);
    EXPECT_TRUE(info.IfQueue);
    EXPECT_TRUE(info.IfSwallowMsgClearErr);
    EXPECT_FALSE(info.IfSwallowNetErr);
    EXPECT_FALSE(info.IfExecute);
    WebRequestInfoV2 v2;
    EXPECT_EQ(v2.RetryCount, 0);
    EXPECT_FLOAT_EQ(v2.Timeout, 0);
    EXPECT_FALSE(v2.IfExecute);
}

// Each method, with and without a body: the right verb, the body as given
// (multi-byte UTF-8 included), and the three default headers every time.
TEST_F(WebRequestHelperTest, MethodsBodiesAndDefaultHeaders) {
    struct Case {
        int method;
        std::string verb;
        std::string body;
    };
    const std::vector<Case> cases = {
        {1, "GET", ""},  {2, "PUT", "{\"名前\":\"ünï\"}"}, {3, "POST", "{\"a\":0.1}"},
        {3, "POST", ""}, {4, "DELETE", "{\"uuid\":null}"}, {0, "GET", ""},
        {9, "GET", ""},
    };
    server_.AddFile("/r", "got");
    auto* helper = WebRequestHelper::GetInstance();
    ASSERT_NE(helper, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb + " " + std::to_string(c.method) + " " + c.body);
        qxtest::LogCapture log;
        server_.ClearRequests();
        auto info = std::make_shared<HttpReqInfo>();
        info->Url = server_.Url("/r");
        info->Method = static_cast<HttpMethodType>(c.method);
        info->JsonContent = c.body;
        int calls = 0, respCalls = 0;
        info->RespCallBack = [&](HttpReqInfo&) { ++respCalls; };
        helper->Request(info, [&](HttpReqInfo& got) {
            EXPECT_EQ(respCalls, 1) << "RespCallBack runs first";
            EXPECT_EQ(&got, info.get());
            ++calls;
        });
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return calls > 0; }, 0.1f));
        EXPECT_EQ(calls, 1);
        auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.verb);
        EXPECT_EQ(requests[0].body, c.body);
        EXPECT_EQ(requests[0].Header("Content-Type").value_or(""), "application/json");
        EXPECT_EQ(requests[0].Header("User-Agent").value_or(""), kAgent);
        EXPECT_EQ(requests[0].Header("x-qx-token").value_or(""),
                  WebRequestHelper::Settings().accessToken);
        EXPECT_EQ(info->StatusCode, 200);
        EXPECT_EQ(info->Response, c.verb == "GET" ? "got" : c.body);
        bool bad = c.method < 1 || c.method > 4;
        EXPECT_EQ(log.Contains("Method null"), bad);
        // The token is a header value, never a log line.
        EXPECT_FALSE(log.Contains(WebRequestHelper::Settings().accessToken));
    }
}

TEST_F(WebRequestHelperTest, TokenComesFromTheSettings) {
    auto saved = WebRequestHelper::Settings();
    EXPECT_EQ(saved.accessToken.size(), 21u);
    // Init reads the settings: a fresh component takes the new value.
    WebRequestHelper::SetSettings({.accessToken = "OtherToken0123456789Z"});
    WebRequestHelperV2::DestroyInstance();
    player_.Tick(0.1f);
    auto* v2 = WebRequestHelperV2::GetInstance();
    WebRequestHelper::SetSettings(saved);
    ASSERT_NE(v2, nullptr);
    ASSERT_EQ(v2->defaultHeaders().size(), 3u);
    EXPECT_EQ(v2->defaultHeaders()[2].first, "x-qx-token");
    EXPECT_EQ(v2->defaultHeaders()[2].second, "OtherToken0123456789Z");
    WebRequestHelperV2::DestroyInstance();
    player_.Tick(0.1f);
}

// Failures reach the callbacks with the status and an unchanged Response;
// every status but 200 writes the information line.
TEST_F(WebRequestHelperTest, StatusesAndFailures) {
    struct Case {
        int status;
        std::string body;
        bool keepsResponse;  // Response stays "before"
    };
    const std::vector<Case> cases = {
        {201, "made", false},
        {404, "nope", true},
        {500, "{\"Code\":2000}", true},
        {0, "", true},  // no server
    };
    auto* helper = WebRequestHelper::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        qxtest::LogCapture log;
        auto info = std::make_shared<HttpReqInfo>();
        if (c.status == 0) {
            info->Url = DeadUrl();
        } else {
            server_.SetFault("/s", Fault{.status = c.status, .body = c.body});
            info->Url = server_.Url("/s");
        }
        info->Method = HttpMethodType::GET;
        info->Response = "before";
        bool done = false;
        helper->Request(info, [&](HttpReqInfo&) { done = true; });
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return done; }, 0.1f));
        EXPECT_EQ(info->StatusCode, c.status);
        EXPECT_EQ(info->Response, c.keepsResponse ? "before" : c.body);
        EXPECT_TRUE(log.Contains("WebRequestHelper " + std::to_string(c.status) + " -- "));
    }
}

// An answer whose body is cut short keeps its status (the answer did
// arrive); the body does not count as one, so Response stays as it was.
TEST_F(WebRequestHelperTest, ABodyCutShortKeepsTheAnswersStatus) {
    server_.AddFile("/cut", qxtest::HttpTestServer::MakeContent(100000, 5));
    server_.SetFault("/cut", Fault{.cut_after = 1000});
    auto info = std::make_shared<HttpReqInfo>();
    info->Url = server_.Url("/cut");
    info->Method = HttpMethodType::GET;
    info->Response = "before";
    bool done = false;
    WebRequestHelper::GetInstance()->Request(info, [&](HttpReqInfo&) { done = true; });
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return done; }, 0.1f));
    EXPECT_EQ(info->StatusCode, 200);
    EXPECT_EQ(info->Response, "before");
}

// The time-out is cut to whole seconds: 1.9 gives 1, so an answer that takes
// 1.6 s fails (a rounding helper would have waited 2 s and seen it).
TEST_F(WebRequestHelperTest, TimeoutIsTruncated) {
    server_.SetFault(
        "/slow",
        Fault{.status = 200, .body = "late", .answer_delay = std::chrono::milliseconds(1600)});
    auto info = std::make_shared<HttpReqInfo>();
    info->Url = server_.Url("/slow");
    info->Method = HttpMethodType::GET;
    info->Timeout = 1.9f;
    bool done = false;
    WebRequestHelper::GetInstance()->Request(info, [&](HttpReqInfo&) { done = true; });
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return done; }, 0.1f));
    EXPECT_EQ(info->StatusCode, 0);
    EXPECT_EQ(info->Response, "");
}

// Sets the download settings for one test and puts the old ones back.
class ScopedLimits {
  public:
    explicit ScopedLimits(const std::function<void(DownloadSettings&)>& change)
        : saved_(DownloadFileMac::Settings()) {
        DownloadSettings changed = saved_;
        change(changed);
        DownloadFileMac::SetSettings(changed);
    }
    ~ScopedLimits() { DownloadFileMac::SetSettings(saved_); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

  private:
    DownloadSettings saved_;
};

// A server whose answer to every GET is a body without end (chunked, no
// length), `block` bytes at a time; it counts what it sent.
class EndlessServer {
  public:
    explicit EndlessServer(std::chrono::milliseconds pause = {}, size_t block = 65536)
        : server_([this, pause, block](const httplib::Request&, httplib::Response& r) {
              r.set_chunked_content_provider("application/json",
                                             [this, pause, block](size_t, httplib::DataSink& sink) {
                                                 if (server_.Stopping()) return false;
                                                 if (pause.count() > 0)
                                                     std::this_thread::sleep_for(pause);
                                                 const std::string bytes(block, '7');
                                                 if (!sink.write(bytes.data(), bytes.size()))
                                                     return false;
                                                 sent_ += bytes.size();
                                                 return true;
                                             });
          }) {}
    std::string Url() const { return server_.Url("/endless"); }
    size_t sent() const { return sent_.load(); }

  private:
    std::atomic<size_t> sent_{0};
    qxtest::ScriptedServer server_;
};

// An answer past the reply budget is a network error for both helpers:
// status 0, Response unchanged, delivered once; whether the server announces
// its 48 MiB or sends a body without end, nothing past the budget is kept
// and the transfer stops instead of reading on.
TEST_F(WebRequestHelperTest, ReplyPastTheBudgetIsANetworkError) {
    ASSERT_EQ(DownloadFileMac::Settings().maxReplyBytes, std::uint64_t{16} << 20);
    server_.AddFile("/big", std::string(std::size_t{48} << 20, 'x'));
    EndlessServer endless;
    const std::vector<std::string> urls = {server_.Url("/big"), endless.Url()};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        qxtest::LogCapture log;
        auto info = std::make_shared<HttpReqInfo>();
        info->Url = url;
        info->Method = HttpMethodType::GET;
        info->Timeout = 0;  // the budget, not a time-out, must end it
        info->Response = "before";
        bool done = false;
        WebRequestHelper::GetInstance()->Request(info, [&](HttpReqInfo&) { done = true; });
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return done; }, 0.1f));
        EXPECT_EQ(info->StatusCode, 0);
        EXPECT_TRUE(info->Response == "before") << info->Response.size() << " bytes";
        EXPECT_TRUE(log.Contains("WebRequestHelper 0 -- "));

        auto v2 = std::make_shared<WebRequestInfoV2>();
        v2->Url = url;
        v2->Method = HttpMethodTypeV2::GET;
        // The deadline scan (game time, 0.1 s a frame) stays out of it, however
        // slowly a sanitizer build runs the transfer.
        v2->Timeout = 3600;
        int delivered = 0;
        v2->RespCallBack = [&](WebRequestInfoV2&) { ++delivered; };
        WebRequestHelperV2::GetInstance()->Request(v2);
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return delivered > 0; }, 0.1f));
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(v2->StatusCode, 0);
        EXPECT_TRUE(v2->Response.empty()) << v2->Response.size() << " bytes";
    }
    // Two transfers cut at 16 MiB each; socket buffers hold a little more.
    EXPECT_LT(endless.sent(), std::size_t{64} << 20);
    // A budget raised past the answer lets it through whole.
    ScopedLimits limits([](DownloadSettings& s) { s.maxReplyBytes = std::uint64_t{48} << 20; });
    auto info = std::make_shared<HttpReqInfo>();
    info->Url = server_.Url("/big");
    info->Method = HttpMethodType::GET;
    bool done = false;
    WebRequestHelper::GetInstance()->Request(info, [&](HttpReqInfo&) { done = true; });
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return done; }, 0.1f));
    EXPECT_EQ(info->StatusCode, 200);
    EXPECT_EQ(info->Response.size(), std::size_t{48} << 20);
}

// A record without a time-out still ends: a server that never answers at the
// request deadline, one that drips its body at the low-speed limit.
TEST_F(WebRequestHelperTest, RequestsWithoutTimeOutStillEnd) {
    server_.SetFault(
        "/silent",
        Fault{.status = 200, .body = "late", .answer_delay = std::chrono::milliseconds(120000)});
    EndlessServer drip(std::chrono::milliseconds(100), 1);
    struct Case {
        std::string url;
        std::function<void(DownloadSettings&)> limits;
        int status;  // the dripping answer's status line did arrive
    };
    const std::vector<Case> cases = {
        {server_.Url("/silent"),
         [](DownloadSettings& s) {
             s.requestDeadlineSeconds = 1;
             s.lowSpeedBytesPerSecond = 0;  // the deadline alone
         },
         0},
        {drip.Url(),
         [](DownloadSettings& s) {
             s.requestDeadlineSeconds = 3600;
             s.lowSpeedBytesPerSecond = 1000;
             s.lowSpeedSeconds = 1;
         },
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ScopedLimits limits(c.limits);
        auto info = std::make_shared<HttpReqInfo>();
        info->Url = c.url;
        info->Method = HttpMethodType::GET;
        info->Timeout = 0;
        info->Response = "before";
        bool done = false;
        WebRequestHelper::GetInstance()->Request(info, [&](HttpReqInfo&) { done = true; });
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return done; }, 0.1f, std::chrono::seconds(20)));
        EXPECT_EQ(info->StatusCode, c.status);
        EXPECT_EQ(info->Response, "before");
    }
}

class WebRequestHelperV2Test : public WebRequestHelperTest {
  protected:
    std::shared_ptr<WebRequestInfoV2> Record(std::string url, int retries, float timeout = 5) {
        auto info = std::make_shared<WebRequestInfoV2>();
        info->Url = std::move(url);
        info->Method = HttpMethodTypeV2::POST;
        info->JsonContent = "{\"n\":1}";
        info->RetryCount = retries;
        info->Timeout = timeout;
        info->RespCallBack = [this](WebRequestInfoV2& got) { delivered_.push_back(&got); };
        return info;
    }
    std::vector<WebRequestInfoV2*> delivered_;
};

// Scripted answers: how often the record is sent, what it is delivered with,
// and that it is delivered exactly once. The test server echoes a POST body
// with 200 once a `once` fault is used up.
TEST_F(WebRequestHelperV2Test, RetriesAsScripted) {
    struct Case {
        std::string name;
        std::optional<Fault> fault;
        bool dead;
        int retries;
        size_t sends;
        int status;
        std::string response;
    };
    const std::vector<Case> cases = {
        {"body at once", std::nullopt, false, 3, 1, 200, "{\"n\":1}"},
        {"500 then body", Fault{.status = 500, .body = "x", .once = true}, false, 3, 2, 200,
         "{\"n\":1}"},
        {"empty 200 then body", Fault{.status = 200, .body = "", .once = true}, false, 3, 2, 200,
         "{\"n\":1}"},
        {"empty 200 always", Fault{.status = 200, .body = ""}, false, 2, 3, 200, ""},
        {"500 always, no retries", Fault{.status = 500, .body = "x"}, false, 0, 1, 500, ""},
        {"unreachable", std::nullopt, true, 3, 4, 0, ""},
    };
    auto* helper = WebRequestHelperV2::GetInstance();
    ASSERT_NE(helper, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered_.clear();
        server_.ClearRequests();
        server_.ClearFault("/v2");
        if (c.fault) server_.SetFault("/v2", *c.fault);
        // A dead server must be retried on the server's own port counter.
        std::string url = c.dead ? DeadUrl() : server_.Url("/v2");
        auto info = Record(url, c.retries, 20);
        helper->Request(info);
        EXPECT_FLOAT_EQ(info->TimeoutAll,
                        c.retries <= 0 ? 20 + 3 : 20 * static_cast<float>(c.retries) + 3);
        ASSERT_TRUE(nettest::TickUntil(
            player_, [&] { return !delivered_.empty(); }, 0.1f));
        // A few frames more: no second delivery, no extra send.
        for (int i = 0; i < 30; ++i) player_.Tick(0.1f);
        EXPECT_EQ(delivered_.size(), 1u);
        EXPECT_TRUE(info->IfExecute);
        EXPECT_FALSE(helper->IsPending(info));
        EXPECT_EQ(info->StatusCode, c.status);
        EXPECT_EQ(info->Response, c.response);
        EXPECT_EQ(info->CurRetryCount, static_cast<int>(c.sends) - 1);
        if (!c.dead) {
            EXPECT_EQ(server_.Requests().size(), c.sends);
        }
    }
}

// With the game paused the retry still comes, one unscaled second later.
TEST_F(WebRequestHelperV2Test, RetriesWhilePaused) {
    server_.SetFault("/v2", Fault{.status = 503, .body = "busy", .once = true});
    auto info = Record(server_.Url("/v2"), 2, 10);
    platform::Time::SetTimeScale(0);
    WebRequestHelperV2::GetInstance()->Request(info);
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return !delivered_.empty(); }, 0.1f));
    EXPECT_EQ(info->StatusCode, 200);
    EXPECT_EQ(info->Response, "{\"n\":1}");
    EXPECT_EQ(server_.Requests().size(), 2u);
}

// An answer slower than the overall deadline: delivered once with 408 by the
// frame scan, no retry after it; the late answer is still written into the
// record but calls nothing.
TEST_F(WebRequestHelperV2Test, DeadlineScanDelivers408) {
    server_.SetFault(
        "/slow",
        Fault{.status = 200, .body = "late", .answer_delay = std::chrono::milliseconds(1500)});
    auto info = Record(server_.Url("/slow"), 3, 0);
    info->Method = HttpMethodTypeV2::GET;  // the slow answer is a GET's
    info->TimeoutAll = 99;                 // Request computes it
    auto* helper = WebRequestHelperV2::GetInstance();
    helper->Request(info);
    EXPECT_FLOAT_EQ(info->TimeoutAll, 3);
    // Frames of 1 unscaled second: the deadline passes long before the answer.
    for (int i = 0; i < 5 && delivered_.empty(); ++i) player_.Tick(1.0f);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(info->StatusCode, 408);
    EXPECT_FALSE(helper->IsPending(info));
    EXPECT_TRUE(nettest::TickUntil(
        player_, [&] { return info->StatusCode == 200; }, 0.1f));
    EXPECT_EQ(info->Response, "late");
    for (int i = 0; i < 20; ++i) player_.Tick(0.2f);
    EXPECT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(WebRequestHelperV2Test, DuplicatesRaise) {
    auto* helper = WebRequestHelperV2::GetInstance();
    ASSERT_NE(helper, nullptr);
    auto before = helper->defaultHeaders();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
    EXPECT_EQ(before[1].first, "User-Agent");
    EXPECT_THROW(helper->SetHeader("User-Agent", "other"), std::invalid_argument);
    EXPECT_EQ(helper->defaultHeaders(), before);

    server_.SetFault(
        "/slow",
        Fault{.status = 200, .body = "ok", .answer_delay = std::chrono::milliseconds(300)});
    auto info = Record(server_.Url("/slow"), 0, 5);
    helper->Request(info);
    EXPECT_THROW(helper->Request(info), std::invalid_argument);
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return !delivered_.empty(); }, 0.1f));
    EXPECT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(server_.Requests().size(), 1u);
    // Once delivered, the same record may be sent again; it calls nothing.
    helper->Request(info);
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return server_.Requests().size() == 2; }, 0.1f));
    for (int i = 0; i < 10; ++i) player_.Tick(0.1f);
    EXPECT_EQ(delivered_.size(), 1u);

    // An added header goes with the next request.
    helper->SetHeader("X-Extra", "1");
    server_.ClearRequests();
    auto second = Record(server_.Url("/v2"), 0, 5);
    helper->Request(second);
    ASSERT_TRUE(nettest::TickUntil(
        player_, [&] { return delivered_.size() == 2; }, 0.1f));
    EXPECT_EQ(server_.Requests().at(0).Header("X-Extra").value_or(""), "1");
    WebRequestHelperV2::DestroyInstance();
    player_.Tick(0.1f);
}

}  // namespace
