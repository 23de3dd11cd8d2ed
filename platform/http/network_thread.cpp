#include "platform/http/network_thread.h"

#include <atomic>

#include "platform/http/curl_support.h"
#include "platform/http/http_shutdown.h"

namespace platform::http_internal {

namespace {

// Upper bound of one wait; abort requests and new work also wake it at once.
constexpr int kPollMilliseconds = 200;

// Set once the shared instance's holder has been destroyed at exit. A plain
// atomic, never destroyed itself, so that code running later at exit (a
// pool's destructor beginning the HTTP shutdown) can tell.
std::atomic<bool> g_shared_gone{false};

// The shared instance, held for the process lifetime. Requests hold their
// own reference, but the holder stops the thread when it goes at exit: what
// the thread uses outside itself must not be destroyed under it. libcurl is
// set up while the holder is made, so that the clean-up libcurl and its TLS
// library register for exit runs after the holder is gone.
struct SharedInstance {
    std::mutex mutex;
    std::shared_ptr<NetworkThread> instance;
    SharedInstance() { EnsureCurlReady(); }
    ~SharedInstance() {
        std::shared_ptr<NetworkThread> last;
        {
            std::lock_guard lock(mutex);
            last = std::move(instance);
        }
        g_shared_gone.store(true, std::memory_order_release);
        if (last) last->Stop();
    }
};

SharedInstance& Shared() {
    static SharedInstance shared;
    return shared;
}

}  // namespace

std::shared_ptr<NetworkThread> NetworkThread::Instance() {
    SharedInstance& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (!shared.instance) shared.instance = std::make_shared<NetworkThread>();
    return shared.instance;
}

void NetworkThread::WakeIfStarted() {
    // After the holder is gone there is no thread left to wake.
    if (g_shared_gone.load(std::memory_order_acquire)) return;
    SharedInstance& shared = Shared();
    std::shared_ptr<NetworkThread> instance;
    {
        std::lock_guard lock(shared.mutex);
        instance = shared.instance;
    }
    if (instance) instance->Wake();
}

NetworkThread::NetworkThread() : handles_(std::make_shared<HandlePool>()) {
    EnsureCurlReady();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    thread_ = std::thread([this] { Run(); });
}

NetworkThread::~NetworkThread() {
    Stop();
    curl_multi_cleanup(multi_);
}

void NetworkThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    curl_multi_wakeup(multi_);
    std::lock_guard join(join_mutex_);
    if (thread_.joinable()) thread_.join();
}

void NetworkThread::Start(std::shared_ptr<NetworkTransfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        if (!stop_) {
            incoming_.push_back(std::move(transfer));
            curl_multi_wakeup(multi_);
            return;
        }
    }
    transfer->Finish(CURLE_ABORTED_BY_CALLBACK, true);
}

void NetworkThread::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stop_) {
            tasks_.push_back(std::move(task));
            curl_multi_wakeup(multi_);
            return;
        }
    }
    task();
}

void NetworkThread::Wake() {
    curl_multi_wakeup(multi_);
}

void NetworkThread::Run() {
    for (;;) {
        std::vector<std::shared_ptr<NetworkTransfer>> incoming;
        std::deque<std::function<void()>> tasks;
        bool stop = false;
        {
            std::lock_guard lock(mutex_);
            incoming.swap(incoming_);
            tasks.swap(tasks_);
            stop = stop_;
        }
        const bool cancel = HttpShutdown::Active();
        for (auto& task : tasks) task();
        for (auto& transfer : incoming) {
            if (stop || cancel || transfer->AbortRequested()) {
                transfer->Finish(CURLE_ABORTED_BY_CALLBACK, true);
                continue;
            }
            CURLMcode added = curl_multi_add_handle(multi_, transfer->Easy());
            if (added != CURLM_OK) {
                transfer->Finish(CURLE_FAILED_INIT, false);
                continue;
            }
            active_.emplace(transfer->Easy(), std::move(transfer));
        }
        if (stop) break;

        for (auto it = active_.begin(); it != active_.end();) {
            if (cancel || it->second->AbortRequested()) {
                auto transfer = std::move(it->second);
                it = active_.erase(it);
                curl_multi_remove_handle(multi_, transfer->Easy());
                transfer->Finish(CURLE_ABORTED_BY_CALLBACK, true);
            } else {
                ++it;
            }
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = active_.find(message->easy_handle);
            if (it == active_.end()) continue;
            CURLcode code = message->data.result;
            auto transfer = std::move(it->second);
            active_.erase(it);
            CURL* easy = transfer->Easy();
            curl_multi_remove_handle(multi_, easy);
            if (!cancel && !transfer->AbortRequested() && transfer->NextHop(code)) {
                if (curl_multi_add_handle(multi_, easy) == CURLM_OK) {
                    active_.emplace(easy, std::move(transfer));
                    continue;
                }
                code = CURLE_FAILED_INIT;
            }
            transfer->Finish(code, false);
        }
        curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    FinishAll();
}

void NetworkThread::FinishAll() {
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->Finish(CURLE_ABORTED_BY_CALLBACK, true);
    }
    active_.clear();
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
}

}  // namespace platform::http_internal
