// A web request that the network thread finishes late while the process
// exits: nothing the thread touches then may already be destroyed. The exit
// runs in a child process; under AddressSanitizer a use of freed memory
// makes that child fail.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/http/curl_support.h"
#include "platform/http/http_shutdown.h"
#include "platform/http/web_request.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::WebRequest;

std::atomic<bool> g_in_return{false};
std::atomic<bool> g_late_in_exit{false};
std::atomic<WebRequest*> g_request{nullptr};

template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds bound) {
    auto give_up = Clock::now() + bound;
    while (!done() && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The network thread's hand-back of a finished transfer's handle, slowed
// down until the exit has gone past every object made after the request (or
// a bound, for an exit that first waits for this thread).
void SlowHandBack() {
    g_in_return.store(true);
    WaitFor([] { return g_late_in_exit.load(); }, std::chrono::seconds(2));
}

// Registered before anything of the request exists, so it runs after all of
// that has been destroyed; it lets the slowed thread go on and waits for it.
void LateInExit() {
    g_late_in_exit.store(true);
    WaitFor([] { return g_request.load()->IsDone(); }, std::chrono::seconds(10));
}

// A listening socket on 127.0.0.1 that answers nothing by itself.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            std::abort();
        }
        port = ntohs(address.sin_port);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/slow"; }
    bool ConnectionWaiting() const {
        pollfd one{fd, POLLIN, 0};
        return ::poll(&one, 1, 10000) == 1;
    }
    // Answers one request on the next connection and closes it.
    void AnswerOne() const {
        int client = ::accept(fd, nullptr, nullptr);
        std::string asked;
        char block[1024];
        while (asked.find("\r\n\r\n") == std::string::npos) {
            ssize_t count = ::read(client, block, sizeof(block));
            if (count <= 0) break;
            asked.append(block, static_cast<size_t>(count));
        }
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)::write(client, answer.data(), answer.size());
        ::close(client);
    }
};

void ExitWhileATransferEnds() {
    std::atexit(LateInExit);
    Listener listener;
    // A first request leaves its handle in the pool.
    auto first = WebRequest::Get(listener.Url());
    first->Send();
    if (!listener.ConnectionWaiting()) std::_Exit(3);
    listener.AnswerOne();
    if (!WaitFor([&] { return first->IsDone(); }, std::chrono::seconds(10))) std::_Exit(4);

    // The second is in flight when the shutdown aborts it and the process exits.
    auto second = WebRequest::Get(listener.Url());
    second->Send();
    g_request.store(second.get());
    if (!listener.ConnectionWaiting()) std::_Exit(5);
    platform::http_internal::SetHandleReturnHookForTest(&SlowHandBack);
    platform::HttpShutdown::Begin();
    if (!WaitFor([] { return g_in_return.load(); }, std::chrono::seconds(10))) std::_Exit(6);
    std::exit(0);
}

TEST(WebRequestAtExit, ATransferFinishedLateAtExitTouchesNothingFreed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileATransferEnds(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
