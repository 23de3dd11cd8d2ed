#pragma once
// ScriptedServer: a tiny HTTP server on 127.0.0.1 whose GET and HEAD answers
// are written by the test (for answers the scripted-fault server cannot
// give: wrong Content-Range offsets, dripping bodies). It records the method
// and Range header of every request. One request per connection. Stopping()
// turns true when the server is being destroyed, so that a slow body can end.
//
// Threading: the handler runs on the server's worker threads; asked() and
// Url() may be called from any thread.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qxtest {

class ScriptedServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Method and Range header of each request.
    using Asked = std::vector<std::pair<std::string, std::optional<std::string>>>;

    explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
        server_.set_keep_alive_max_count(1);
        server_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) {
            {
                std::lock_guard lock(mutex_);
                asked_.emplace_back(q.method, q.has_header("Range")
                                                  ? std::optional(q.get_header_value("Range"))
                                                  : std::nullopt);
            }
            const_cast<httplib::Request&>(q).ranges.clear();  // answered by the script
            handler_(q, r);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedServer() {
        stopping_.store(true);
        server_.stop();
        thread_.join();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    Asked asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool Stopping() const { return stopping_.load(); }

  private:
    Handler handler_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Asked asked_;
};

// "bytes=a-b" or "bytes=a-" of a request, against a body of `size` bytes
// (the whole body without a Range header).
inline std::pair<size_t, size_t> RangeOf(const httplib::Request& q, size_t size) {
    std::string h = q.get_header_value("Range");
    if (h.rfind("bytes=", 0) != 0) return {0, size - 1};
    auto dash = h.find('-');
    size_t first = std::stoull(h.substr(6, dash - 6));
    size_t last = dash + 1 < h.size() ? std::stoull(h.substr(dash + 1)) : size - 1;
    return {first, std::min(last, size - 1)};
}

// A 206 answer carrying bytes first..last of `content`, announced as
// "bytes first-last/total" (a lying server gives another first or total).
inline void AnswerRange(httplib::Response& r, const std::string& content, size_t first,
                        size_t last, size_t total) {
    r.status = 206;
    r.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                      "/" + std::to_string(total));
    r.set_content(content.substr(first, last - first + 1), "application/octet-stream");
}

}  // namespace qxtest
