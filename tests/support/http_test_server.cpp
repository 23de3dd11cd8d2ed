#include "support/http_test_server.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace qxtest {

namespace {

struct ByteRange {
    size_t first = 0;
    size_t last = 0;  // inclusive
};

// Parses a single "bytes=a-b" range against a body of `size` bytes. nullopt
// when there is no usable range header; `unsatisfiable` set when it starts past
// the end.
std::optional<ByteRange> ParseRange(const std::string& header, size_t size, bool& unsatisfiable) {
    unsatisfiable = false;
    std::string_view text(header);
    if (!text.starts_with("bytes=")) return std::nullopt;
    text.remove_prefix(6);
    if (text.find(',') != std::string_view::npos) return std::nullopt;  // one range only
    auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view digits, size_t& out) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
    };
    std::string_view first_text = text.substr(0, dash);
    std::string_view last_text = text.substr(dash + 1);
    ByteRange range;
    if (first_text.empty()) {  // suffix: the last n bytes
        size_t count = 0;
        if (!number(last_text, count) || count == 0) return std::nullopt;
        if (size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        range.first = count >= size ? 0 : size - count;
        range.last = size - 1;
        return range;
    }
    if (!number(first_text, range.first)) return std::nullopt;
    if (range.first >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    if (last_text.empty()) {
        range.last = size - 1;
    } else {
        if (!number(last_text, range.last) || range.last < range.first) return std::nullopt;
        range.last = std::min(range.last, size - 1);
    }
    return range;
}

}  // namespace

HttpTestServer::HttpTestServer() : server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection: stopping the server then never waits for an idle
    // keep-alive connection of a client.
    server_->set_keep_alive_max_count(1);
    auto read = [this](const httplib::Request& q, httplib::Response& r) { HandleRead(q, r); };
    auto write = [this](const httplib::Request& q, httplib::Response& r) { HandleWrite(q, r); };
    server_->Get(".*", read);  // GET and HEAD
    server_->Put(".*", write);
    server_->Post(".*", write);
    server_->Delete(".*", write);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only acts on a running server, so wait until the thread runs it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
    stopping_.store(true);
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::AddFile(std::string path, std::string content) {
    std::lock_guard lock(mutex_);
    files_[std::move(path)] = std::make_shared<const std::string>(std::move(content));
}

void HttpTestServer::SetFault(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[std::move(path)] = std::move(fault);
}

void HttpTestServer::ClearFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<HttpTestServer::Request> HttpTestServer::RequestsFor(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto& request : requests_) {
        if (request.path == path) out.push_back(request);
    }
    return out;
}

void HttpTestServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::string HttpTestServer::MakeContent(size_t size, unsigned seed) {
    std::string out(size, '\0');
    unsigned state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<char>((state >> 24) ^ static_cast<unsigned>(i));
    }
    return out;
}

void HttpTestServer::Record(const httplib::Request& request) {
    Request record;
    record.method = request.method;
    record.path = request.path;
    for (const auto& [name, value] : request.headers) record.headers.Add(name, value);
    record.body = request.body;
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
}

std::optional<HttpTestServer::Fault> HttpTestServer::TakeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(path);
    if (it == faults_.end()) return std::nullopt;
    Fault fault = it->second;
    if (fault.once) faults_.erase(it);
    return fault;
}

void HttpTestServer::HandleWrite(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    const_cast<httplib::Request&>(request).ranges.clear();
    if (auto fault = TakeFault(request.path); fault && fault->status != 0) {
        response.status = fault->status;
        for (const auto& [name, value] : fault->extra_headers) response.set_header(name, value);
        response.set_content(fault->body, "text/plain");
        return;
    }
    response.status = 200;
    response.set_content(request.body, "application/octet-stream");
}

void HttpTestServer::Pause(std::chrono::milliseconds delay) const {
    // In short steps, so that stopping the server does not wait for a long pause.
    auto end = std::chrono::steady_clock::now() + delay;
    while (!stopping_.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void HttpTestServer::HandleRead(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    // The server library would apply ranges on its own; this server answers
    // them itself so that faults can bend the rules.
    const_cast<httplib::Request&>(request).ranges.clear();
    Fault fault = TakeFault(request.path).value_or(Fault{});
    if (fault.answer_delay.count() > 0) Pause(fault.answer_delay);
    if (fault.status != 0) {
        for (const auto& [name, value] : fault.extra_headers) response.set_header(name, value);
        response.status = fault.status;
        response.set_content(fault.body, "text/plain");
        return;
    }
    std::shared_ptr<const std::string> file;
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(request.path);
        if (it != files_.end()) file = it->second;
    }
    if (!file) {
        response.status = 404;
        response.set_content("Not Found", "text/plain");
        return;
    }
    for (const auto& [name, value] : fault.extra_headers) response.set_header(name, value);

    size_t first = 0;
    size_t count = file->size();
    response.status = 200;
    response.set_header("Accept-Ranges", "bytes");
    if (request.has_header("Range") && !fault.ignore_range) {
        bool unsatisfiable = false;
        auto range = ParseRange(request.get_header_value("Range"), file->size(), unsatisfiable);
        if (unsatisfiable) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(file->size()));
            response.set_content("", "text/plain");
            return;
        }
        if (range) {
            first = range->first;
            count = range->last - range->first + 1;
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                     std::to_string(range->last) + "/" +
                                                     std::to_string(file->size()));
        }
    }

    const size_t limit = fault.cut_after ? std::min(*fault.cut_after, count) : count;
    const bool cut = fault.cut_after.has_value() && *fault.cut_after < count;
    const size_t chunk = std::max<size_t>(1, fault.chunk_size);
    const auto delay = fault.chunk_delay;
    // Writes the body from `offset`; false closes the connection.
    auto send = [this, file, first, limit, cut, chunk, delay](size_t offset, size_t wanted,
                                                              httplib::DataSink& sink) {
        if (stopping_.load()) return false;
        // Past the bytes to give: a cut, or a declared length longer than the body.
        if (offset >= limit) return false;
        if (delay.count() > 0) Pause(delay);
        if (stopping_.load() || !sink.is_writable()) return false;
        size_t n = std::min({chunk, limit - offset, wanted});
        return sink.write(file->data() + first + offset, n);
    };
    if (fault.no_content_length) {
        response.set_chunked_content_provider(
            "application/octet-stream", [send, limit, cut](size_t offset, httplib::DataSink& sink) {
                if (offset >= limit) {
                    if (cut) return false;
                    sink.done();
                    return true;
                }
                return send(offset, limit - offset, sink);
            });
        return;
    }
    const size_t declared =
        fault.content_length ? static_cast<size_t>(std::max(0LL, *fault.content_length)) : count;
    if (declared == 0) {  // the library would send an empty provider body chunked
        response.set_content("", "application/octet-stream");
        return;
    }
    response.set_content_provider(declared, "application/octet-stream",
                                  [send](size_t offset, size_t length, httplib::DataSink& sink) {
                                      return send(offset, length, sink);
                                  });
}

}  // namespace qxtest
