// Which redirects a request may follow, and with what: the judgement both
// HTTP clients make before each hop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/curl_support.h"

namespace {

using platform::http_internal::JudgeRedirect;
using Kind = platform::http_internal::RedirectVerdict::Kind;

// Each row goes through the judgement alone, with no caller's check. Host names compare without
// regard to case and a missing port means the scheme's default, so SAVE.example.com:443 over https
// is the same origin as save.example.com, while 8081 against 8080 is another one.
TEST(HttpRedirect, SameSchemeHostAndPortOnlyCountAsTheOrigin) {
    struct Case {
        const char* from;
        const char* to;
        Kind kind;
    };
    // A step up from http to https is followed as another origin, but the step down from https to
    // http is refused even on the same host, as are other schemes and an empty target.
    const Case cases[] = {
        {"https://save.example.com/login", "https://save.example.com/v2/login", Kind::SameOrigin},
        {"https://save.example.com/a", "https://SAVE.example.com:443/b", Kind::SameOrigin},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b?x=1", Kind::SameOrigin},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", Kind::OtherOrigin},
        {"http://127.0.0.1/a", "http://localhost/a", Kind::OtherOrigin},
        {"https://save.example.com/a", "https://save.example.com:8443/a", Kind::OtherOrigin},
        {"https://save.example.com/a", "https://save.example.com.evil.net/a", Kind::OtherOrigin},
        {"http://cdn.example.com/a", "https://cdn.example.com/a", Kind::OtherOrigin},
        {"https://save.example.com/a", "http://save.example.com/a", Kind::Refused},
        {"https://save.example.com/a", "HTTP://other.example.com/a", Kind::Refused},
        {"http://cdn.example.com/a", "file:///etc/passwd", Kind::Refused},
        {"http://cdn.example.com/a", "ftp://cdn.example.com/a", Kind::Refused},
        {"http://cdn.example.com/a", "", Kind::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        auto verdict = JudgeRedirect(c.from, c.to);
        EXPECT_EQ(verdict.kind, c.kind);
        // The reason is filled for a refusal and stays empty for both kinds that may be followed.
        EXPECT_EQ(verdict.reason.empty(), c.kind != Kind::Refused);
    }
}

// The caller's check is asked about a target the platform's rules let pass,
// and only then; its no refuses the hop whatever the origin.
TEST(HttpRedirect, TheCallersCheckJudgesWhatThePlatformLetsPass) {
    // Collects the targets from the checks below in call order, so the last comparison can show
    // who was asked and who was not.
    std::vector<std::string> asked;
    auto onlyLoopback = [&asked](const std::string& target) {
        asked.push_back(target);
        return target.starts_with("http://127.0.0.1");
    };
    EXPECT_EQ(
        JudgeRedirect("http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", onlyLoopback).kind,
        Kind::SameOrigin);
    EXPECT_EQ(JudgeRedirect("http://127.0.0.1:8080/a", "http://127.0.0.1:9/b", onlyLoopback).kind,
              Kind::OtherOrigin);
    // The first target is the same origin and the second another one; a check that says no turns
    // both into a refusal.
    for (const char* to : {"http://cdn.example.com:8080/b", "http://127.0.0.1:8080/b"}) {
        SCOPED_TRACE(to);
        auto verdict =
            JudgeRedirect("http://cdn.example.com:8080/a", to, [&asked](const std::string& target) {
                asked.push_back(target);
                return false;
            });
        EXPECT_EQ(verdict.kind, Kind::Refused);
        // The refusal has to name the target it turned down.
        EXPECT_NE(verdict.reason.find(to), std::string::npos) << verdict.reason;
    }
    // Refused by the platform: the caller is not asked.
    EXPECT_EQ(JudgeRedirect("https://cdn.example.com/a", "http://127.0.0.1/b", onlyLoopback).kind,
              Kind::Refused);
    // Four entries for five judgements: the step from https to http never reached the check,
    // although its loopback target would have passed it.
    EXPECT_EQ(asked, (std::vector<std::string>{"http://127.0.0.1:8080/b", "http://127.0.0.1:9/b",
                                               "http://cdn.example.com:8080/b",
                                               "http://127.0.0.1:8080/b"}));
}

}  // namespace
