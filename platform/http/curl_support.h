#pragma once
// Internal helpers shared by the web request and the blocking client: the
// one-time libcurl set-up, the sorting of URLs into web, local file and
// refused, and the safety options every easy handle gets. Not part of the
// folder's interface for other subsystems. Thread-safe.

#include <curl/curl.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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
// few dozen; more are freed): a handle in its initial state, or nullptr when
// libcurl refused one. A returned handle must be out of every multi handle;
// it is reset there. Any thread.
CURL* TakeEasyHandle();
void ReturnEasyHandle(CURL* easy);

// Only http and https, also for redirects (at most 10); certificate and host
// checks on; no signals (the handle runs on worker threads).
void ApplySafeDefaults(CURL* easy);

// The libcurl error text of a finished transfer: the detailed buffer when it
// holds something, else the generic text of the code.
std::string CurlErrorText(CURLcode code, const char* error_buffer);

}  // namespace platform::http_internal
