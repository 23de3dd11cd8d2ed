#pragma once
// A blocking HTTP client for worker threads: each call runs one libcurl easy
// transfer on the calling thread and returns when it has ended. Only http and
// https are allowed (redirects too); server certificates and host names are
// checked. One HttpClient object serves one call at a time; separate objects
// may be used on separate threads at once.
//
// Time-outs: the response time-out bounds the wait from the start of the call
// until the answer's headers have arrived (connecting included); the read and
// write time-out bounds every pause of the transfer after that (no bytes for
// that long ends it); the total time-out bounds the whole call; the low-speed
// limit ends a call that moves fewer than that many bytes a second on average
// for that long (a server dripping bytes defeats the read time-out but not
// this). Zero means no limit. The total and low-speed limits have defaults.
//
// A 3xx answer with a Location is followed, hop by hop (at most 10): see
// SetRedirectCheck for the caller's own rule. One without a target (an empty
// Location) is the call's answer, as any other.
//
// Connections are kept per thread and reused by the next call on that thread
// to the same server. HttpShutdown ends calls in flight (outcome Aborted) and
// refuses new ones. An error answer's body is kept up to a small bound and
// the rest of it is not read.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_headers.h"
#include "platform/http/redirect_check.h"

namespace platform {

struct HttpClientResponse {
    enum class Outcome {
        Completed,     // the answer arrived in full (see status for its verdict)
        NetworkError,  // resolve, connect, TLS, cut connection, refused scheme
        TimedOut,      // the response or the read and write time-out ran out
        Aborted,       // a callback returned false
    };

    Outcome outcome = Outcome::NetworkError;
    long status = 0;                // 0 when no answer arrived
    long long content_length = -1;  // the answer's Content-Length, or -1
    HttpHeaders headers;
    uint64_t bytes_received = 0;  // body bytes handed to the body callback
    std::string error;            // empty when completed with a status below 400
    std::string error_body;       // body of an answer of 400 or above (not streamed), bounded

    // Completed with a status below 400.
    bool Ok() const { return outcome == Outcome::Completed && status > 0 && status < 400; }
};

class HttpClient {
  public:
    // Called once when the answer's headers are in, before any body byte;
    // returning false ends the call (outcome Aborted) without reading the body.
    using ResponseCallback = std::function<bool(const HttpClientResponse&)>;
    // Called with each block of the body of an answer below 400; returning
    // false ends the call (outcome Aborted).
    using BodyCallback = std::function<bool(std::span<const char>)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void SetUserAgent(std::string user_agent) { user_agent_ = std::move(user_agent); }
    void SetResponseTimeout(std::chrono::milliseconds timeout) { response_timeout_ = timeout; }
    void SetReadWriteTimeout(std::chrono::milliseconds timeout) { read_write_timeout_ = timeout; }
    void SetTotalTimeout(std::chrono::milliseconds timeout) { total_timeout_ = timeout; }
    // Ends a call whose average speed stays below bytesPerSecond for `duration`.
    void SetLowSpeedLimit(long bytesPerSecond, std::chrono::seconds duration) {
        low_speed_bytes_ = bytesPerSecond;
        low_speed_time_ = duration;
    }
    // Adds a header to every later call.
    void AddHeader(std::string name, std::string value);
    // The Range header of every later call, e.g. "bytes=100-"; empty removes it.
    void SetRange(std::string range) { range_ = std::move(range); }
    // The caller's rule for every redirect hop of later calls (called on this
    // thread); a refused hop ends the call as a network error.
    void SetRedirectCheck(RedirectCheck check) { redirect_check_ = std::move(check); }

    // GET: streams the body of an answer below 400 to on_body; an error
    // answer's body is kept in error_body instead.
    HttpClientResponse Get(const std::string& url, const BodyCallback& on_body,
                           const ResponseCallback& on_response = {});
    // HEAD: the answer's status, headers and content length.
    HttpClientResponse Head(const std::string& url);

  private:
    HttpClientResponse Perform(const std::string& url, bool head, const BodyCallback& on_body,
                               const ResponseCallback& on_response);

    std::string user_agent_;
    std::chrono::milliseconds response_timeout_{0};
    std::chrono::milliseconds read_write_timeout_{0};
    std::chrono::milliseconds total_timeout_{std::chrono::hours(1)};
    long low_speed_bytes_ = 1024;
    std::chrono::seconds low_speed_time_{30};
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string range_;
    RedirectCheck redirect_check_;
};

}  // namespace platform
