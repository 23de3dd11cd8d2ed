#include "platform/http/curl_support.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

namespace platform::http_internal {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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

// The scheme of a URL in lower case, or empty when the text has none (a plain
// path). A scheme is a letter followed by letters, digits, '+', '-' or '.'.
std::string SchemeOf(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') {
            std::string scheme(url.substr(0, i));
            for (char& s : scheme)
                s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
            return scheme;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

// The kept handles; freed at exit. Transfers that end later at exit (the
// network thread stopping) free their handles at once instead.
constexpr std::size_t kKeptHandles = 64;

std::atomic<bool> g_pool_gone{false};

struct HandlePool {
    std::mutex mutex;
    std::vector<CURL*> handles;
    ~HandlePool() {
        std::lock_guard lock(mutex);
        g_pool_gone.store(true, std::memory_order_release);
        for (CURL* easy : handles) curl_easy_cleanup(easy);
        handles.clear();
    }
};

HandlePool& Pool() {
    static HandlePool pool;
    return pool;
}

}  // namespace

CURL* TakeEasyHandle() {
    if (g_pool_gone.load(std::memory_order_acquire)) return curl_easy_init();
    HandlePool& pool = Pool();
    {
        std::lock_guard lock(pool.mutex);
        if (!pool.handles.empty()) {
            CURL* easy = pool.handles.back();
            pool.handles.pop_back();
            return easy;
        }
    }
    return curl_easy_init();
}

void ReturnEasyHandle(CURL* easy) {
    if (easy == nullptr) return;
    if (g_pool_gone.load(std::memory_order_acquire)) {
        curl_easy_cleanup(easy);
        return;
    }
    curl_easy_reset(easy);
    HandlePool& pool = Pool();
    {
        std::lock_guard lock(pool.mutex);
        if (pool.handles.size() < kKeptHandles) {
            pool.handles.push_back(easy);
            return;
        }
    }
    curl_easy_cleanup(easy);
}

void EnsureCurlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

UrlTarget ClassifyUrl(std::string_view url) {
    UrlTarget target;
    if (url.empty()) {
        target.reason = "Empty URL";
        return target;
    }
    std::string scheme = SchemeOf(url);
    if (scheme.empty()) {
        target.kind = UrlKind::LocalFile;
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
            if (rest.starts_with("localhost/")) rest.remove_prefix(9);
        }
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

void ApplySafeDefaults(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

std::string CurlErrorText(CURLcode code, const char* error_buffer) {
    if (error_buffer != nullptr && error_buffer[0] != '\0') return error_buffer;
    return curl_easy_strerror(code);
}

}  // namespace platform::http_internal
