#pragma once
// The one network thread behind every WebRequest: it owns a libcurl multi
// handle, adds the easy handles of started transfers, drives them and hands
// each one its final code. Started on first use; stopped (in-flight transfers
// aborted, thread joined) when the last owner lets go or, for the shared
// instance, when its holder is destroyed at process exit, whoever still holds
// it: the thread owns everything it uses (the multi handle, the pool of easy
// handles, the transfers), and the holder is made before libcurl is set up,
// so the thread is joined before any of it goes. A transfer started after
// the stop ends at once as aborted. While HttpShutdown is active every
// transfer is aborted.
// Connections are reused across transfers (the multi handle's cache), at most
// kMaxHostConnections at once to one host; more transfers wait for one.
// Start, Post and Wake may be called from any thread; the transfers'
// callbacks run on the network thread only.

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/curl_support.h"

namespace platform::http_internal {

// One transfer as the network thread sees it.
class NetworkTransfer {
  public:
    virtual ~NetworkTransfer() = default;
    // The easy handle to drive; owned by the transfer.
    virtual CURL* Easy() = 0;
    // Read each round; a transfer asking to stop is removed and finished as aborted.
    virtual bool AbortRequested() const = 0;
    // Called when an answer is in, after the handle left the multi handle:
    // true when the answer is a redirect to follow and the handle is set up
    // for the next hop (the thread adds it again); false to finish.
    virtual bool NextHop(CURLcode code) {
        (void)code;
        return false;
    }
    // Called once, on the network thread (or the starting thread once the
    // network thread has stopped), after the handle left the multi handle.
    virtual void Finish(CURLcode code, bool aborted) = 0;
};

class NetworkThread {
  public:
    static constexpr long kMaxHostConnections = 16;

    // The shared instance, created (and its thread started) on first call.
    static std::shared_ptr<NetworkThread> Instance();

    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // The pool the transfers take their easy handles from and return them to.
    const std::shared_ptr<HandlePool>& Handles() const { return handles_; }

    // Queues a transfer; the network thread adds its handle on its next round.
    void Start(std::shared_ptr<NetworkTransfer> transfer);
    // Runs a task on the network thread (local file reads); on the calling
    // thread once the network thread has stopped.
    void Post(std::function<void()> task);
    // Aborts the transfers in flight and joins the thread; later transfers
    // end at once. Idempotent; not from the network thread.
    void Stop();
    // Interrupts the thread's wait so that it looks at abort requests at once.
    void Wake();
    // Wakes the shared instance if it exists (shutdown: it then aborts every
    // transfer); never creates it.
    static void WakeIfStarted();

  private:
    void Run();
    void FinishAll();

    CURLM* multi_ = nullptr;
    std::shared_ptr<HandlePool> handles_;
    std::mutex mutex_;
    bool stop_ = false;
    std::mutex join_mutex_;  // one joiner at a time
    std::vector<std::shared_ptr<NetworkTransfer>> incoming_;
    std::deque<std::function<void()>> tasks_;
    // Network thread only.
    std::unordered_map<CURL*, std::shared_ptr<NetworkTransfer>> active_;
    std::thread thread_;
};

}  // namespace platform::http_internal
