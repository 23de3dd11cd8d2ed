#pragma once
// MainThreadQueueRunner: the background runner behind RunAsync of the
// main-thread queues. It owns one ThreadPool (one thread per hardware thread,
// at least two) started at the first Run and joined when the process exits;
// actions still waiting then are dropped. An exception thrown by an action is
// caught and logged as an unhandled error; it never reaches the caller or ends
// the process. Any thread may call Run.

#include <cstddef>
#include <functional>

namespace QXGameFramework::Core {

class MainThreadQueueRunner {
  public:
    // Hands the action to a pool thread and returns at once.
    static void Run(std::function<void()> action);
    // The number of pool threads (known before the pool starts).
    static std::size_t ThreadCount();
};

}  // namespace QXGameFramework::Core
