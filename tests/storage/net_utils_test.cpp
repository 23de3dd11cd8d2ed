// The cloud-save transport against the scripted test server (which echoes a
// body back, so the body sent is the envelope read) and the local game
// server (which records the query): headers on every method, bodies with
// nulls, query strings, the envelope matched regardless of case, failures
// by status, by reply text, by time-out, by a reply past the size budget or
// too slow, and the settings (the token among them).

#include "storage/net_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "storage/code.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "tools/game_server.h"

namespace {

using namespace Qx::Utils::DataSync;
using Fault = qxtest::HttpTestServer::Fault;

// The task's result, copied: a caller may pass the task as a temporary.
template <class T>
T Await(const NetUtilsTaskPtr<T>& task) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!task->IsDone() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!task->IsDone()) throw std::runtime_error("task did not end");
    return task->Get();
}

template <class T>
std::string AwaitError(const NetUtilsTaskPtr<T>& task) {
    try {
        Await(task);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class NetUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void TearDown() override { NetUtils::SetSettings({}); }
    qxtest::HttpTestServer server_;
};

TEST_F(NetUtilsTest, HeadersOnEveryMethodAndNullsInTheBody) {
    JsonValue body = {{"Code", 2000}, {"uuid", nullptr}, {"名前", "ünï"}, {"x", 0.1}};
    struct Case {
        std::string method;
        bool withBody;
    };
    for (const auto& c : std::vector<Case>{
             {"POST", true}, {"PUT", true}, {"DELETE", true}, {"POST", false}, {"GET", false}}) {
        SCOPED_TRACE(c.method + (c.withBody ? " with body" : ""));
        server_.ClearRequests();
        server_.AddFile("/g", "{\"Code\":2001}");
        std::optional<JsonValue> sent = c.withBody ? std::optional(body) : std::nullopt;
        std::string path = c.method == "GET" ? "/g" : "/echo";
        auto task = NetUtils::SendAsync<JsonValue>(server_.Url(path), c.method, sent, std::nullopt);
        if (c.withBody) {
            const auto reply = Await(task);
            EXPECT_EQ(reply.Code, 2000);
        } else if (c.method == "GET") {
            EXPECT_EQ(Await(task).Code, 2001);
        } else {
            // Nothing sent, nothing echoed: an empty reply has no envelope.
            EXPECT_NE(AwaitError(task), "");
        }
        auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.Header("Token").value_or(""), NetUtils::Settings().accessToken);
        EXPECT_EQ(r.Header("User-Agent").value_or(""), NetUtils::AGENT_VALUE);
        EXPECT_EQ(r.Header("Content-Type").value_or(""), "application/json;charset=utf-8");
        EXPECT_EQ(r.body,
                  c.withBody ? "{\"Code\":2000,\"uuid\":null,\"名前\":\"ünï\",\"x\":0.1}" : "");
    }
}

TEST_F(NetUtilsTest, QueryStrings) {
    EXPECT_EQ(NetUtils::GetQueryString(JsonValue{{"a", 1}, {"b", "x"}}), "a=1&b=x&");
    EXPECT_EQ(NetUtils::GetQueryString(
                  JsonValue{{"k y", "a&b=c/d"}, {"名", "ü"}, {"n", nullptr}, {"t", true}}),
              "k%20y=a%26b%3Dc%2Fd&%E5%90%8D=%C3%BC&n=&t=True&");

    qxtest::TempDir dir;
    qxtools::GameServer game(
        {.database = dir.path() / "game.db", .token = NetUtils::TOKEN_VALUE()});
    struct Case {
        std::optional<JsonValue> param;
        std::string target;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "/q"},
        {JsonValue::object(), "/q"},
        {JsonValue{{"a", 1}}, "/q?a=1&"},
        {JsonValue{{"a", 1}, {"b", "x y"}, {"c", -0.5}}, "/q?a=1&b=x%20y&c=-0.5&"},
    };
    for (const auto& c : cases) {
        game.ClearRequests();
        auto task = NetUtils::GetAsync<JsonValue>(game.Url() + "/q", c.param);
        EXPECT_NE(AwaitError(task), "");  // the game server has no GET path
        auto requests = game.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
    }
}

// Reply texts (echoed back as sent) and what the envelope reads from them.
TEST_F(NetUtilsTest, EnvelopeTable) {
    struct Case {
        std::string text;
        bool fails;
        int code;
        std::optional<std::string> message;
        JsonValue result;
    };
    const std::vector<Case> cases = {
        {"{\"code\":2000}", false, 2000, std::nullopt, nullptr},
        {"{\"CODE\":3010,\"mEssage\":\"低\",\"result\":{\"t\":\"2024-01-02T03:04:05.1230000Z\"}}",
         false, 3010, "低", JsonValue{{"t", "2024-01-02T03:04:05.1230000Z"}}},
        {"{\"Code\":null,\"Message\":null,\"Result\":null,\"Other\":5}", false, 0, std::nullopt,
         nullptr},
        {"{\"Code\":2000,\"Result\":[1,0.1,\"x\",true,null]}", false, 2000, std::nullopt,
         JsonValue::array({1, 0.1, "x", true, nullptr})},
        {"null", true, 0, {}, {}},
        {"not json", true, 0, {}, {}},
        {"[1,2]", true, 0, {}, {}},
        {"{\"Code\":\"2000\"}", true, 0, {}, {}},
        {"{\"Code\":20.5}", true, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The echo server hands the body back: the body is the reply.
        auto task = std::make_shared<NetUtilsTask<Response<JsonValue>>>();
        try {
            task->SetResult(NetUtils::ReadResponse<JsonValue>(c.text));
        } catch (...) {
            task->SetError(std::current_exception());
        }
        ASSERT_EQ(task->Failed(), c.fails) << task->ErrorText();
        if (c.fails) continue;
        auto& r = task->Get();
        EXPECT_EQ(r.Code, c.code);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.Result.dump(), c.result.dump());
    }
    // Over the wire, the same: a lower-case code read from a real reply.
    server_.SetFault("/c", Fault{.status = 200, .body = "{\"code\":2000}"});
    const auto reply = Await(NetUtils::PostAsync<JsonValue>(server_.Url("/c"), std::nullopt));
    EXPECT_EQ(reply.Code, 2000);
    EXPECT_FALSE(reply.Message.has_value());
    EXPECT_TRUE(reply.Result.is_null());
    // A map payload must be an object.
    EXPECT_NE(
        AwaitError(NetUtils::PutAsync<JsonMap>(server_.Url("/m"), JsonValue{{"Result", {1, 2}}})),
        "");
    const auto map =
        Await(NetUtils::PutAsync<JsonMap>(server_.Url("/m"), JsonValue{{"Result", {{"k", 1}}}}));
    ASSERT_EQ(map.Result.size(), 1u);
    EXPECT_EQ(map.Result.at("k"), 1);
}

TEST_F(NetUtilsTest, StatusFailuresDoNotReadTheBody) {
    for (int status : {400, 404, 500}) {
        server_.SetFault("/e", Fault{.status = status, .body = "{\"Code\":2000}"});
        auto error =
            AwaitError(NetUtils::PostAsync<JsonValue>(server_.Url("/e"), JsonValue::object()));
        EXPECT_NE(error.find(std::to_string(status)), std::string::npos) << error;
    }
    server_.SetFault("/empty", Fault{.status = 200, .body = ""});
    EXPECT_NE(AwaitError(NetUtils::PostAsync<JsonValue>(server_.Url("/empty"), std::nullopt)), "");
    std::string dead;
    {
        qxtest::HttpTestServer gone;
        dead = gone.Url("/x");
    }
    EXPECT_NE(AwaitError(NetUtils::PostAsync<JsonValue>(dead, JsonValue::object())), "");
}

// A server that never answers in time: the request ends with an error after
// the settings' time-out instead of waiting for ever.
TEST_F(NetUtilsTest, TimeOutFromTheSettings) {
    NetUtils::SetSettings({.requestTimeoutSeconds = 1});
    server_.SetFault("/slow", Fault{.status = 200,
                                    .body = "{\"Code\":2000}",
                                    .answer_delay = std::chrono::milliseconds(2500)});
    auto started = std::chrono::steady_clock::now();
    auto task = NetUtils::GetAsync<JsonValue>(server_.Url("/slow"), std::nullopt);
    EXPECT_NE(AwaitError(task), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400));
}

TEST_F(NetUtilsTest, TokenIsASettingAndNeverLogged) {
    qxtest::LogCapture log;
    NetUtils::SetSettings({.accessToken = "Abcdefghij0123456789Z"});
    const auto reply =
        Await(NetUtils::PostAsync<JsonValue>(server_.Url("/t"), JsonValue{{"Code", 1}}));
    EXPECT_EQ(reply.Code, Code::CLIENT_ERROR);
    EXPECT_EQ(server_.Requests().at(0).Header("Token").value_or(""), "Abcdefghij0123456789Z");
    EXPECT_FALSE(log.Contains("Abcdefghij0123456789Z"));
    EXPECT_EQ(NetUtilsSettings{}.accessToken.size(), 21u);
}

// A reply body of exactly `size` bytes that reads as a success envelope.
std::string EnvelopeOfSize(size_t size) {
    std::string head = "{\"Code\":2000,\"Message\":\"";
    std::string tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// The reply budget: a body up to it is read, one byte more fails without
// being parsed, whether its length is announced or not.
TEST_F(NetUtilsTest, RepliesPastTheBudgetFail) {
    NetUtils::SetSettings({.maxReplyBytes = 4096});
    server_.SetFault("/fits", Fault{.status = 200, .body = EnvelopeOfSize(4096)});
    EXPECT_EQ(Await(NetUtils::PostAsync<JsonValue>(server_.Url("/fits"), JsonValue::object())).Code,
              2000);
    server_.SetFault("/over", Fault{.status = 200, .body = EnvelopeOfSize(4097)});
    auto error =
        AwaitError(NetUtils::PostAsync<JsonValue>(server_.Url("/over"), JsonValue::object()));
    EXPECT_NE(error.find("limit of 4096 bytes"), std::string::npos) << error;

    // Chunked, without a length: the budget is counted as the body arrives.
    qxtest::ScriptedServer chunked([](const httplib::Request&, httplib::Response& r) {
        r.status = 200;
        r.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            auto body = EnvelopeOfSize(4097);
            sink.write(body.data(), body.size());
            sink.done();
            return true;
        });
    });
    error = AwaitError(NetUtils::GetAsync<JsonValue>(chunked.Url("/c"), std::nullopt));
    EXPECT_NE(error.find("limit of 4096 bytes"), std::string::npos) << error;
}

// A server that answers without end and one that drips: with no time-out
// at all, the budget ends the first (reading little past it) and the
// low-speed limit the second.
TEST_F(NetUtilsTest, AnEndlessOrDrippingReplyEndsWithoutTheTimeOut) {
    NetUtils::SetSettings(
        {.requestTimeoutSeconds = 0, .maxReplyBytes = 1 << 20, .lowSpeedSeconds = 30});
    std::atomic<size_t> sent{0};
    qxtest::ScriptedServer* self = nullptr;
    qxtest::ScriptedServer endless([&](const httplib::Request&, httplib::Response& r) {
        r.status = 200;
        r.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
            static const std::string block = "{\"Code\":2000," + std::string(65536, ' ');
            if (self->Stopping()) return false;
            if (!sink.write(block.data(), block.size())) return false;
            sent += block.size();
            return true;
        });
    });
    self = &endless;
    auto error = AwaitError(NetUtils::GetAsync<JsonValue>(endless.Url("/e"), std::nullopt));
    EXPECT_NE(error.find("limit of 1048576 bytes"), std::string::npos) << error;
    // What the socket buffers hold besides; a body read on would be far more.
    EXPECT_LT(sent.load(), size_t{64} << 20);

    NetUtils::SetSettings(
        {.requestTimeoutSeconds = 0, .lowSpeedBytesPerSecond = 1024, .lowSpeedSeconds = 1});
    qxtest::ScriptedServer* dripSelf = nullptr;
    qxtest::ScriptedServer drip([&](const httplib::Request&, httplib::Response& r) {
        r.status = 200;
        r.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 10 && !dripSelf->Stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (dripSelf->Stopping()) return false;
            return sink.write(" ", 1);
        });
    });
    dripSelf = &drip;
    error = AwaitError(NetUtils::GetAsync<JsonValue>(drip.Url("/d"), std::nullopt));
    EXPECT_NE(error.find("too slow"), std::string::npos) << error;
}

// The "cloudsave" object of a settings file: each member sets its setting;
// a value of the wrong kind is refused by name, and the token never shows.
TEST_F(NetUtilsTest, SettingsFromASettingsFile) {
    qxtest::TempDir dir;
    qxtest::WriteFile(dir.path() / "settings.json", R"({"cloudsave": {
        "token": "Zyxwvutsrq9876543210A", "timeoutSeconds": 7, "maxReplyBytes": 65536,
        "lowSpeedBytesPerSecond": 10, "lowSpeedSeconds": 3, "other": true}})");
    auto doc = nlohmann::json::parse(qxtest::ReadFile(dir.path() / "settings.json"));
    qxtest::LogCapture log;
    NetUtils::ApplySettings(doc["cloudsave"]);
    auto s = NetUtils::Settings();
    EXPECT_EQ(s.accessToken, "Zyxwvutsrq9876543210A");
    EXPECT_EQ(s.requestTimeoutSeconds, 7);
    EXPECT_EQ(s.maxReplyBytes, 65536u);
    EXPECT_EQ(s.lowSpeedBytesPerSecond, 10);
    EXPECT_EQ(s.lowSpeedSeconds, 3);
    // The token set is the one sent.
    Await(NetUtils::PostAsync<JsonValue>(server_.Url("/t"), JsonValue{{"Code", 1}}));
    EXPECT_EQ(server_.Requests().at(0).Header("Token").value_or(""), "Zyxwvutsrq9876543210A");

    NetUtils::ApplySettings(nlohmann::json::parse(R"({
        "token": "short\r\nX: y", "timeoutSeconds": -1, "maxReplyBytes": 0.5,
        "lowSpeedBytesPerSecond": "10", "lowSpeedSeconds": 3000000000})"));
    auto kept = NetUtils::Settings();
    EXPECT_EQ(kept.accessToken, s.accessToken);
    EXPECT_EQ(kept.requestTimeoutSeconds, 7);
    EXPECT_EQ(kept.maxReplyBytes, 65536u);
    EXPECT_EQ(kept.lowSpeedBytesPerSecond, 10);
    EXPECT_EQ(kept.lowSpeedSeconds, 3);
    for (const char* name :
         {"token", "timeoutSeconds", "maxReplyBytes", "lowSpeedBytesPerSecond", "lowSpeedSeconds"})
        EXPECT_TRUE(log.Contains(std::string("setting ") + name + " ignored")) << name;
    EXPECT_FALSE(log.Contains("Zyxwvutsrq9876543210A"));
    EXPECT_FALSE(log.Contains("short"));
}

}  // namespace
