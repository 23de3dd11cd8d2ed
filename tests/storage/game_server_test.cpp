// The local game server's door: the token is checked on the headers before
// a body is read, only accepted requests are recorded, a body past the
// server's budget is refused once it passes the budget (chunked too), and a
// header block past its budget or its deadline is answered 431 or 408
// without holding up other clients. Real HTTP on 127.0.0.1, a real SQLite
// file; raw sockets for what no HTTP client sends.

#include "tools/game_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "Right0123456789Token0";

// A raw client connection to 127.0.0.1, for header blocks and bodies that
// an HTTP client does not send: without end, dripped, or streamed past a
// budget while the answer is read.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS)
            throw std::runtime_error("connect failed");
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 10000) != 1) throw std::runtime_error("connect timed out");
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends the pieces `next` gives (an empty one ends them) while reading
    // what the server answers; stops once the server has answered or closed,
    // or at the deadline. Returns the bytes sent.
    size_t Stream(const std::function<std::string()>& next, Clock::duration bound) {
        auto giveUp = Clock::now() + bound;
        std::string piece = next();
        size_t at = 0, sent = 0;
        while (!piece.empty() && !closed_ && !Answered() && Clock::now() < giveUp) {
            pollfd p{fd_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) ReadSome();
            if (!(p.revents & POLLOUT) || closed_) continue;
            ssize_t n = ::send(fd_, piece.data() + at, piece.size() - at, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR) closed_ = true;
                continue;
            }
            sent += static_cast<size_t>(n);
            at += static_cast<size_t>(n);
            if (at == piece.size()) piece = next(), at = 0;
        }
        return sent;
    }
    // Sends one byte; false when the connection is gone.
    bool Drip(char c) {
        ReadSome();
        return !closed_ && ::send(fd_, &c, 1, MSG_NOSIGNAL) == 1;
    }
    // Reads until the server closes or the deadline passes; returns all
    // that arrived.
    const std::string& ReadAll(Clock::duration bound) {
        auto giveUp = Clock::now() + bound;
        while (!closed_ && Clock::now() < giveUp) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) ReadSome();
        }
        return received_;
    }
    // The answer's status, 0 before one arrived.
    int Status() const {
        if (received_.rfind("HTTP/1.1 ", 0) != 0 || received_.size() < 12) return 0;
        return std::stoi(received_.substr(9, 3));
    }
    bool Closed() const { return closed_; }

  private:
    bool Answered() const { return received_.find("\r\n\r\n") != std::string::npos; }
    void ReadSome() {
        char buffer[16384];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) closed_ = true;
            return;
        }
    }

    int fd_ = -1;
    bool closed_ = false;
    std::string received_;
};

// Pieces of `piece` until `total` bytes, then the end.
std::function<std::string()> Repeat(std::string head, std::string piece, size_t total) {
    auto given = std::make_shared<size_t>(0);
    return [head = std::move(head), piece = std::move(piece), total, given]() -> std::string {
        if (*given == 0 && !head.empty()) {
            *given = head.size();
            return head;
        }
        if (*given >= total) return {};
        *given += piece.size();
        return piece;
    };
}

TEST(GameServerTest, RefusedAndOversizedRequestsAreNotKept) {
    qxtest::TempDir dir;
    qxtools::GameServer server(
        {.database = dir.path() / "game.db", .token = kToken, .maxBodyBytes = 64 << 10});
    httplib::Client client("127.0.0.1", server.port());
    const std::string big(20 << 20, 'x');  // 20 MB

    struct Case {
        std::string name;
        std::string method;
        std::string path;
        std::string token;
        std::string body;
        int status;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"wrong token, 20 MB post", "POST", "/login", "wrong", big, 401, false},
        {"no token, 20 MB upload", "PUT", "/user", "", big, 401, false},
        {"wrong token, unknown path", "POST", "/nothing", "wrong", "{}", 401, false},
        {"right token, body past the budget", "PUT", "/user", kToken,
         std::string((64 << 10) + 1, ' '), 413, false},
        {"right token, login", "POST", "/login", kToken, R"({"deviceId":"d-1"})", 200, true},
        {"right token, unknown path", "POST", "/nothing", kToken, "{}", 404, true},
    };
    size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (!c.token.empty()) headers.emplace("Token", c.token);
        auto answer = c.method == "POST"
                          ? client.Post(c.path.c_str(), headers, c.body, "application/json")
                          : client.Put(c.path.c_str(), headers, c.body, "application/json");
        // A refused upload may see its connection closed while it still sends.
        if (answer)
            EXPECT_EQ(answer->status, c.status);
        else
            EXPECT_FALSE(c.kept) << httplib::to_string(answer.error());
        if (c.kept) ++kept;
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), kept);
        if (c.kept) {
            EXPECT_EQ(requests.back().path, c.path);
            EXPECT_EQ(requests.back().body, c.body);
        }
    }
    EXPECT_EQ(server.PlayerCount(), 1u);
}

// An upload is taken when its op version is at least the server's, which
// becomes the sent one + 1; one at the largest 64-bit value cannot be raised
// and is refused, the stored count never wraps.
TEST(GameServerTest, UploadOpVersions) {
    qxtest::TempDir dir;
    qxtools::GameServer server({.database = dir.path() / "game.db", .token = kToken});
    constexpr long long kMax = std::numeric_limits<long long>::max();
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        long long stored, sent;
        int code;
        long long after;
    };
    const std::vector<Case> cases = {
        {5, 4, 3010, 5},          {5, 5, 2000, 6},
        {5, 9, 2000, 10},         {kMax - 1, kMax - 1, 2000, kMax},
        {kMax, kMax, 5000, kMax}, {5, kMax, 5000, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.sent));
        server.PutPlayer("u-1", "100001", "dev-1", "", c.stored);
        qxtools::GameServer::Json body = {{"uuid", "u-1"}, {"opVersion", c.sent}, {"coins", 1}};
        auto answer = client.Put("/user", {{"Token", kToken}}, body.dump(), "application/json");
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(qxtools::GameServer::Json::parse(answer->body).at("Code"), c.code);
        EXPECT_EQ(server.Player("u-1").at("opVersion"), c.after);
    }
}

// A chunked body is refused with 413 once it passes the budget: the server
// stops reading there instead of taking in the whole stream.
TEST(GameServerTest, AChunkedBodyPastTheBudgetIsRefusedAtTheBudget) {
    qxtest::TempDir dir;
    qxtools::GameServer server(
        {.database = dir.path() / "game.db", .token = kToken, .maxBodyBytes = 64 << 10});
    // More than the socket buffers can hold between the two ends (loopback
    // buffers may grow to tens of MB).
    const size_t total = size_t{64} << 20;
    const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
    RawConnection c(server.port());
    size_t sent =
        c.Stream(Repeat(std::string("PUT /user HTTP/1.1\r\nHost: 127.0.0.1\r\nToken: ") + kToken +
                            "\r\nContent-Type: application/json\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n",
                        chunk, total),
                 std::chrono::seconds(60));
    c.ReadAll(std::chrono::seconds(10));
    EXPECT_EQ(c.Status(), 413);
    EXPECT_LT(sent, total * 3 / 4);
    EXPECT_TRUE(server.Requests().empty());

    // Within the budget the same upload is read and answered.
    server.PutPlayer("u-1", "100001", "dev-1", "", 0);
    httplib::Client client("127.0.0.1", server.port());
    auto answer = client.Put(
        "/user", {{"Token", kToken}},
        [](size_t offset, httplib::DataSink& sink) {
            const std::string body = R"({"uuid":"u-1","opVersion":0,"coins":7})";
            if (offset == 0) sink.write(body.data(), body.size());
            sink.done();
            return true;
        },
        "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(server.Player("u-1").at("coins"), 7);
}

// A header block past its budget is answered 431 before the rest of it is
// read; one within the budget is served, however many headers it holds.
TEST(GameServerTest, AHeaderBlockPastItsBudgetIsAnswered431) {
    qxtest::TempDir dir;
    qxtools::GameServer server(
        {.database = dir.path() / "game.db", .token = kToken, .maxHeaderBytes = 16 << 10});
    const size_t total = size_t{64} << 20;  // as above
    for (std::string token : {"", kToken}) {
        SCOPED_TRACE(token.empty() ? "no token" : "right token");
        RawConnection c(server.port());
        std::string head = "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.empty()) head += "Token: " + token + "\r\n";
        size_t sent = c.Stream(Repeat(head, "X-Filler: 0123456789abcdef\r\n", total),
                               std::chrono::seconds(60));
        c.ReadAll(std::chrono::seconds(10));
        EXPECT_EQ(c.Status(), 431);
        EXPECT_LT(sent, total * 3 / 4);
    }
    EXPECT_TRUE(server.Requests().empty());

    httplib::Client client("127.0.0.1", server.port());
    httplib::Headers headers = {{"Token", kToken}};
    for (int i = 0; i < 300; ++i) headers.emplace("X-Filler-" + std::to_string(i), "0123456789");
    auto answer = client.Post("/login", headers, R"({"deviceId":"d-1"})", "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A header block not complete by its deadline is answered 408, however
// steadily its bytes drip in.
TEST(GameServerTest, AHeaderBlockPastItsDeadlineIsAnswered408) {
    qxtest::TempDir dir;
    qxtools::GameServer server({.database = dir.path() / "game.db",
                                .token = kToken,
                                .headerTimeout = std::chrono::milliseconds(300)});
    RawConnection c(server.port());
    const std::string head = std::string("POST /login HTTP/1.1\r\nToken: ") + kToken +
                             "\r\nX-Slow: " + std::string(1000, 'a');
    auto giveUp = Clock::now() + std::chrono::seconds(20);
    for (size_t i = 0; i < head.size() && c.Status() == 0 && Clock::now() < giveUp; ++i) {
        if (!c.Drip(head[i])) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.ReadAll(std::chrono::seconds(10));
    EXPECT_EQ(c.Status(), 408);
    EXPECT_TRUE(server.Requests().empty());
}

// Many clients dripping their header blocks a byte at a time do not keep a
// real request waiting.
TEST(GameServerTest, SlowHeaderBlocksDoNotHoldUpOtherClients) {
    qxtest::TempDir dir;
    qxtools::GameServer server({.database = dir.path() / "game.db", .token = kToken});
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) slow.push_back(std::make_unique<RawConnection>(server.port()));
    std::atomic<bool> done = false;
    std::thread dripper([&] {
        const std::string head = "POST /login HTTP/1.1\r\nX-Slow: ";
        for (size_t i = 0; !done; ++i) {
            for (auto& c : slow) c->Drip(i < head.size() ? head[i] : 'a');
            for (int t = 0; t < 10 && !done; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Every slow connection is with the server before the real request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(std::chrono::seconds(10));
    auto answer =
        client.Post("/login", {{"Token", kToken}}, R"({"deviceId":"d-1"})", "application/json");
    done = true;
    dripper.join();
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(server.PlayerCount(), 1u);
}

}  // namespace
