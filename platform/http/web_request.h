#pragma once
// An asynchronous HTTP request, as the engine offers it to routines: set it up
// on the main thread, Send() it, then poll IsDone() (or yield it from a
// routine: it is an AsyncOperation). The transfer runs on the shared network
// thread (a libcurl multi handle); progress counters are atomics, and the
// result fields (status, headers, body, error) may be read once IsDone() is
// true, from the thread that polled it. Set-up calls after Send() are ignored.
//
// Targets: http:// and https:// URLs (server certificates and host names
// checked; redirects followed hop by hop, at most 10, only to http/https,
// never from https to http, and with a redirect check set only where it
// agrees; a 3xx without a Location target is the answer itself), and a plain
// local path or a file:// URL, whose body is the file's bytes (the engine
// reads its packaged data through the same request), or an application
// package URL "jar:file://PACKAGE!assets/ENTRY", read as the package's file
// (AppPackage); a missing local file answers 404. Any other scheme fails at
// Send() with a connection error.
//
// Body: kept in memory, or written to a file (append or overwrite). Only the
// body of a 2xx answer reaches the file, which is opened when the first body
// bytes arrive (a 2xx answer without a body still creates or empties it); the
// body of an error answer stays in memory (Text()/Data()) up to a small bound
// (the rest is not read) and the file is left untouched. A file check, when
// set, sees a 2xx answer's status and headers before any body byte reaches
// the file and decides where the body goes (a resumed download refuses a
// range answer at the wrong offset); a file observer sees every block written
// to the file. Both run on the network thread.
//
// Besides the time-out of the whole request, a low-speed limit ends a
// transfer that stays too slow; HttpShutdown aborts web transfers in flight
// and refuses new ones.
//
// Dropping the last reference to a request in flight aborts it; nothing of it
// outlives the transfer on the network thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/async_operation.h"
#include "platform/http/http_headers.h"
#include "platform/http/redirect_check.h"

namespace platform {

namespace http_internal {
class NetworkThread;
}

enum class HttpMethod { Get, Head, Put, Post, Delete };

// "GET", "HEAD", "PUT", "POST", "DELETE".
std::string_view HttpMethodName(HttpMethod method);

class WebRequest : public AsyncOperation {
  public:
    enum class Result {
        InProgress,           // not sent or not finished
        Success,              // an answer below 400 arrived in full
        ConnectionError,      // no (complete) answer: DNS, connect, time-out, cut, abort, scheme
        ProtocolError,        // the answer's status is 400 or above (a missing local file: 404)
        DataProcessingError,  // the body could not be written to its file
    };
    enum class FileMode { Overwrite, Append };

    // What a file target does with a 2xx answer's body.
    enum class FileDecision {
        Write,           // as the file mode says
        WriteFromStart,  // overwrite the file whatever the mode
        Refuse,          // write nothing: the request fails (DataProcessingError)
    };
    struct FileVerdict {
        FileDecision decision = FileDecision::Write;
        std::string reason;  // Refuse: the request's error text
    };
    using FileCheck = std::function<FileVerdict(long status, const HttpHeaders& headers)>;
    using FileObserver = std::function<void(std::span<const char> written)>;

    explicit WebRequest(std::string url, HttpMethod method = HttpMethod::Get);
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Head(std::string url);

    // --- Set-up (before Send) ---
    // Adds a request header; a range request is a "Range" header.
    void SetRequestHeader(std::string_view name, std::string_view value);
    // Raw bytes to upload, sent as they are. Without an explicit Content-Type
    // the body goes as "application/octet-stream".
    void SetBody(std::string bytes);
    // Time-out of the whole request in seconds; 0 (the default) means none.
    void SetTimeout(int seconds);
    // Writes a 2xx body to the file instead of memory.
    void SetOutputFile(std::filesystem::path path, FileMode mode);
    // Called once per web answer of 2xx, before its body reaches the file.
    void SetFileCheck(FileCheck check);
    // Called with each block once it is written to the file.
    void SetFileObserver(FileObserver observer);
    // The caller's rule for every redirect hop (run on the network thread); a
    // refused hop ends the request as a connection error.
    void SetRedirectCheck(RedirectCheck check);
    // Ends the transfer when it moves fewer than bytesPerSecond on average for
    // `seconds` (0 turns it off, the default).
    void SetLowSpeedLimit(long bytesPerSecond, int seconds);
    // The most body bytes an answer below 400 may bring (0, the default: no
    // limit). A longer answer, or one whose Content-Length says it is longer,
    // ends as a DataProcessingError; a file target keeps what was written.
    void SetMaxBodyBytes(uint64_t bytes);
    // The size of the transfer's receive buffer (0, the default: libcurl's
    // own, 16 KiB). A large body moves in fewer, larger blocks with a larger
    // one; each request in flight holds its buffer.
    void SetReceiveBuffer(long bytes);

    // Starts the transfer; a second call does nothing.
    void Send();
    // Stops the transfer and waits until the network thread has let it go, so
    // the output file is closed when it returns. The request ends as a
    // connection error "Request aborted" unless it had finished already.
    void Abort();

    // --- Polling (any time) ---
    bool IsDone() const override;
    // Download progress 0..1 from the bytes received and the answer's length;
    // 1 once done.
    float Progress() const override;
    // Body bytes received so far (error bodies included).
    uint64_t DownloadedBytes() const;

    // --- Result (valid once IsDone) ---
    Result result() const;
    bool IsNetworkError() const { return result() == Result::ConnectionError; }
    bool IsHttpError() const { return result() == Result::ProtocolError; }
    // "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
    std::string_view ResultName() const;
    // True when the request ended because of SetMaxBodyBytes.
    bool BodyLimitExceeded() const;
    // The answer's status; 0 when none arrived.
    long ResponseCode() const;
    // Empty when the request succeeded.
    const std::string& Error() const;
    const HttpHeaders& ResponseHeaders() const;
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    // Content-Length of the answer, or -1.
    long long ContentLength() const;
    // The body kept in memory (for a file target: an error answer's body).
    const std::string& Text() const;
    const std::string& Data() const { return Text(); }

    const std::string& url() const { return url_; }
    HttpMethod method() const { return method_; }

    // When not empty, local paths must lie inside one of these folders;
    // others fail with a connection error. Empty (the default) allows any.
    static void SetLocalFileRoots(std::vector<std::filesystem::path> roots);

    class Job;  // the transfer's state, shared with the network thread

  private:
    std::string url_;
    HttpMethod method_;
    std::shared_ptr<Job> job_;
    std::shared_ptr<http_internal::NetworkThread>
        thread_;  // keeps the network thread alive while we exist
    bool sent_ = false;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace platform
