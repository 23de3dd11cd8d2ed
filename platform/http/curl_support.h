#pragma once
// Internal helpers shared by the web request and the blocking client: the
// one-time libcurl set-up, the sorting of URLs into web, local file and
// refused, and the safety options every easy handle gets. Not part of the
// folder's interface for other subsystems. Thread-safe.

#include <curl/curl.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http_headers.h"
#include "platform/http/redirect_check.h"

namespace platform::http_internal {

// The most bytes of an error answer's body (status 400 or above) that a
// transfer keeps in memory; the transfer stops reading once it has them.
constexpr size_t kMaxErrorBody = 64 * 1024;

// Runs curl_global_init once per process, from whichever thread comes first.
void EnsureCurlReady();

enum class UrlKind { Web, LocalFile, Unsupported };

struct UrlTarget {
    UrlKind kind = UrlKind::Unsupported;
    std::filesystem::path local_path;  // LocalFile: the decoded path
    std::string reason;                // Unsupported: why it was refused
};

// http:// and https:// are web URLs; a plain path or a file:// URL (empty or
// "localhost" host) is a local file; any other scheme is refused.
UrlTarget ClassifyUrl(std::string_view url);

// Easy handles of finished web requests, kept for the next ones (up to a
// few dozen; more are freed). The network thread owns the pool and every
// request holds it too, so a handle coming back late (a transfer aborted at
// exit) always finds it. Any thread.
class HandlePool {
  public:
    HandlePool() = default;
    ~HandlePool();
    HandlePool(const HandlePool&) = delete;
    HandlePool& operator=(const HandlePool&) = delete;

    // A handle in its initial state, or nullptr when libcurl refused one.
    CURL* Take();
    // A handle that is out of every multi handle; it is reset here.
    void Return(CURL* easy);

  private:
    std::mutex mutex_;
    std::vector<CURL*> handles_;
};

// Called where a finished transfer's handle goes back to its pool, on the
// thread that finished it (tests: a late completion at exit). Null: none.
using HandleReturnHook = void (*)();
void SetHandleReturnHookForTest(HandleReturnHook hook);

// Only http and https; certificate and host checks on; no signals (the
// handle runs on worker threads). Redirects are not followed by libcurl: the
// callers follow them hop by hop (JudgeRedirect), since libcurl would send the
// caller's headers and body to whatever host a server names.
void ApplySafeDefaults(CURL* easy);

// Redirects followed in one request at most.
constexpr int kMaxRedirects = 10;

// How a request may go on from `from` to the redirect target `to` (an
// absolute URL): within the same scheme, host and port it goes as it is; to
// another origin it goes without the caller's headers (a Range excepted) and
// without body; to another scheme than http or https, from https to http, or
// where the caller's check (when set) says no, it does not go at all.
struct RedirectVerdict {
    enum class Kind { SameOrigin, OtherOrigin, Refused };
    Kind kind = Kind::Refused;
    std::string reason;  // Refused: the request's error text
};
RedirectVerdict JudgeRedirect(std::string_view from, std::string_view to,
                              const RedirectCheck& check = {});

// Whether an answer is a redirect to follow: a 3xx but 304 with a Location
// that is not empty. Any other answer, a 3xx without a target included, is
// the request's answer, delivered with its status and body.
bool IsRedirectAnswer(long status, const HttpHeaders& headers);

// The target of an answer that is a redirect to follow, resolved against the
// URL the handle asked for; empty for other answers. Also for an answer whose
// page was not read to its end.
std::string RedirectTarget(CURL* easy, long status, const HttpHeaders& headers);

// The URL the handle asked for last.
std::string CurrentUrl(CURL* easy);

// The libcurl error text of a finished transfer: the detailed buffer when it
// holds something, else the generic text of the code.
std::string CurlErrorText(CURLcode code, const char* error_buffer);

}  // namespace platform::http_internal
