// The asynchronous web request against the in-process test server and real
// files in a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/log.h"
#include "platform/http/network.h"
#include "platform/http/web_request.h"
#include "support/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using platform::HttpMethod;
using platform::WebRequest;
using Fault = qxtest::HttpTestServer::Fault;

// Polls like the main thread does; the bound only keeps a broken build from hanging.
void WaitDone(const WebRequest& request) {
    // The steady clock keeps the bound at 30 seconds even when the system time is changed
    // meanwhile.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request.IsDone() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A failed ASSERT returns from this helper only, so the calling test still goes on to its own
    // checks, which then see an unfinished request.
    ASSERT_TRUE(request.IsDone()) << "request did not finish: " << request.url();
}

// Reads the raw bytes without newline translation. A file that can't be opened gives an empty
// string, so a test that must tell a missing file from an empty one asks fs::exists as well.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is flushed and closed on return, so a request
// started afterwards finds the bytes on disk.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives every test its own server and its own empty folder. gtest builds a new fixture object for
// each test, so faults and recorded requests on server_ don't carry over to the next one.
class WebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        // Process id and test name together keep test processes that run side by side out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("qx_webrequest_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a broken-off run under the same name may have left; a folder that doesn't
        // exist is no error here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The offsets and sizes in the tests, such as 100000-299999/300000, are worked out from
        // this length and must change with it.
        content_ = qxtest::HttpTestServer::MakeContent(300000);
        server_.AddFile("/data.bin", content_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Sends the request and waits until it is done. Headers, body, output file and checks have to
    // be set before the call. It hands the same pointer back, so a request without further
    // settings can be made and run in one expression.
    std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> request) {
        request->Send();
        WaitDone(*request);
        return request;
    }

    qxtest::HttpTestServer server_;
    fs::path dir_;
    std::string content_;
};

// One plain download checked from both ends: what the request reports to its caller, and what the
// server recorded as received.
TEST_F(WebRequestTest, GetToMemoryWithCaseInsensitiveHeaders) {
    server_.SetFault("/data.bin", Fault{.extra_headers = {{"x-amz-meta-qxmd5", "abc123"}}});
    auto request = WebRequest::Get(server_.Url("/data.bin"));
    request->SetRequestHeader("User-Agent", "qx-test-agent");
    Run(request);

    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->ResultName(), "Success");
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_TRUE(request->Error().empty());
    EXPECT_EQ(request->Text(), content_);
    EXPECT_EQ(request->DownloadedBytes(), content_.size());
    EXPECT_EQ(request->ContentLength(), static_cast<long long>(content_.size()));
    EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
    // The server sends the name in lower case; each spelling has to find the same value.
    for (const char* name : {"x-amz-meta-qxmd5", "X-Amz-Meta-Qxmd5", "X-AMZ-META-QXMD5"}) {
        EXPECT_EQ(request->GetResponseHeader(name), "abc123") << name;
    }
    EXPECT_EQ(request->GetResponseHeader("content-length"), std::to_string(content_.size()));
    // A header that was not sent gives no value at all, which is different from one sent with an
    // empty value.
    EXPECT_FALSE(request->GetResponseHeader("x-not-sent").has_value());

    auto recorded = server_.RequestsFor("/data.bin");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, "GET");
    EXPECT_EQ(recorded[0].Header("user-agent"), "qx-test-agent");
}

// Runs both modes against an existing and a missing target. Only Append on an existing file keeps
// the old bytes: 9 bytes of "old bytes" and 300000 of content make 300009.
TEST_F(WebRequestTest, FileTargetAppendsOrOverwrites) {
    struct Case {
        WebRequest::FileMode mode;
        bool file_exists;
        std::string expected_prefix;
    };
    const Case cases[] = {
        {WebRequest::FileMode::Append, true, "old bytes"},
        {WebRequest::FileMode::Overwrite, true, ""},
        {WebRequest::FileMode::Append, false, ""},
        {WebRequest::FileMode::Overwrite, false, ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // A fresh name for each round, so the two cases for a missing file really start without
        // one.
        fs::path target = dir_ / ("out" + std::to_string(index++) + ".bin");
        if (c.file_exists) WriteFile(target, "old bytes");
        auto request = WebRequest::Get(server_.Url("/data.bin"));
        request->SetOutputFile(target, c.mode);
        Run(request);
        EXPECT_EQ(request->result(), WebRequest::Result::Success);
        EXPECT_TRUE(request->Text().empty()) << "a 2xx body goes to the file only";
        EXPECT_EQ(ReadFile(target), c.expected_prefix + content_);
    }
}

// No body byte ever arrives here, so a file opened only when the first data comes in would stay as
// it was. The old text in the target makes that visible.
TEST_F(WebRequestTest, EmptySuccessBodyStillCreatesOrEmptiesTheFile) {
    server_.AddFile("/empty", "");
    fs::path target = dir_ / "empty.bin";
    WriteFile(target, "stale");
    auto request = WebRequest::Get(server_.Url("/empty"));
    request->SetOutputFile(target, WebRequest::FileMode::Overwrite);
    Run(request);
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

// Resuming takes two settings that belong together: the Range header asks for the rest and Append
// puts it behind what is there. With Overwrite the first 100000 bytes would be lost.
TEST_F(WebRequestTest, RangeRequestResumesAFile) {
    fs::path target = dir_ / "partial.bin";
    WriteFile(target, std::string_view(content_).substr(0, 100000));

    auto request = WebRequest::Get(server_.Url("/data.bin"));
    request->SetRequestHeader("Range", "bytes=100000-");
    request->SetOutputFile(target, WebRequest::FileMode::Append);
    Run(request);

    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->ResponseCode(), 206);
    EXPECT_EQ(request->GetResponseHeader("Content-Range"), "bytes 100000-299999/300000");
    // Counts the bytes of this transfer alone, 300000 - 100000, and not the length of the finished
    // file.
    EXPECT_EQ(request->DownloadedBytes(), 200000u);
    EXPECT_EQ(ReadFile(target), content_);
    auto recorded = server_.RequestsFor("/data.bin");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Header("Range"), "bytes=100000-");
}

// Both requests ask for the same ten bytes; only the server's behaviour differs, and the status
// code is what tells the caller which answer came.
TEST_F(WebRequestTest, RangeToMemoryAndIgnoredRange) {
    auto ranged = WebRequest::Get(server_.Url("/data.bin"));
    ranged->SetRequestHeader("Range", "bytes=10-19");
    Run(ranged);
    EXPECT_EQ(ranged->ResponseCode(), 206);
    // Both ends of a byte range are included, so 10-19 is ten bytes from offset 10.
    EXPECT_EQ(ranged->Text(), content_.substr(10, 10));

    // A server that ignores ranges answers 200 with everything; the request reports it as is.
    server_.SetFault("/data.bin", Fault{.ignore_range = true});
    auto ignored = WebRequest::Get(server_.Url("/data.bin"));
    ignored->SetRequestHeader("Range", "bytes=10-19");
    Run(ignored);
    EXPECT_EQ(ignored->ResponseCode(), 200);
    EXPECT_EQ(ignored->Text(), content_);
}

// The length comes from the header alone. Even with Overwrite a HEAD leaves the target uncreated,
// unlike a GET whose successful body is empty.
TEST_F(WebRequestTest, HeadGivesLengthWithoutBody) {
    fs::path target = dir_ / "head.bin";
    auto request = WebRequest::Head(server_.Url("/data.bin"));
    request->SetOutputFile(target, WebRequest::FileMode::Overwrite);
    Run(request);
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->ContentLength(), 300000);
    EXPECT_TRUE(request->Text().empty());
    EXPECT_FALSE(fs::exists(target));
    auto recorded = server_.RequestsFor("/data.bin");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, "HEAD");
}

// An error page must neither be appended to a file already there nor create a new one; it is
// offered through Text() so the caller can still read the server's explanation.
TEST_F(WebRequestTest, ErrorStatusBodyStaysInMemoryAndNeverReachesTheFile) {
    struct Case {
        int status;
        bool file_exists;
    };
    for (const Case& c : {Case{404, true}, Case{404, false}, Case{500, true}}) {
        SCOPED_TRACE(c.status);
        server_.SetFault("/data.bin", Fault{.status = c.status, .body = "the error page"});
        fs::path target = dir_ / "kept.bin";
        // The rounds share one path, so the file of the round before has to go first or the 404
        // case without a file would start with one.
        fs::remove(target);
        if (c.file_exists) WriteFile(target, "kept");
        auto request = WebRequest::Get(server_.Url("/data.bin"));
        request->SetOutputFile(target, WebRequest::FileMode::Append);
        Run(request);
        EXPECT_EQ(request->result(), WebRequest::Result::ProtocolError);
        EXPECT_TRUE(request->IsHttpError());
        // The server did answer, so this counts as an HTTP error and not as a network error.
        EXPECT_FALSE(request->IsNetworkError());
        EXPECT_EQ(request->ResponseCode(), c.status);
        EXPECT_FALSE(request->Error().empty());
        EXPECT_EQ(request->Text(), "the error page");
        if (c.file_exists) {
            EXPECT_EQ(ReadFile(target), "kept");
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

// A huge error page (a 500 with megabytes of body) is kept only up to a small
// bound, in memory and with a file target alike; the answer stays the
// protocol error it is.
TEST_F(WebRequestTest, HugeErrorBodyIsBounded) {
    // 8u << 20 is 8388608 bytes, 128 times the 65536 that may be kept.
    const std::string page = qxtest::HttpTestServer::MakeContent(8u << 20, 3);
    server_.SetFault("/data.bin", Fault{.status = 500, .body = page});
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file target" : "memory");
        auto request = WebRequest::Get(server_.Url("/data.bin"));
        if (toFile) request->SetOutputFile(dir_ / "never.bin", WebRequest::FileMode::Append);
        Run(request);
        // Cutting the page short must not turn the result into a connection or data error.
        EXPECT_EQ(request->result(), WebRequest::Result::ProtocolError) << request->Error();
        EXPECT_EQ(request->ResponseCode(), 500);
        EXPECT_EQ(request->Error(), "HTTP/1.1 500 error");
        EXPECT_GT(request->Text().size(), 0u);
        EXPECT_LE(request->Text().size(), 64u * 1024);
        // What is kept is the beginning of the page, unchanged, and not some later part of it.
        EXPECT_EQ(page.compare(0, request->Text().size(), request->Text()), 0);
        EXPECT_FALSE(fs::exists(dir_ / "never.bin"));
    }
}

// The file check decides before the body where it goes: as the mode says,
// from the start, or nowhere (the request then fails with its reason); the
// observer sees exactly the bytes written.
TEST_F(WebRequestTest, FileCheckPlacesOrRefusesTheBody) {
    using Decision = WebRequest::FileDecision;
    // The file starts as "kept" and the mode is Append in every round, so the three decisions
    // leave three different files: both parts, the content alone, or the old text alone.
    struct Case {
        Decision decision;
        std::string expected;  // the file afterwards
    };
    for (const Case& c :
         {Case{Decision::Write, "kept" + content_}, Case{Decision::WriteFromStart, content_},
          Case{Decision::Refuse, "kept"}}) {
        fs::path target = dir_ / "checked.bin";
        WriteFile(target, "kept");
        auto request = WebRequest::Get(server_.Url("/data.bin"));
        request->SetOutputFile(target, WebRequest::FileMode::Append);
        // Written by the check through a reference and read after Run has waited for the request.
        // Starting at 0 shows a check that was never called.
        long seenStatus = 0;
        request->SetFileCheck([&](long status, const platform::HttpHeaders& headers) {
            seenStatus = status;
            // The check already has the headers, so it can judge the announced length before a
            // byte is written.
            EXPECT_EQ(headers.ContentLength(), static_cast<long long>(content_.size()));
            // The text is passed in every round, but it becomes the request's error only when the
            // decision is Refuse.
            return WebRequest::FileVerdict{c.decision, "refused by the test"};
        });
        // Shared with the observer, which keeps the string alive for as long as the request holds
        // the callback.
        auto observed = std::make_shared<std::string>();
        request->SetFileObserver([observed](std::span<const char> bytes) {
            observed->append(bytes.data(), bytes.size());
        });
        Run(request);
        EXPECT_EQ(seenStatus, 200);
        // Compared inside EXPECT_TRUE so that a failure doesn't print 300000 bytes of content
        // twice.
        EXPECT_TRUE(ReadFile(target) == c.expected);
        if (c.decision == Decision::Refuse) {
            EXPECT_EQ(request->result(), WebRequest::Result::DataProcessingError);
            EXPECT_EQ(request->Error(), "refused by the test");
            EXPECT_TRUE(observed->empty());
        } else {
            EXPECT_EQ(request->result(), WebRequest::Result::Success) << request->Error();
            // The observer gets the new bytes alone: "kept" is missing here even when the body was
            // appended to it.
            EXPECT_TRUE(*observed == content_);
        }
    }
}

// Plays a whole resume: the first request loses its connection, and the second asks for the rest
// by the size of the file that was left behind.
TEST_F(WebRequestTest, CutConnectionIsAnErrorAndAResumeCompletesTheFile) {
    // The cut comes after seven chunks of 10000 bytes. The fault works once, so the second request
    // is served normally.
    server_.SetFault("/data.bin", Fault{.cut_after = 70000, .chunk_size = 10000, .once = true});
    fs::path target = dir_ / "resume.bin";
    auto first = WebRequest::Get(server_.Url("/data.bin"));
    first->SetOutputFile(target, WebRequest::FileMode::Append);
    Run(first);
    EXPECT_EQ(first->result(), WebRequest::Result::ConnectionError);
    EXPECT_FALSE(first->Error().empty());
    EXPECT_EQ(first->ResponseCode(), 200);  // the answer began before the cut
    // All bytes received before the cut have to be on disk. The test stops here otherwise, since
    // the next range is built from this size.
    ASSERT_EQ(fs::file_size(target), 70000u);

    auto second = WebRequest::Get(server_.Url("/data.bin"));
    // The size is also the offset of the first missing byte: 70000 bytes cover 0 to 69999, so the
    // header reads bytes=70000-.
    second->SetRequestHeader("Range", "bytes=" + std::to_string(fs::file_size(target)) + "-");
    second->SetOutputFile(target, WebRequest::FileMode::Append);
    Run(second);
    EXPECT_EQ(second->result(), WebRequest::Result::Success);
    EXPECT_EQ(ReadFile(target), content_);
}

// The two cases part ways on whether a length was promised: a body short of its declared length is
// an error, while a body with no declared length is complete when the transfer ends properly.
TEST_F(WebRequestTest, WrongOrMissingContentLength) {
    // Declared longer than the body: the connection ends early, which is an error.
    server_.SetFault("/data.bin", Fault{.content_length = 400000});
    auto longer = Run(WebRequest::Get(server_.Url("/data.bin")));
    EXPECT_EQ(longer->result(), WebRequest::Result::ConnectionError);

    // No length at all (chunked): the body arrives, the length reads -1.
    server_.SetFault("/data.bin", Fault{.no_content_length = true});
    auto chunked = Run(WebRequest::Get(server_.Url("/data.bin")));
    EXPECT_EQ(chunked->result(), WebRequest::Result::Success);
    EXPECT_EQ(chunked->ContentLength(), -1);
    EXPECT_EQ(chunked->Text(), content_);
}

// The whole body would take 300 chunks with 200 milliseconds between them, about 60 seconds. That
// is longer than WaitDone waits, so only the request's own timeout can end it in time.
TEST_F(WebRequestTest, TimesOutOnASlowServer) {
    server_.SetFault("/data.bin",
                     Fault{.chunk_size = 1000, .chunk_delay = std::chrono::milliseconds(200)});
    auto request = WebRequest::Get(server_.Url("/data.bin"));
    request->SetTimeout(1);
    Run(request);
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    EXPECT_LT(request->DownloadedBytes(), content_.size());
}

// Sends the same bytes with each method and checks them twice: as the server recorded them, and as
// they come back from /echo.
TEST_F(WebRequestTest, UploadsTheRawBodyWithEachMethod) {
    struct Case {
        HttpMethod method;
        const char* name;
        const char* content_type;  // nullptr: not set by the caller
    };
    const Case cases[] = {
        {HttpMethod::Post, "POST", nullptr},
        {HttpMethod::Put, "PUT", "application/json"},
        {HttpMethod::Delete, "DELETE", "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only this round's request in the record, which the count of one below depends on.
        server_.ClearRequests();
        auto request = std::make_shared<WebRequest>(server_.Url("/echo"), c.method);
        if (c.content_type) request->SetRequestHeader("Content-Type", c.content_type);
        request->SetBody("{\"a\":1}");
        Run(request);
        EXPECT_EQ(request->result(), WebRequest::Result::Success);
        EXPECT_EQ(request->Text(), "{\"a\":1}");
        auto recorded = server_.Requests();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].method, c.name);
        EXPECT_EQ(recorded[0].body, "{\"a\":1}");
        // A body sent without a type of its own goes out as application/octet-stream; a type set
        // by the caller replaces that.
        EXPECT_EQ(recorded[0].Header("Content-Type"),
                  c.content_type ? c.content_type : "application/octet-stream");
    }
}

// The scheme rule holds at both places an address can enter: the one the caller gives and the one
// a server names in a redirect.
TEST_F(WebRequestTest, RefusesOtherSchemesAndRedirectsToThem) {
    for (const char* url : {"ftp://127.0.0.1/x", "jar:file:///a.apk!/assets/x", "gopher://h/",
                            "file://otherhost/etc/hosts", ""}) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        request->Send();
        // Checked straight after Send, without waiting: a refused address is finished before Send
        // returns, with result and error already set.
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
        EXPECT_FALSE(request->Error().empty());
    }

    server_.SetFault("/to-file",
                     Fault{.status = 302, .extra_headers = {{"Location", "file:///etc/hosts"}}});
    auto to_file = Run(WebRequest::Get(server_.Url("/to-file")));
    EXPECT_EQ(to_file->result(), WebRequest::Result::ConnectionError);
    // A hosts file usually contains localhost, so finding that word would mean the local file had
    // been read after all.
    EXPECT_EQ(to_file->Text().find("localhost"), std::string::npos);

    // A relative Location is resolved against the address that sent it, and this one is followed
    // to the file on the same server.
    server_.SetFault("/moved", Fault{.status = 302, .extra_headers = {{"Location", "/data.bin"}}});
    auto moved = Run(WebRequest::Get(server_.Url("/moved")));
    EXPECT_EQ(moved->result(), WebRequest::Result::Success);
    EXPECT_EQ(moved->Text(), content_);
}

// A server that redirects to another one: the token headers and the body
// stay with the first; only a range goes on. Within one origin the request
// goes on whole.
TEST_F(WebRequestTest, RedirectToAnotherOriginLeavesTheTokensAndTheBodyBehind) {
    // Both servers run at the same time, each on its own port, which is enough to make the second
    // one another origin.
    qxtest::HttpTestServer other;
    other.AddFile("/landing", content_);
    const std::string login = R"({"user":"ü\u00e9","password":"p4ss"})";
    struct Case {
        int status;
        HttpMethod method;
    };
    // 307 and 308 normally repeat the method and the body. Across origins they end as a bare GET
    // too, just like 301, 302 and 303, and this also holds for PUT and DELETE.
    for (Case c :
         {Case{307, HttpMethod::Post}, Case{308, HttpMethod::Put}, Case{302, HttpMethod::Post},
          Case{301, HttpMethod::Delete}, Case{303, HttpMethod::Post}}) {
        SCOPED_TRACE(c.status);
        other.ClearRequests();
        server_.SetFault("/save", Fault{.status = c.status,
                                        .extra_headers = {{"Location", other.Url("/landing")}}});
        auto request = std::make_shared<WebRequest>(server_.Url("/save"), c.method);
        request->SetRequestHeader("Token", "T0kenOfTwentyOneChars");
        request->SetRequestHeader("x-qx-token", "AnotherSecretValue123");
        request->SetRequestHeader("Content-Type", "application/json;charset=utf-8");
        request->SetBody(login);
        Run(request);

        EXPECT_EQ(request->result(), WebRequest::Result::Success) << request->Error();
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_TRUE(request->Text() == content_) << request->Text().size();
        auto seen = other.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "GET");
        EXPECT_EQ(seen[0].body, "");
        // Content-Type goes together with the body it describes; the two token headers go because
        // the other server has no claim to them.
        EXPECT_FALSE(seen[0].Header("Token").has_value());
        EXPECT_FALSE(seen[0].Header("x-qx-token").has_value());
        EXPECT_FALSE(seen[0].Header("Content-Type").has_value());
        // server_ is not cleared between the rounds, so its record for /save grows and the last
        // entry is the one of this round.
        auto first = server_.RequestsFor("/save");
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back().Header("Token"), "T0kenOfTwentyOneChars");
        EXPECT_EQ(first.back().body, login);
    }

    // A range is no secret: a resumed download that moved still asks for its part.
    other.ClearRequests();
    server_.SetFault("/part",
                     Fault{.status = 302, .extra_headers = {{"Location", other.Url("/landing")}}});
    auto part = WebRequest::Get(server_.Url("/part"));
    part->SetRequestHeader("Range", "bytes=100-");
    part->SetRequestHeader("x-qx-token", "AnotherSecretValue123");
    Run(part);
    // Following the redirect with the range intact gives 206 and the content from offset 100 on,
    // 299900 bytes; without it the answer would be a 200 with everything.
    EXPECT_EQ(part->ResponseCode(), 206);
    EXPECT_TRUE(part->Text() == content_.substr(100)) << part->Text().size();
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Header("Range"), "bytes=100-");
    EXPECT_FALSE(other.Requests()[0].Header("x-qx-token").has_value());

    // Within the origin a 307 keeps the method, the headers and the body; its
    // own long page is not read.
    server_.SetFault("/old", Fault{.status = 307,
                                   .body = std::string(200000, 'r'),
                                   .extra_headers = {{"Location", "/new"}}});
    auto same = std::make_shared<WebRequest>(server_.Url("/old"), HttpMethod::Post);
    same->SetRequestHeader("Token", "T0kenOfTwentyOneChars");
    same->SetBody(login);
    Run(same);
    EXPECT_EQ(same->result(), WebRequest::Result::Success) << same->Error();
    // The answer at /new is the posted body sent back, so neither the 200000 bytes of the
    // redirect's own page nor a part of them may show up in it.
    EXPECT_EQ(same->Text(), login);
    auto moved = server_.RequestsFor("/new");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].method, "POST");
    EXPECT_EQ(moved[0].Header("Token"), "T0kenOfTwentyOneChars");
}

// Once a request has left its origin it stays bare, also when a later hop
// comes back; and a chain that never ends is cut.
TEST_F(WebRequestTest, RedirectChainsStayBareAndEnd) {
    // The way is server_, other, server_ again. The last hop reaches the origin the token was
    // meant for, yet the header stays away because it was dropped at the first change of origin.
    qxtest::HttpTestServer other;
    other.SetFault("/bounce",
                   Fault{.status = 302, .extra_headers = {{"Location", server_.Url("/data.bin")}}});
    server_.SetFault("/start",
                     Fault{.status = 302, .extra_headers = {{"Location", other.Url("/bounce")}}});
    auto back = WebRequest::Get(server_.Url("/start"));
    back->SetRequestHeader("x-qx-token", "AnotherSecretValue123");
    Run(back);
    EXPECT_TRUE(back->Text() == content_) << back->Text().size();
    auto last = server_.RequestsFor("/data.bin");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_FALSE(last[0].Header("x-qx-token").has_value());

    server_.SetFault("/loop", Fault{.status = 302, .extra_headers = {{"Location", "/loop"}}});
    auto loop = Run(WebRequest::Get(server_.Url("/loop")));
    EXPECT_EQ(loop->result(), WebRequest::Result::ConnectionError);
    EXPECT_NE(loop->Error().find("redirects"), std::string::npos) << loop->Error();
    // The first request and ten followed redirects make eleven; the redirect in the eleventh
    // answer is no longer followed.
    EXPECT_EQ(server_.RequestsFor("/loop").size(), 11u);
}

// The caller's redirect check judges every hop, with its absolute target,
// before it is followed: a refused hop ends the request as a connection
// error and its target is never asked, for a HEAD as for a GET and for a
// later hop as for the first.
TEST_F(WebRequestTest, RedirectCheckJudgesEveryHopBeforeItIsFollowed) {
    // The chain has one hop within the origin and one out of it: /first leads to /second, which
    // leads to /landing on the far server. The check lets the first pass and decides on the
    // second.
    qxtest::HttpTestServer far;
    far.AddFile("/landing", content_);
    server_.SetFault("/first", Fault{.status = 302, .extra_headers = {{"Location", "/second"}}});
    server_.SetFault("/second",
                     Fault{.status = 301, .extra_headers = {{"Location", far.Url("/landing")}}});
    // Ends in the slash after the port, so a longer port number that merely begins with the same
    // digits can't match the prefix.
    const std::string farPrefix = far.Url("/");
    for (HttpMethod method : {HttpMethod::Get, HttpMethod::Head}) {
        for (bool refuseFar : {true, false}) {
            SCOPED_TRACE(std::string(platform::HttpMethodName(method)) +
                         (refuseFar ? " refused" : " allowed"));
            far.ClearRequests();
            server_.ClearRequests();
            std::vector<std::string> judged;  // read once the request is done
            auto request = std::make_shared<WebRequest>(server_.Url("/first"), method);
            request->SetRedirectCheck([&judged, farPrefix, refuseFar](const std::string& target) {
                judged.push_back(target);
                return !(refuseFar && target.starts_with(farPrefix));
            });
            Run(request);
            // The list is the same for both outcomes, since the check is asked before the hop is
            // made. The relative "/second" arrives there as a full address.
            EXPECT_EQ(judged,
                      (std::vector<std::string>{server_.Url("/second"), far.Url("/landing")}));
            EXPECT_EQ(server_.RequestsFor("/second").size(), 1u);
            if (refuseFar) {
                EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
                EXPECT_NE(request->Error().find("address rule"), std::string::npos)
                    << request->Error();
                EXPECT_NE(request->Error().find(far.Url("/landing")), std::string::npos);
                // Refusing has to happen before any contact; an answer fetched and then thrown
                // away would leave a request in this record.
                EXPECT_TRUE(far.Requests().empty());
                EXPECT_TRUE(request->Text().empty());
            } else {
                EXPECT_EQ(request->result(), WebRequest::Result::Success) << request->Error();
                EXPECT_EQ(request->ResponseCode(), 200);
                EXPECT_EQ(far.Requests().size(), 1u);
                // A HEAD that went all the way succeeds as well, but there is no body to compare.
                if (method == HttpMethod::Get) {
                    EXPECT_TRUE(request->Text() == content_);
                }
            }
        }
    }
}

// A 3xx answer without a target is no redirect: it is delivered as the
// answer it is, status and page, in memory (a file takes only 2xx bodies).
// A 304 is never followed, whatever its Location says.
TEST_F(WebRequestTest, ARedirectStatusWithoutATargetIsTheAnswer) {
    // An empty Location and one of blanks alone both count as no target. The 304 row has a usable
    // one, which has to be ignored because of the status.
    const struct {
        int status;
        const char* location;
        bool toFile;
    } cases[] = {{302, "", false}, {301, "   ", false}, {307, "", true}, {304, "/data.bin", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " '" + c.location + "'" +
                     (c.toFile ? " to a file" : ""));
        server_.ClearRequests();
        // A 304 answer carries no body in HTTP, so its page has to be empty.
        const std::string page = c.status == 304 ? "" : "nowhere to go \xc3\xa9";
        server_.SetFault(
            "/nowhere",
            Fault{.status = c.status, .body = page, .extra_headers = {{"Location", c.location}}});
        auto request = WebRequest::Get(server_.Url("/nowhere"));
        const fs::path file = dir_ / "nowhere.bin";
        if (c.toFile) request->SetOutputFile(file, WebRequest::FileMode::Overwrite);
        Run(request);
        // These statuses count as Success although they are not 2xx, so a caller who needs the
        // file has to look at the status code too.
        EXPECT_EQ(request->result(), WebRequest::Result::Success) << request->Error();
        EXPECT_EQ(request->ResponseCode(), c.status);
        EXPECT_EQ(request->Text(), page);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(server_.Requests().size(), 1u);  // nothing followed
    }
}

TEST_F(WebRequestTest, ReadsLocalFilesByPathAndFileUrl) {
    // The space in the name tells the two forms apart: a plain path is taken as it stands, while
    // in a file URL %20 has to be decoded.
    fs::path file = dir_ / "packaged data.bytes";
    WriteFile(file, content_);
    for (const std::string& url :
         {file.string(), "file://" + (dir_ / "packaged%20data.bytes").string()}) {
        SCOPED_TRACE(url);
        auto request = Run(WebRequest::Get(url));
        EXPECT_EQ(request->result(), WebRequest::Result::Success);
        // A local read reports the codes a server would, 200 here and 404 with a protocol error
        // for a missing file, so callers can treat both sources alike.
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(request->Text(), content_);
    }

    fs::path copy = dir_ / "copy.bin";
    auto to_file = WebRequest::Get(file.string());
    to_file->SetOutputFile(copy, WebRequest::FileMode::Overwrite);
    Run(to_file);
    EXPECT_EQ(ReadFile(copy), content_);

    auto missing = Run(WebRequest::Get((dir_ / "missing.bytes").string()));
    EXPECT_EQ(missing->result(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_NE(missing->Error().find("missing.bytes"), std::string::npos);
}

// With one folder set as the root, a file in it is readable and a file next to it is not, also
// when the path to it leads through the root.
TEST_F(WebRequestTest, LocalFileRootsLimitLocalReads) {
    fs::path inside = dir_ / "inside" / "a.txt";
    fs::create_directories(inside.parent_path());
    WriteFile(inside, "in");
    WriteFile(dir_ / "outside.txt", "out");
    WebRequest::SetLocalFileRoots({dir_ / "inside"});
    auto allowed = Run(WebRequest::Get(inside.string()));
    // As text this path begins with the allowed folder, but the ".." leads out of it to
    // outside.txt. Comparing the unresolved path would let it pass.
    auto sneaky = Run(WebRequest::Get((dir_ / "inside" / ".." / "outside.txt").string()));
    // The roots are a static setting that would outlast this test, so they are reset as soon as
    // both requests are done, before any check.
    WebRequest::SetLocalFileRoots({});
    EXPECT_EQ(allowed->Text(), "in");
    EXPECT_EQ(sneaky->result(), WebRequest::Result::ConnectionError);
    EXPECT_TRUE(sneaky->Text().empty());
}

TEST_F(WebRequestTest, AbortAndDropInFlight) {
    // 300 chunks with 50 milliseconds between them take about 15 seconds, which leaves ample time
    // to stop a transfer midway.
    Fault slow{.chunk_size = 1000, .chunk_delay = std::chrono::milliseconds(50)};
    server_.SetFault("/data.bin", slow);

    fs::path target = dir_ / "aborted.bin";
    auto aborted = WebRequest::Get(server_.Url("/data.bin"));
    aborted->SetOutputFile(target, WebRequest::FileMode::Overwrite);
    aborted->Send();
    // Waits for the first bytes, so that the abort meets a transfer in progress and the progress
    // lies strictly between 0 and 1.
    while (aborted->DownloadedBytes() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    float progress = aborted->Progress();
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);
    aborted->Abort();
    // Abort has finished the request by the time it returns; no waiting is needed before result
    // and error can be read.
    EXPECT_TRUE(aborted->IsDone());
    EXPECT_EQ(aborted->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(aborted->Error(), "Request aborted");
    // The part already received stays on disk: file_size would throw if the target had been
    // removed.
    EXPECT_LT(fs::file_size(target), content_.size());

    // Dropped while connecting, while receiving, and before Send: no crash, no wait.
    for (int i = 0; i < 20; ++i) {
        auto request = WebRequest::Get(server_.Url("/data.bin"));
        request->SetOutputFile(dir_ / ("dropped" + std::to_string(i)),
                               WebRequest::FileMode::Append);
        request->Send();
        // Even rounds drop the request once data is arriving, odd rounds right after Send. The
        // last pointer of the test goes at the end of each round.
        if (i % 2 == 0) {
            while (request->DownloadedBytes() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    { auto never_sent = WebRequest::Get(server_.Url("/data.bin")); }

    // The network thread still serves new requests afterwards.
    server_.ClearFault("/data.bin");
    // A network thread that had died or got stuck over the dropped requests would show here, as
    // this download would not finish.
    auto after = Run(WebRequest::Get(server_.Url("/data.bin")));
    EXPECT_EQ(after->Text(), content_);
}

TEST(HttpNetworkTest, ReachabilityDefaultsToLocalNetworkAndCanBeSet) {
    using platform::Network;
    using platform::NetworkReachability;
    // Has to come before the loop, since the state is static and the default can't be seen once it
    // has been set.
    EXPECT_EQ(Network::Reachability(), NetworkReachability::ViaLocalAreaNetwork);
    // The default comes last on purpose of order: the loop leaves the state as it found it for
    // tests that run later in the same process.
    for (auto state : {NetworkReachability::NotReachable, NetworkReachability::ViaCarrierData,
                       NetworkReachability::ViaLocalAreaNetwork}) {
        Network::SetReachabilityForTest(state);
        EXPECT_EQ(Network::Reachability(), state);
    }
}

}  // namespace
