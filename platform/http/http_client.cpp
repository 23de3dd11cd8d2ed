#include "platform/http/http_client.h"

#include <algorithm>
#include <cstdlib>

#include "platform/http/curl_support.h"
#include "platform/http/http_shutdown.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

using http_internal::kMaxErrorBody;

constexpr long kReceiveBuffer = 256 * 1024;

// One easy handle per thread, kept between calls so that its connection
// cache lets the next call to the same server reuse the connection. A call
// made while the thread's handle is busy (from inside a callback) gets a
// handle of its own.
class ThreadHandle {
  public:
    ~ThreadHandle() {
        if (easy_ != nullptr) curl_easy_cleanup(easy_);
    }
    // A handle in its initial state, or nullptr when libcurl refused one.
    CURL* Borrow() {
        if (busy_) return curl_easy_init();
        if (easy_ == nullptr) easy_ = curl_easy_init();
        if (easy_ != nullptr) busy_ = true;
        return easy_;
    }
    // Back to the initial state (no pointers into the finished call); the
    // connections stay.
    void Return(CURL* easy) {
        if (easy == easy_) {
            curl_easy_reset(easy_);
            busy_ = false;
        } else {
            curl_easy_cleanup(easy);
        }
    }

  private:
    CURL* easy_ = nullptr;
    bool busy_ = false;
};

thread_local ThreadHandle t_handle;

// State of one call, seen by libcurl's callbacks.
struct CallState {
    CURL* easy = nullptr;
    bool head = false;
    const HttpClient::BodyCallback* on_body = nullptr;
    const HttpClient::ResponseCallback* on_response = nullptr;
    HttpClientResponse response;
    bool headers_done = false;
    bool response_announced = false;
    bool stopped_by_callback = false;
    bool error_body_full = false;
    bool redirecting = false;  // the answer being read is a redirect to follow
    bool redirect_cut = false;
    size_t redirect_bytes = 0;
    bool cancelled = false;
    std::string timeout_reason;

    std::chrono::milliseconds response_timeout{0};
    std::chrono::milliseconds read_write_timeout{0};
    Clock::time_point started = Clock::now();
    Clock::time_point last_activity = Clock::now();
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;

    // Tells the caller about the answer once; false when the caller stops.
    bool Announce() {
        if (response_announced) return true;
        response_announced = true;
        if (on_response != nullptr && *on_response && !(*on_response)(response)) {
            stopped_by_callback = true;
            return false;
        }
        return true;
    }
};

size_t OnHeader(char* data, size_t size, size_t count, void* state_ptr) {
    auto* state = static_cast<CallState*>(state_ptr);
    size_t total = size * count;
    std::string_view line(data, total);
    if (line.starts_with("HTTP/")) {
        state->response.headers.Clear();
        state->headers_done = false;
        state->redirecting = false;
        auto space = line.find(' ');
        state->response.status =
            space == std::string_view::npos
                ? 0
                : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    } else if (!state->response.headers.AddRawLine(line)) {
        long status = state->response.status;
        // Interim (1xx) and redirect answers are followed by the real one.
        state->redirecting = http_internal::IsRedirectAnswer(status, state->response.headers);
        bool interim = status < 200 || state->redirecting;
        if (!interim) {
            state->headers_done = true;
            state->last_activity = Clock::now();
            state->response.content_length = state->response.headers.ContentLength();
        }
    }
    return total;
}

size_t OnBody(char* data, size_t size, size_t count, void* state_ptr) {
    auto* state = static_cast<CallState*>(state_ptr);
    size_t total = size * count;
    if (state->redirecting) {
        // A redirect's own page is skipped; a long one is not read to its end.
        state->redirect_bytes += total;
        if (state->redirect_bytes <= kMaxErrorBody) return total;
        state->redirect_cut = true;
        return 0;
    }
    if (!state->Announce()) return 0;
    if (state->response.status >= 400) {
        size_t room = kMaxErrorBody - std::min(kMaxErrorBody, state->response.error_body.size());
        state->response.error_body.append(data, std::min(room, total));
        if (total < room) return total;
        // Enough of an error page: the rest is not read.
        state->error_body_full = true;
        return 0;
    }
    state->response.bytes_received += total;
    if (state->on_body != nullptr && *state->on_body &&
        !(*state->on_body)(std::span<const char>(data, total))) {
        state->stopped_by_callback = true;
        return 0;
    }
    return total;
}

// Enforces both time-outs; libcurl calls it at least about once a second.
int OnProgress(void* state_ptr, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* state = static_cast<CallState*>(state_ptr);
    if (HttpShutdown::Active()) {
        state->cancelled = true;
        return 1;
    }
    auto now = Clock::now();
    if (dlnow != state->last_down || ulnow != state->last_up) {
        state->last_down = dlnow;
        state->last_up = ulnow;
        state->last_activity = now;
    }
    if (!state->headers_done) {
        if (state->response_timeout.count() > 0 && now - state->started > state->response_timeout) {
            state->timeout_reason = "The response time-out of " +
                                    std::to_string(state->response_timeout.count()) + " ms ran out";
            return 1;
        }
    } else if (state->read_write_timeout.count() > 0 &&
               now - state->last_activity > state->read_write_timeout) {
        state->timeout_reason = "The read and write time-out of " +
                                std::to_string(state->read_write_timeout.count()) + " ms ran out";
        return 1;
    }
    return 0;
}

}  // namespace

HttpClient::HttpClient() {
    http_internal::EnsureCurlReady();
}

HttpClient::~HttpClient() = default;

void HttpClient::AddHeader(std::string name, std::string value) {
    headers_.emplace_back(std::move(name), std::move(value));
}

HttpClientResponse HttpClient::Get(const std::string& url, const BodyCallback& on_body,
                                   const ResponseCallback& on_response) {
    return Perform(url, false, on_body, on_response);
}

HttpClientResponse HttpClient::Head(const std::string& url) {
    return Perform(url, true, {}, {});
}

HttpClientResponse HttpClient::Perform(const std::string& url, bool head,
                                       const BodyCallback& on_body,
                                       const ResponseCallback& on_response) {
    CallState state;
    state.head = head;
    state.on_body = &on_body;
    state.on_response = &on_response;
    state.response_timeout = response_timeout_;
    state.read_write_timeout = read_write_timeout_;

    if (http_internal::ClassifyUrl(url).kind != http_internal::UrlKind::Web) {
        state.response.error = "Unsupported URL (only http and https): " + url;
        return state.response;
    }
    if (HttpShutdown::Active()) {
        state.response.outcome = HttpClientResponse::Outcome::Aborted;
        state.response.error = HttpShutdown::kCancelledText;
        return state.response;
    }
    CURL* easy = t_handle.Borrow();
    if (easy == nullptr) {
        state.response.error = "Cannot create the HTTP handle";
        return state.response;
    }
    state.easy = easy;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_slist* header_list = nullptr;
    for (const auto& [name, value] : headers_) {
        header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
    }
    if (!range_.empty()) header_list = curl_slist_append(header_list, ("Range: " + range_).c_str());
    // The headers that go on to another origin: the range alone.
    curl_slist* bare_list = nullptr;
    if (!range_.empty()) bare_list = curl_slist_append(bare_list, ("Range: " + range_).c_str());

    http_internal::ApplySafeDefaults(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    if (head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (!user_agent_.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent_.c_str());
    if (header_list != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
    if (response_timeout_.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(response_timeout_.count()));
    }
    if (total_timeout_.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total_timeout_.count()));
    }
    if (low_speed_bytes_ > 0 && low_speed_time_.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes_);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(low_speed_time_.count()));
    }
    // A body moves in blocks of up to this size (one buffer per thread).
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);

    CURLcode code = curl_easy_perform(easy);
    // Redirects, hop by hop: within the origin as the call was made; to
    // another origin without the caller's headers but the range, for good;
    // never to another scheme than http or https, nor from https to http,
    // nor where the caller's redirect check refuses the target.
    std::string redirect_error;
    bool left_origin = false;
    for (int hops = 0; state.redirecting && !state.cancelled &&
                       (code == CURLE_OK || (code == CURLE_WRITE_ERROR && state.redirect_cut));) {
        std::string target =
            http_internal::RedirectTarget(easy, state.response.status, state.response.headers);
        if (target.empty()) break;
        if (++hops > http_internal::kMaxRedirects) {
            redirect_error = "Too many redirects (more than " +
                             std::to_string(http_internal::kMaxRedirects) + ")";
            break;
        }
        auto verdict =
            http_internal::JudgeRedirect(http_internal::CurrentUrl(easy), target, redirect_check_);
        if (verdict.kind == http_internal::RedirectVerdict::Kind::Refused) {
            redirect_error = verdict.reason;
            break;
        }
        if (verdict.kind == http_internal::RedirectVerdict::Kind::OtherOrigin && !left_origin) {
            left_origin = true;
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, bare_list);
        }
        curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
        if (total_timeout_.count() > 0) {
            // The total time-out bounds the whole call, every hop included.
            auto left = total_timeout_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                             Clock::now() - state.started);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(std::max<long long>(left.count(), 1)));
        }
        state.redirecting = false;
        state.redirect_cut = false;
        state.redirect_bytes = 0;
        code = curl_easy_perform(easy);
    }
    if (state.redirect_cut && code == CURLE_WRITE_ERROR) code = CURLE_OK;
    // A HEAD answer or one with an empty body reaches no body callback; announce it now.
    if (code == CURLE_OK && !state.response_announced && state.headers_done && !state.Announce()) {
        code = CURLE_WRITE_ERROR;
    }
    t_handle.Return(easy);
    curl_slist_free_all(header_list);
    curl_slist_free_all(bare_list);

    HttpClientResponse& response = state.response;
    if (state.error_body_full && code == CURLE_WRITE_ERROR) code = CURLE_OK;
    if (state.cancelled) {
        response.outcome = HttpClientResponse::Outcome::Aborted;
        response.error = HttpShutdown::kCancelledText;
    } else if (!state.timeout_reason.empty() || code == CURLE_OPERATION_TIMEDOUT) {
        response.outcome = HttpClientResponse::Outcome::TimedOut;
        response.error = state.timeout_reason.empty()
                             ? http_internal::CurlErrorText(code, error_buffer)
                             : state.timeout_reason;
    } else if (state.stopped_by_callback) {
        response.outcome = HttpClientResponse::Outcome::Aborted;
        response.error = "Stopped by the caller";
    } else if (!redirect_error.empty()) {
        response.outcome = HttpClientResponse::Outcome::NetworkError;
        response.error = redirect_error;
    } else if (code != CURLE_OK) {
        response.outcome = HttpClientResponse::Outcome::NetworkError;
        response.error = http_internal::CurlErrorText(code, error_buffer);
    } else {
        response.outcome = HttpClientResponse::Outcome::Completed;
        if (response.status >= 400) {
            response.error = "HTTP/1.1 " + std::to_string(response.status) + " error";
        }
    }
    return std::move(response);
}

}  // namespace platform
