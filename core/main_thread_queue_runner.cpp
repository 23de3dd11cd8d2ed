#include "core/main_thread_queue_runner.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"

namespace QXGameFramework::Core {
namespace {

class Pool {
  public:
    Pool() : size_(std::max(2u, std::thread::hardware_concurrency())) {}
    ~Pool() {
        std::deque<std::function<void()>> dropped;  // released without the lock
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(tasks_);
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

    void Post(std::function<void()> action) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (threads_.empty()) {
                threads_.reserve(size_);
                for (size_t i = 0; i < size_; ++i) threads_.emplace_back([this] { Work(); });
            }
            tasks_.push_back(std::move(action));
        }
        wake_.notify_one();
    }

    size_t size() const { return size_; }

  private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            try {
                if (task) task();
            } catch (const std::exception& e) {
                platform::Log::Error(std::string("RunAsync: unhandled error: ") + e.what());
            } catch (...) {
                platform::Log::Error("RunAsync: unhandled error: unknown error");
            }
        }
    }

    const size_t size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void MainThreadQueueRunner::Run(std::function<void()> action) {
    ThePool().Post(std::move(action));
}

std::size_t MainThreadQueueRunner::ThreadCount() {
    return ThePool().size();
}

}  // namespace QXGameFramework::Core
