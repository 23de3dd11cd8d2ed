#pragma once
// DownloadThreadPool: the bounded pool of worker threads that runs the
// download manager's thread jobs (blocking transfers). A fixed number of
// threads, started on first use and joined when the pool is destroyed (at
// process exit for the shared pool); work still queued then is dropped, work
// in progress runs to its end. An exception leaving a work item is logged and
// never ends the worker.
//
// Threading: Submit may be called from any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace QXGameFramework::Download {

class DownloadThreadPool {
  public:
    static constexpr std::size_t kDefaultThreads = 4;

    explicit DownloadThreadPool(std::size_t threads = kDefaultThreads);
    ~DownloadThreadPool();
    DownloadThreadPool(const DownloadThreadPool&) = delete;
    DownloadThreadPool& operator=(const DownloadThreadPool&) = delete;

    // The process-wide pool of the download manager.
    static DownloadThreadPool& Shared();

    // Queues the work; it runs on the next free worker.
    void Submit(std::function<void()> work);
    std::size_t ThreadCount() const { return size_; }

  private:
    void Work();

    const std::size_t size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace QXGameFramework::Download
