#pragma once
// An in-process HTTP server for network tests, on cpp-httplib. It listens on
// 127.0.0.1 with an ephemeral port in its own thread from construction until
// destruction.
//
// Serving: files put in with AddFile(path, bytes) answer GET and HEAD, with
// real single-range support ("Range: bytes=a-b", "bytes=a-", "bytes=-n" give
// 206 and Content-Range; a range past the end gives 416); an unknown path
// answers 404. PUT, POST and DELETE answer 200 and echo the request body.
//
// Faults, scripted per path with SetFault (a `once` fault is used up by the
// first request to its path, so that a retry or a resume sees the normal
// answer):
//   status         fixed status answer with `body` (404, 500, ...)
//   cut_after      send that many body bytes, then close the connection
//   ignore_range   answer 200 with the full body whatever the Range header says
//   no_content_length   send the body chunked, without Content-Length
//   content_length      declare this Content-Length instead of the true one
//                       (a longer one ends in a cut connection)
//   extra_headers  added to the answer, e.g. a wrong "x-amz-meta-qxmd5"
//   chunk_delay    pause before every `chunk_size` block of the body (slow body)
//   answer_delay   pause before answering at all (slow server)
//   (extra_headers also go with a fixed status, e.g. "Location" for a redirect)
//
// Every request is recorded (method, path, headers with Range, body) before it
// is answered. All methods are thread-safe.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http/http_headers.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qxtest {

class HttpTestServer {
  public:
    struct Fault {
        int status = 0;  // 0: no fixed status
        std::string body{};
        std::optional<size_t> cut_after{};
        bool ignore_range = false;
        bool no_content_length = false;
        std::optional<long long> content_length{};
        std::vector<std::pair<std::string, std::string>> extra_headers{};
        size_t chunk_size = 16384;
        std::chrono::milliseconds chunk_delay{0};
        std::chrono::milliseconds answer_delay{0};  // pause before the status line
        bool once = false;
    };

    struct Request {
        std::string method;
        std::string path;
        platform::HttpHeaders headers;
        std::string body;
        std::optional<std::string> Header(std::string_view name) const { return headers.Get(name); }
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path ("/a/b.bin").
    std::string Url(std::string_view path) const;

    void AddFile(std::string path, std::string content);
    void SetFault(std::string path, Fault fault);
    void ClearFault(const std::string& path);

    std::vector<Request> Requests() const;
    std::vector<Request> RequestsFor(std::string_view path) const;
    void ClearRequests();

    // Deterministic bytes of the given size (every byte value occurs), for bodies.
    static std::string MakeContent(size_t size, unsigned seed = 1);

  private:
    void HandleRead(const httplib::Request& request, httplib::Response& response);
    void HandleWrite(const httplib::Request& request, httplib::Response& response);
    void Record(const httplib::Request& request);
    void Pause(std::chrono::milliseconds delay) const;
    std::optional<Fault> TakeFault(const std::string& path);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::map<std::string, Fault> faults_;
    std::vector<Request> requests_;
};

}  // namespace qxtest
