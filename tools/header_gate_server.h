#pragma once
// HeaderGateServer: an httplib::Server that reads each connection's header
// block itself, under a size budget and a deadline, before the library parses
// the request. One gate thread waits on every such connection at once (poll),
// so a client that sends its headers slowly, or without end, costs a socket
// and at most the budget of memory but never one of the worker threads that
// serve complete requests: slow clients do not keep the others waiting. A
// block past the budget is answered 431, one not complete by the deadline
// 408. A complete block, with whatever followed it, goes to a worker, where
// the library reads the request from those bytes and then from the socket,
// and serves it as usual (its read and write time-outs apply to the body and
// the answer). One request per connection; every connection is closed by the
// gate after a short lingering read, so that a client still sending sees the
// answer before the close.
//
// Header-only, like the servers that use it. Threading: the library's accept
// thread hands each connection to the gate thread, which hands complete
// requests to a pool of workers; handlers run on the workers. The gate and
// its workers live as long as the listening loop: when Stop() ends it, the
// requests in hand are served, the waiting connections are closed, and
// listen_after_bind() returns after that.

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qxtools {

class HeaderGateServer : public httplib::Server {
  public:
    struct Limits {
        // The longest header block read (request line, headers and the blank
        // line that ends them).
        size_t maxHeaderBytes = size_t{64} << 10;
        // The time a client has to send its whole header block.
        std::chrono::milliseconds headerTimeout{10000};
        // Threads that serve complete requests.
        size_t workers = CPPHTTPLIB_THREAD_POOL_COUNT;
    };

    explicit HeaderGateServer(Limits limits) : limits_(limits) {
        // The library's task queue is the gate: it hands each accepted
        // connection over at once, on the accept thread, and its shutdown at
        // the end of the listening loop ends the gate and the workers.
        new_task_queue = [this] {
            auto gate = std::make_unique<Gate>(*this);
            gate_ = gate.get();
            return static_cast<httplib::TaskQueue*>(gate.release());
        };
    }

  private:
    using Clock = std::chrono::steady_clock;
    // How long a closed connection is still read from (and what is read
    // dropped), so that its answer is not lost to a reset.
    static constexpr std::chrono::milliseconds kLinger{1000};

    // Reads first the bytes the gate read, then the socket (non-blocking,
    // waited on with the server's time-outs).
    class GateStream : public httplib::Stream {
      public:
        GateStream(socket_t sock, std::string buffered, int readTimeoutMs, int writeTimeoutMs)
            : sock_(sock),
              buffer_(std::move(buffered)),
              readTimeoutMs_(readTimeoutMs),
              writeTimeoutMs_(writeTimeoutMs) {}

        bool is_readable() const override {
            return at_ < buffer_.size() || Wait(POLLIN, readTimeoutMs_);
        }
        bool is_writable() const override { return Wait(POLLOUT, writeTimeoutMs_); }
        ssize_t read(char* ptr, size_t size) override {
            if (at_ == buffer_.size()) {
                if (!Wait(POLLIN, readTimeoutMs_)) return -1;
                buffer_.resize(16384);
                at_ = 0;
                ssize_t n;
                do n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
                while (n < 0 && errno == EINTR);
                buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
                if (n <= 0) return n;
            }
            size_t n = std::min(size, buffer_.size() - at_);
            std::memcpy(ptr, buffer_.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        ssize_t write(const char* ptr, size_t size) override {
            if (!Wait(POLLOUT, writeTimeoutMs_)) return -1;
            ssize_t n;
            do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
            while (n < 0 && errno == EINTR);
            return n;
        }
        void get_remote_ip_and_port(std::string& ip, int& port) const override {
            Address(::getpeername, ip, port);
        }
        void get_local_ip_and_port(std::string& ip, int& port) const override {
            Address(::getsockname, ip, port);
        }
        socket_t socket() const override { return sock_; }

      private:
        bool Wait(short events, int timeoutMs) const {
            pollfd p{sock_, events, 0};
            int n;
            do n = ::poll(&p, 1, timeoutMs);
            while (n < 0 && errno == EINTR);
            return n > 0;
        }
        void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (get(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
            char text[INET6_ADDRSTRLEN] = {};
            if (address.ss_family == AF_INET) {
                auto* a = reinterpret_cast<sockaddr_in*>(&address);
                ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
                port = ntohs(a->sin_port);
            } else if (address.ss_family == AF_INET6) {
                auto* a = reinterpret_cast<sockaddr_in6*>(&address);
                ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
                port = ntohs(a->sin6_port);
            }
            ip = text;
        }

        socket_t sock_;
        std::string buffer_;
        size_t at_ = 0;
        int readTimeoutMs_;
        int writeTimeoutMs_;
    };

    class Gate : public httplib::TaskQueue {
      public:
        explicit Gate(HeaderGateServer& server)
            : server_(server),
              wake_(WakeFd()),
              workers_(std::max<size_t>(server.limits_.workers, 1)) {
            thread_ = std::thread([this] { Run(); });
        }
        ~Gate() override {
            shutdown();
            ::close(wake_);
            server_.gate_ = nullptr;
        }

        // The task of an accepted connection hands it to the gate at once.
        void enqueue(std::function<void()> fn) override { fn(); }

        // The connections still sending their header blocks are closed, the
        // requests in hand are served, and their connections closed.
        void shutdown() override {
            if (shutDown_) return;
            shutDown_ = true;
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            Wake();
            thread_.join();
            workers_.shutdown();
        }

        // A new connection: its header block is read here.
        void Admit(socket_t sock) { Hand(sock, false); }
        // A served connection: closed after a lingering read.
        void Close(socket_t sock) { Hand(sock, true); }

      private:
        struct Waiting {
            socket_t sock;
            std::string block;
            Clock::time_point deadline;
            bool closing;
        };
        enum class Step { Keep, Handed, Closed };

        static int WakeFd() {
            int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (fd < 0) throw std::runtime_error("HeaderGateServer: eventfd failed");
            return fd;
        }
        void Hand(socket_t sock, bool closing) {
            ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
            if (closing) ::shutdown(sock, SHUT_WR);
            {
                std::lock_guard lock(mutex_);
                if (!stopping_) {
                    auto wait = closing ? kLinger : server_.limits_.headerTimeout;
                    incoming_.push_back({sock, {}, Clock::now() + wait, closing});
                    sock = INVALID_SOCKET;
                }
            }
            if (sock != INVALID_SOCKET)
                ::close(sock);
            else
                Wake();
        }
        void Wake() {
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        }

        void Run() {
            std::vector<Waiting> waiting;
            std::vector<pollfd> fds;
            for (;;) {
                {
                    std::lock_guard lock(mutex_);
                    for (auto& w : incoming_) waiting.push_back(std::move(w));
                    incoming_.clear();
                    if (stopping_) break;
                }
                auto now = Clock::now();
                auto next = now + std::chrono::hours(1);
                fds.assign(1, pollfd{wake_, POLLIN, 0});
                for (auto& w : waiting) {
                    fds.push_back({w.sock, POLLIN, 0});
                    next = std::min(next, w.deadline);
                }
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
                ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));
                std::uint64_t count;
                while (::read(wake_, &count, sizeof count) > 0) {
                }
                now = Clock::now();
                size_t kept = 0;
                for (size_t i = 0; i < waiting.size(); ++i) {
                    auto& w = waiting[i];
                    Step step = Step::Keep;
                    if (fds[i + 1].revents) step = w.closing ? Drain(w) : Read(w);
                    if (step == Step::Keep && now >= w.deadline) step = Expire(w);
                    if (step == Step::Closed) ::close(w.sock);
                    if (step != Step::Keep) continue;
                    if (kept != i) waiting[kept] = std::move(w);
                    ++kept;
                }
                waiting.resize(kept);
            }
            for (auto& w : waiting) ::close(w.sock);
        }

        // Reads what arrived of a header block; hands a complete one to a
        // worker, answers one past the budget.
        Step Read(Waiting& w) {
            const size_t budget = server_.limits_.maxHeaderBytes;
            char buffer[16384];
            for (;;) {
                size_t room = std::min(sizeof buffer, budget - std::min(budget, w.block.size()));
                if (room == 0)
                    return Refuse(w, 431, "Request Header Fields Too Large",
                                  "header block too large");
                ssize_t n = ::recv(w.sock, buffer, room, 0);
                if (n == 0) return Step::Closed;
                if (n < 0) return errno == EAGAIN || errno == EINTR ? Step::Keep : Step::Closed;
                size_t from = w.block.size() < 3 ? 0 : w.block.size() - 3;
                w.block.append(buffer, static_cast<size_t>(n));
                if (w.block.find("\r\n\r\n", from) != std::string::npos) {
                    workers_.enqueue([this, sock = w.sock, block = std::move(w.block)]() mutable {
                        server_.ServeRequest(sock, std::move(block));
                        Close(sock);
                    });
                    return Step::Handed;
                }
            }
        }
        // Drops what a closing connection still sends (a bounded amount at a
        // time, so that one fast sender does not hold up the others); closes
        // it at its end.
        static Step Drain(Waiting& w) {
            char buffer[16384];
            for (int i = 0; i < 16; ++i) {
                ssize_t n = ::recv(w.sock, buffer, sizeof buffer, 0);
                if (n == 0) return Step::Closed;
                if (n < 0) return errno == EAGAIN || errno == EINTR ? Step::Keep : Step::Closed;
            }
            return Step::Keep;
        }
        Step Expire(Waiting& w) {
            if (w.closing) return Step::Closed;
            return Refuse(w, 408, "Request Timeout", "header block not complete in time");
        }
        // Answers a header block that is refused, then closes the connection
        // after a lingering read.
        static Step Refuse(Waiting& w, int status, const char* reason, const char* message) {
            std::string body =
                "{\"Code\":" + std::to_string(status) + ",\"Message\":\"" + message + "\"}";
            std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
            // A few hundred bytes on a fresh connection: the socket takes them.
            [[maybe_unused]] auto n = ::send(w.sock, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::shutdown(w.sock, SHUT_WR);
            w.block = std::string();
            w.closing = true;
            w.deadline = Clock::now() + kLinger;
            return Drain(w);
        }

        HeaderGateServer& server_;
        int wake_;
        httplib::ThreadPool workers_;
        std::thread thread_;
        bool shutDown_ = false;
        std::mutex mutex_;
        std::vector<Waiting> incoming_;
        bool stopping_ = false;
    };

    // Called on the accept thread for each accepted connection.
    bool process_and_close_socket(socket_t sock) override {
        if (gate_)
            gate_->Admit(sock);
        else
            ::close(sock);
        return true;
    }

    // Serves the one request of a connection whose header block is complete
    // (on a worker); the connection stays open for the gate to close.
    void ServeRequest(socket_t sock, std::string block) {
        try {
            GateStream stream(sock, std::move(block), Millis(read_timeout_sec_, read_timeout_usec_),
                              Millis(write_timeout_sec_, write_timeout_usec_));
            bool closed = false;
            process_request(stream, true, closed, nullptr);
        } catch (...) {
            // The connection is closed all the same.
        }
    }
    static int Millis(time_t sec, time_t usec) {
        return static_cast<int>(sec * 1000 + usec / 1000);
    }

    Limits limits_;
    Gate* gate_ = nullptr;  // while the listening loop runs
};

}  // namespace qxtools
