/*
 * Supports HTTP transfers around libcurl's easy handles: it sorts URLs before a transfer, pools
 * and configures handles, and works out afterwards whether and where a redirect leads. A redirect
 * passes through IsRedirectAnswer and RedirectTarget, and its absolute target then goes to
 * JudgeRedirect, which compares origins. The state shared between calls is the pool's handle list,
 * guarded by its mutex, the atomic test hook and the once-flag of the global set-up.
 */
#include "platform/http/curl_support.h"

#include <atomic>
#include <cctype>
#include <optional>

namespace platform::http_internal {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes "%20" to the character 2 * 16 + 0 = 32, a space. A "%" without two hex digits after it
// stays as it is, and "+" is not turned into a space.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The scheme of a URL in lower case, or empty when the text has none (a plain
// path). A scheme is a letter followed by letters, digits, '+', '-' or '.'.
std::string SchemeOf(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') {
            return Lower(std::string(url.substr(0, i)));
        }
        // A character such as "/" before any colon means a plain path: "data/a:b" has no scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

constexpr std::size_t kKeptHandles = 64;

std::atomic<HandleReturnHook> g_return_hook{nullptr};

// Scheme, host and port of a URL, lower case, the port spelled out.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool valid = false;
};

// Splits a URL with libcurl's own parser; valid stays false when it does not parse or lacks a
// part.
Origin OriginOf(std::string_view url) {
    Origin origin;
    CURLU* parts = curl_url();
    if (parts == nullptr) return origin;
    std::string text(url);
    if (curl_url_set(parts, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        // Null from the start because the chain below stops at the first failure, and curl_free
        // accepts null.
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // CURLU_DEFAULT_PORT fills in a port the URL leaves out, so https without a port equals
        // https with 443.
        if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin.scheme = Lower(scheme);
            origin.host = Lower(host);
            origin.port = port;
            origin.valid = true;
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parts);
    return origin;
}

}  // namespace

HandlePool::~HandlePool() {
    // Frees only the handles lying in the pool; one still taken is its borrower's to return.
    for (CURL* easy : handles_) curl_easy_cleanup(easy);
}

CURL* HandlePool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!handles_.empty()) {
            // The handle returned last goes out first; a new one is created only when the pool is
            // empty, outside the lock.
            CURL* easy = handles_.back();
            handles_.pop_back();
            return easy;
        }
    }
    return curl_easy_init();
}

void HandlePool::Return(CURL* easy) {
    if (easy == nullptr) return;
    if (HandleReturnHook hook = g_return_hook.load(std::memory_order_acquire)) hook();
    // Reset before the handle becomes visible to other threads, so no option or pointer of the old
    // transfer reaches the next borrower. Live connections survive a reset, which is what makes
    // keeping handles worthwhile.
    curl_easy_reset(easy);
    {
        std::lock_guard lock(mutex_);
        if (handles_.size() < kKeptHandles) {
            handles_.push_back(easy);
            return;
        }
    }
    // With 64 handles kept, the next one is freed here, after the lock is released, as closing its
    // connections can take time.
    curl_easy_cleanup(easy);
}

void SetHandleReturnHookForTest(HandleReturnHook hook) {
    g_return_hook.store(hook, std::memory_order_release);
}

void EnsureCurlReady() {
    static std::once_flag once;
    // Threads arriving during the first call wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

UrlTarget ClassifyUrl(std::string_view url) {
    // The kind starts as Unsupported, so the branches that refuse only fill in the reason.
    UrlTarget target;
    if (url.empty()) {
        target.reason = "Empty URL";
        return target;
    }
    std::string scheme = SchemeOf(url);
    if (scheme.empty()) {
        target.kind = UrlKind::LocalFile;
        // A plain path is taken literally: "%20" in it is not decoded, unlike in a file URL.
        target.local_path = std::filesystem::path(std::string(url));
        return target;
    }
    if (scheme == "http" || scheme == "https") {
        target.kind = UrlKind::Web;
        return target;
    }
    if (scheme == "file") {
        std::string_view rest = url.substr(5);  // after "file:"
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            // Removes the nine letters of "localhost" but keeps the slash, so "//localhost/tmp/a"
            // becomes "/tmp/a".
            if (rest.starts_with("localhost/")) rest.remove_prefix(9);
        }
        // Any other host is still in front here, as in "server/a", and is refused for lacking the
        // leading slash.
        if (!rest.starts_with("/")) {
            target.reason =
                "Unsupported file URL (remote host or relative path): " + std::string(url);
            return target;
        }
        target.kind = UrlKind::LocalFile;
        target.local_path = std::filesystem::path(PercentDecode(rest));
        return target;
    }
    target.reason = "Unsupported URL scheme: " + scheme;
    return target;
}

// A reset clears these options too, so they have to be applied again for each borrowed handle.
void ApplySafeDefaults(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

RedirectVerdict JudgeRedirect(std::string_view from, std::string_view to,
                              const RedirectCheck& check) {
    RedirectVerdict verdict;
    Origin source = OriginOf(from);
    Origin target = OriginOf(to);
    if (!target.valid || (target.scheme != "http" && target.scheme != "https")) {
        verdict.reason = "Redirect refused (only http and https): " + std::string(to);
        return verdict;
    }
    if (source.scheme == "https" && target.scheme == "http") {
        verdict.reason = "Redirect from https to http refused: " + std::string(to);
        return verdict;
    }
    // The caller's check runs last, so it sees only targets that passed the scheme rules; an empty
    // check allows them.
    if (check && !check(std::string(to))) {
        verdict.reason = "Redirect refused by the request's address rule: " + std::string(to);
        return verdict;
    }
    // An upgrade from http to https counts as another origin, since the schemes differ. So does a
    // source that could not be parsed.
    bool same = source.valid && source.scheme == target.scheme && source.host == target.host &&
                source.port == target.port;
    verdict.kind = same ? RedirectVerdict::Kind::SameOrigin : RedirectVerdict::Kind::OtherOrigin;
    return verdict;
}

bool IsRedirectAnswer(long status, const HttpHeaders& headers) {
    // 304 Not Modified answers a conditional request and leads nowhere else.
    if (status < 300 || status >= 400 || status == 304) return false;
    std::optional<std::string> location = headers.Get("Location");
    return location && !location->empty();
}

std::string RedirectTarget(CURL* easy, long status, const HttpHeaders& headers) {
    if (!IsRedirectAnswer(status, headers)) return {};
    std::optional<std::string> location = headers.Get("Location");
    std::string target = *location;
    CURLU* parts = curl_url();
    if (parts == nullptr) return target;
    char* resolved = nullptr;
    // Setting a relative URL on a handle that already holds one resolves it: "c" against the path
    // "/a/b" gives "/a/c". The current URL must therefore be set first.
    if (curl_url_set(parts, CURLUPART_URL, CurrentUrl(easy).c_str(), 0) == CURLUE_OK &&
        curl_url_set(parts, CURLUPART_URL, location->c_str(), 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_URL, &resolved, 0) == CURLUE_OK) {
        target = resolved;
    }
    curl_free(resolved);
    curl_url_cleanup(parts);
    // If resolving failed, this is the Location as received, which JudgeRedirect refuses unless it
    // parses as an http or https URL.
    return target;
}

std::string CurrentUrl(CURL* easy) {
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
        return {};
    }
    // Copied into a string because libcurl owns the pointer, which does not outlast the handle.
    return url;
}

std::string CurlErrorText(CURLcode code, const char* error_buffer) {
    if (error_buffer != nullptr && error_buffer[0] != '\0') return error_buffer;
    return curl_easy_strerror(code);
}

}  // namespace platform::http_internal
