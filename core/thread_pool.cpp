#include "core/thread_pool.h"

#include <exception>
#include <utility>

#include "platform/engine/log.h"

namespace QXGameFramework::Core {

ThreadPool::ThreadPool(std::size_t threads, std::string errorPrefix, std::string unknownError)
    : size_(threads == 0 ? 1 : threads),
      errorPrefix_(std::move(errorPrefix)),
      unknownError_(std::move(unknownError)) {}

ThreadPool::~ThreadPool() {
    std::deque<std::function<void()>> dropped;  // released without the lock
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(tasks_);
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void ThreadPool::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (threads_.empty()) {
            threads_.reserve(size_);
            for (std::size_t i = 0; i < size_; ++i) threads_.emplace_back([this] { Work(); });
        }
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::Work() {
    while (true) {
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
            platform::Log::Error(errorPrefix_ + e.what());
        } catch (...) {
            platform::Log::Error(unknownError_);
        }
    }
}

}  // namespace QXGameFramework::Core
