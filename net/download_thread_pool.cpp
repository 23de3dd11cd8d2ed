/*
 * Runs submitted work items on a fixed set of threads, in the order they were queued. Submit and
 * the workers meet at one queue; mutex_ guards it together with the stop flag, so a worker tests
 * both in one step. Items themselves run with the lock released.
 */
#include "net/download_thread_pool.h"

#include <exception>
#include <string>

#include "platform/engine/log.h"

namespace QXGameFramework::Download {

DownloadThreadPool::DownloadThreadPool(std::size_t threads) : size_(threads == 0 ? 1 : threads) {}

DownloadThreadPool::~DownloadThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // The joins come after the lock is released: a woken worker must take mutex_ to see stopping_,
    // so holding it here would deadlock.
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

DownloadThreadPool& DownloadThreadPool::Shared() {
    static DownloadThreadPool pool;
    return pool;
}

void DownloadThreadPool::Submit(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // The threads start under the lock, so two first calls at the same time cannot start two
        // sets.
        if (threads_.empty()) {
            threads_.reserve(size_);
            for (std::size_t i = 0; i < size_; ++i) threads_.emplace_back([this] { Work(); });
        }
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void DownloadThreadPool::Work() {
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("DownloadThreadPool: work failed: ") + e.what());
        } catch (...) {
            platform::Log::Error("DownloadThreadPool: work failed");
        }
    }
}

}  // namespace QXGameFramework::Download
