// The blocking HTTP client against the in-process test server.

#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/engine/log.h"
#include "platform/http/http_shutdown.h"
#include "support/http_test_server.h"

namespace {

using platform::HttpClient;
using Outcome = platform::HttpClientResponse::Outcome;
using Fault = qxtest::HttpTestServer::Fault;

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        content_ = qxtest::HttpTestServer::MakeContent(600000, 7);
        server_.AddFile("/big.bin", content_);
        client_.SetUserAgent("qx-blocking-agent");
        client_.SetResponseTimeout(std::chrono::seconds(10));
        client_.SetReadWriteTimeout(std::chrono::seconds(10));
    }

    // GET collecting the body; `responses` counts the response callbacks.
    platform::HttpClientResponse Fetch(const std::string& path, std::string& body,
                                       int* responses = nullptr) {
        // The body must be empty on entry, because the response callback checks that no body byte
        // came first. A test that reuses the string clears it between calls, unless the call
        // before left it empty. The responses counter is added to, not set, so its caller zeroes
        // it.
        return client_.Get(
            server_.Url(path),
            [&body](std::span<const char> block) {
                body.append(block.data(), block.size());
                return true;
            },
            [&body, responses](const platform::HttpClientResponse&) {
                EXPECT_TRUE(body.empty()) << "the response comes before any body byte";
                if (responses) ++*responses;
                return true;
            });
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    qxtest::HttpTestServer server_;
    HttpClient client_;
    std::string content_;
};

TEST_F(HttpClientTest, StreamsTheBodyAndReportsTheLength) {
    long long length_seen = -2;
    std::string body;
    auto response = client_.Get(
        server_.Url("/big.bin"),
        [&](std::span<const char> block) {
            body.append(block.data(), block.size());
            return true;
        },
        [&](const platform::HttpClientResponse& answer) {
            length_seen = answer.content_length;
            EXPECT_EQ(answer.status, 200);
            return true;
        });
    EXPECT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.outcome, Outcome::Completed);
    EXPECT_EQ(length_seen, 600000);
    EXPECT_EQ(response.content_length, 600000);
    EXPECT_EQ(response.bytes_received, 600000u);
    EXPECT_EQ(body, content_);
    EXPECT_EQ(response.headers.Get("content-type"), "application/octet-stream");

    auto recorded = server_.RequestsFor("/big.bin");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Header("User-Agent"), "qx-blocking-agent");
    EXPECT_FALSE(recorded[0].Header("Range").has_value());
}

TEST_F(HttpClientTest, LengthIsMinusOneWithoutContentLengthAndHeadReportsIt) {
    // The fault serves one request, which gets the answer without a length; the HEAD after it
    // finds the plain file again. HEAD reports 600000 although no body byte arrives.
    server_.SetFault("/big.bin", Fault{.no_content_length = true, .once = true});
    std::string body;
    int responses = 0;
    auto chunked = Fetch("/big.bin", body, &responses);
    EXPECT_TRUE(chunked.Ok());
    EXPECT_EQ(chunked.content_length, -1);
    EXPECT_EQ(body, content_);
    EXPECT_EQ(responses, 1);

    auto head = client_.Head(server_.Url("/big.bin"));
    EXPECT_TRUE(head.Ok());
    EXPECT_EQ(head.content_length, 600000);
    EXPECT_EQ(head.bytes_received, 0u);
    EXPECT_EQ(server_.RequestsFor("/big.bin").back().method, "HEAD");

    // An empty answer still reaches the response callback.
    server_.AddFile("/empty", "");
    std::string none;
    responses = 0;
    auto empty = Fetch("/empty", none, &responses);
    EXPECT_TRUE(empty.Ok());
    EXPECT_EQ(empty.content_length, 0);
    EXPECT_EQ(responses, 1);
}

TEST_F(HttpClientTest, RangeHeaderGivesThePartialAnswer) {
    client_.SetRange("bytes=100000-600000");  // the end may name the total length
    std::string body;
    auto response = Fetch("/big.bin", body);
    EXPECT_TRUE(response.Ok());
    EXPECT_EQ(response.status, 206);
    // Positions run from 0 to 599999, so the end of 600000 lies one past the last byte and is cut
    // back: 600000 - 100000 leaves 500000 bytes.
    EXPECT_EQ(response.content_length, 500000);
    EXPECT_EQ(body, content_.substr(100000));
    EXPECT_EQ(server_.RequestsFor("/big.bin").back().Header("Range"), "bytes=100000-600000");
}

TEST_F(HttpClientTest, CallbacksCanStopTheTransfer) {
    std::string body;
    int blocks = 0;
    auto from_body = client_.Get(server_.Url("/big.bin"), [&](std::span<const char> block) {
        body.append(block.data(), block.size());
        // The first block raises blocks to 1, and 1 < 1 is false, so the callback stops the
        // transfer after one block. The size check below relies on that block being smaller than
        // the 600000 bytes of the file.
        return ++blocks < 1;
    });
    EXPECT_EQ(from_body.outcome, Outcome::Aborted);
    EXPECT_FALSE(from_body.Ok());
    EXPECT_EQ(blocks, 1);
    EXPECT_LT(body.size(), content_.size());

    bool body_called = false;
    auto from_response = client_.Get(
        server_.Url("/big.bin"),
        [&](std::span<const char>) {
            body_called = true;
            return true;
        },
        [](const platform::HttpClientResponse& answer) { return answer.content_length < 0; });
    // The length of 600000 makes the response callback return false. The status line has been read
    // by then, so 200 is reported beside the Aborted outcome, and the body callback is never
    // reached.
    EXPECT_EQ(from_response.outcome, Outcome::Aborted);
    EXPECT_EQ(from_response.status, 200);
    EXPECT_FALSE(body_called);
}

TEST_F(HttpClientTest, ErrorStatusKeepsItsBodyOutOfTheStream) {
    server_.SetFault("/big.bin", Fault{.status = 404, .body = "no such file"});
    std::string body;
    auto response = Fetch("/big.bin", body);
    // Completed says that an HTTP answer came through, not that it was a good one; Ok also takes
    // the status into account. The page goes to error_body, so a caller that writes blocks to a
    // file does not store it.
    EXPECT_EQ(response.outcome, Outcome::Completed);
    EXPECT_EQ(response.status, 404);
    EXPECT_FALSE(response.Ok());
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(response.error_body, "no such file");
    EXPECT_TRUE(body.empty());
}

// A huge error page is not read past a small bound.
TEST_F(HttpClientTest, HugeErrorBodyIsBounded) {
    const std::string page = qxtest::HttpTestServer::MakeContent(8u << 20, 5);
    server_.SetFault("/big.bin", Fault{.status = 500, .body = page});
    std::string body;
    auto response = Fetch("/big.bin", body);
    // The page has 8 MiB and at most 64 KiB of it is kept. Stopping there is the client's own
    // choice and still counts as Completed, unlike a stop by a callback. The kept text must be the
    // start of the page, whatever its exact length.
    EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
    EXPECT_EQ(response.status, 500);
    EXPECT_GT(response.error_body.size(), 0u);
    EXPECT_LE(response.error_body.size(), 64u * 1024);
    EXPECT_EQ(page.compare(0, response.error_body.size(), response.error_body), 0);
    EXPECT_TRUE(body.empty());
}

// A slow body that keeps the read time-out happy ends by the low-speed limit
// or by the total time-out; shutdown ends a call at once.
TEST_F(HttpClientTest, LowSpeedTotalTimeOutAndShutdownEndASlowBody) {
    // 100 bytes each 50 ms are about 2000 a second, so the file would take some 300 seconds. The
    // next bytes arrive long before the read time-out of 10 seconds, which is therefore not what
    // ends these calls.
    server_.SetFault("/big.bin",
                     Fault{.chunk_size = 100, .chunk_delay = std::chrono::milliseconds(50)});
    struct Case {
        const char* name;
        long lowSpeed;
        std::chrono::milliseconds total;
        bool shutdown;
        Outcome outcome;
    };
    // Each case leaves one rule in reach: 2000 bytes a second fall below 10000 within the
    // one-second window, 700 ms pass after about 14 chunks, and shutdown starts at 500 bytes. A
    // speed limit of 0 and a total of one hour keep the others out of the way.
    for (const Case& c :
         {Case{"low speed", 10000, std::chrono::hours(1), false, Outcome::TimedOut},
          Case{"total", 0, std::chrono::milliseconds(700), false, Outcome::TimedOut},
          Case{"shutdown", 0, std::chrono::hours(1), true, Outcome::Aborted}}) {
        SCOPED_TRACE(c.name);
        HttpClient client;
        client.SetReadWriteTimeout(std::chrono::seconds(10));
        client.SetLowSpeedLimit(c.lowSpeed, std::chrono::seconds(1));
        client.SetTotalTimeout(c.total);
        size_t got = 0;
        auto response = client.Get(server_.Url("/big.bin"), [&](std::span<const char> block) {
            got += block.size();
            // The callback goes on to return true, so the Aborted outcome comes from the shutdown
            // and not from the callback.
            if (c.shutdown && got >= 500) platform::HttpShutdown::Begin();
            return true;
        });
        // The shutdown state is shared by the process, not held by the client, so it must be
        // cleared before another request is made.
        platform::HttpShutdown::Reset();
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        EXPECT_LT(got, content_.size());
        if (c.shutdown) {
            EXPECT_EQ(response.error, platform::HttpShutdown::kCancelledText);
        }
    }
}

TEST_F(HttpClientTest, CutConnectionAndRefusedTargetsAreNetworkErrors) {
    server_.SetFault("/big.bin", Fault{.cut_after = 50000, .chunk_size = 10000});
    std::string body;
    auto cut = Fetch("/big.bin", body);
    EXPECT_EQ(cut.outcome, Outcome::NetworkError);
    EXPECT_FALSE(cut.error.empty());
    // The 50000 bytes before the cut were already handed over. On a network error the caller is
    // therefore left with a correct but partial body.
    EXPECT_EQ(body, content_.substr(0, 50000));

    // Port 1 on loopback has no listener (a freed ephemeral port could be
    // taken at once by a server of a test running in parallel), and a
    // time-out keeps a surprise listener from hanging the test.
    const int closed_port = 1;
    client_.SetResponseTimeout(std::chrono::seconds(5));
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(closed_port) + "/x",
          std::string("file:///etc/hosts"), std::string("ftp://127.0.0.1/x")}) {
        SCOPED_TRACE(url);
        auto refused = client_.Get(url, [](std::span<const char>) { return true; });
        EXPECT_EQ(refused.outcome, Outcome::NetworkError);
        EXPECT_EQ(refused.status, 0);
        EXPECT_FALSE(refused.error.empty());
    }
}

// The blocking client follows a redirect to another origin without the
// caller's headers (the range excepted); within the origin with them.
TEST_F(HttpClientTest, RedirectToAnotherOriginLeavesTheTokenBehind) {
    // A second server has its own port, which makes it another origin even on the same host. The
    // range goes along because it selects the wanted bytes: without it the answer would be 200
    // with the whole file, not 206 from byte 10 on.
    qxtest::HttpTestServer other;
    other.AddFile("/mirror.bin", content_);
    server_.SetFault(
        "/moved.bin",
        Fault{.status = 307, .extra_headers = {{"Location", other.Url("/mirror.bin")}}});
    client_.AddHeader("x-qx-token", "AnotherSecretValue123");
    client_.SetRange("bytes=10-");
    std::string body;
    auto response = Fetch("/moved.bin", body);
    EXPECT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.status, 206);
    EXPECT_TRUE(body == content_.substr(10)) << body.size();
    auto seen = other.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].Header("x-qx-token").has_value());
    EXPECT_EQ(seen[0].Header("Range"), "bytes=10-");
    EXPECT_EQ(server_.RequestsFor("/moved.bin").at(0).Header("x-qx-token"),
              "AnotherSecretValue123");

    // A relative target stays on the origin, so the header is sent again. The 200000 bytes of the
    // redirect's own page must not reach the body, and the response callback runs once, for the
    // final answer. The range set above still applies, hence substr(10).
    server_.SetFault("/here.bin", Fault{.status = 302,
                                        .body = std::string(200000, 'r'),
                                        .extra_headers = {{"Location", "/big.bin"}}});
    body.clear();
    int responses = 0;
    response = Fetch("/here.bin", body, &responses);
    EXPECT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(responses, 1);
    EXPECT_TRUE(body == content_.substr(10)) << body.size();  // the redirect's page is not the body
    ASSERT_EQ(server_.RequestsFor("/big.bin").size(), 1u);
    EXPECT_EQ(server_.RequestsFor("/big.bin")[0].Header("x-qx-token"), "AnotherSecretValue123");

    server_.SetFault("/away",
                     Fault{.status = 302, .extra_headers = {{"Location", "ftp://127.0.0.1/x"}}});
    body.clear();
    response = Fetch("/away", body);
    EXPECT_EQ(response.outcome, Outcome::NetworkError);
    EXPECT_TRUE(body.empty());
}

// The caller's redirect check judges every hop of a call, GET and HEAD,
// before it is followed; a refused hop is a network error and its target is
// never asked.
TEST_F(HttpClientTest, RedirectCheckJudgesEveryHopBeforeItIsFollowed) {
    qxtest::HttpTestServer far;
    far.AddFile("/mirror.bin", content_);
    server_.SetFault("/first", Fault{.status = 302, .extra_headers = {{"Location", "/second"}}});
    server_.SetFault("/second",
                     Fault{.status = 307, .extra_headers = {{"Location", far.Url("/mirror.bin")}}});
    // The closing slash ends the port number, so an address whose port merely begins with the same
    // digits does not match.
    const std::string farPrefix = far.Url("/");
    for (bool head : {false, true}) {
        for (bool refuseFar : {true, false}) {
            SCOPED_TRACE(std::string(head ? "HEAD" : "GET") +
                         (refuseFar ? " refused" : " allowed"));
            far.ClearRequests();
            std::vector<std::string> judged;
            // Setting a check replaces the one before. This one refers to the vector of the
            // current pass, so it must not be called after the pass ends; the next pass installs
            // its own before it sends anything.
            client_.SetRedirectCheck([&judged, farPrefix, refuseFar](const std::string& target) {
                judged.push_back(target);
                return !(refuseFar && target.starts_with(farPrefix));
            });
            std::string body;
            auto response = head ? client_.Head(server_.Url("/first")) : Fetch("/first", body);
            // The relative "/second" reaches the check as a full address. The list is the same in
            // all four passes, since a refused hop has been judged as well; what differs is
            // whether far receives a request.
            EXPECT_EQ(judged,
                      (std::vector<std::string>{server_.Url("/second"), far.Url("/mirror.bin")}));
            if (refuseFar) {
                EXPECT_EQ(response.outcome, Outcome::NetworkError);
                EXPECT_NE(response.error.find("address rule"), std::string::npos) << response.error;
                EXPECT_TRUE(far.Requests().empty());
                EXPECT_TRUE(body.empty());
            } else {
                EXPECT_TRUE(response.Ok()) << response.error;
                EXPECT_EQ(response.status, 200);
                EXPECT_EQ(far.Requests().size(), 1u);
                if (!head) {
                    EXPECT_TRUE(body == content_) << body.size();
                }
            }
        }
    }
}

// A 3xx answer without a target is no redirect: the response callback sees
// it and its page reaches the body callback, as any answer below 400. A 304
// is never followed.
TEST_F(HttpClientTest, ARedirectStatusWithoutATargetIsTheAnswer) {
    // An empty target and a blank one both count as none. The 304 case has a usable target, so a
    // single recorded request shows that the status alone kept it from being followed.
    const struct {
        int status;
        const char* location;
    } cases[] = {{302, ""}, {308, "  "}, {304, "/big.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " '" + c.location + "'");
        server_.ClearRequests();
        const std::string page = c.status == 304 ? "" : "nowhere to go";
        server_.SetFault(
            "/nowhere",
            Fault{.status = c.status, .body = page, .extra_headers = {{"Location", c.location}}});
        std::string body;
        int responses = 0;
        auto response = Fetch("/nowhere", body, &responses);
        EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(responses, 1);
        EXPECT_EQ(body, page);
        EXPECT_EQ(server_.Requests().size(), 1u);
    }
}

TEST_F(HttpClientTest, ResponseAndReadTimeOuts) {
    // The server answers only after a long pause: the response time-out ends the wait.
    server_.SetFault("/big.bin", Fault{.answer_delay = std::chrono::seconds(20), .once = true});
    // 300 ms against a pause of 20 seconds ends the wait before any status line, so status is 0
    // and body stays empty, as the next Fetch needs.
    client_.SetResponseTimeout(std::chrono::milliseconds(300));
    std::string body;
    auto late = Fetch("/big.bin", body);
    EXPECT_EQ(late.outcome, Outcome::TimedOut) << late.error;
    EXPECT_EQ(late.status, 0);

    // The answer starts, then the body stalls: the read time-out ends it.
    server_.SetFault("/big.bin",
                     Fault{.chunk_size = 1000, .chunk_delay = std::chrono::seconds(20)});
    // Raised again so that the read time-out is what ends the second call. Its headers arrive, so
    // the status is 200; the pause of 20 seconds between chunks is then far beyond the 300 ms
    // allowed.
    client_.SetResponseTimeout(std::chrono::seconds(10));
    client_.SetReadWriteTimeout(std::chrono::milliseconds(300));
    auto stalled = Fetch("/big.bin", body);
    EXPECT_EQ(stalled.outcome, Outcome::TimedOut) << stalled.error;
    EXPECT_EQ(stalled.status, 200);
    EXPECT_LT(body.size(), content_.size());
}

}  // namespace
