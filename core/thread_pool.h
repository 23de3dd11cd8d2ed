#pragma once
// ThreadPool: a bounded pool of worker threads that runs queued tasks in the
// order they were posted. The number of threads is fixed at construction; the
// threads start at the first Post and are joined when the pool is destroyed.
// Tasks still waiting then are dropped (released outside the lock); a task in
// progress runs to its end. An exception leaving a task is caught and logged
// (the owner gives the texts) and never ends the worker or reaches the poster.
// Used by the main-thread queues' RunAsync and by the download manager, each
// with its own pool.
//
// Threading: Post and ThreadCount may be called from any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QXGameFramework::Core {

class ThreadPool {
  public:
    // `threads` workers (0 counts as 1). A task that throws a std::exception
    // is logged as errorPrefix + what(); any other throw as unknownError.
    ThreadPool(std::size_t threads, std::string errorPrefix, std::string unknownError);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues the task and returns at once; it runs on the next free worker.
    // Nothing is queued once the pool is being destroyed.
    void Post(std::function<void()> task);
    // The number of workers (known before they start).
    std::size_t ThreadCount() const { return size_; }

  private:
    void Work();

    const std::size_t size_;
    const std::string errorPrefix_;
    const std::string unknownError_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace QXGameFramework::Core
