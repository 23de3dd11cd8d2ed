/*
 * Forwards each call to one shared pool, a static built by whichever call comes first.
 */
#include "core/main_thread_queue_runner.h"

#include <algorithm>
#include <thread>

#include "core/thread_pool.h"

namespace QXGameFramework::Core {
namespace {

ThreadPool& ThePool() {
    // hardware_concurrency may return 0 when the count is unknown; the pool then gets two threads.
    static ThreadPool pool(
        std::max(2u, std::thread::hardware_concurrency()),
        "RunAsync: unhandled error: ", "RunAsync: unhandled error: unknown error");
    return pool;
}

}  // namespace

void MainThreadQueueRunner::Run(std::function<void()> action) {
    ThePool().Post(std::move(action));
}

std::size_t MainThreadQueueRunner::ThreadCount() {
    return ThePool().ThreadCount();
}

}  // namespace QXGameFramework::Core
