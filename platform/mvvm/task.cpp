#include "platform/mvvm/task.h"

#include "platform/mvvm/executors.h"

namespace platform::mvvm {

namespace {

// Owns a suspended coroutine until it is resumed; frees it when dropped.
class SuspendedTask {
  public:
    explicit SuspendedTask(std::coroutine_handle<> h) : h_(h) {}
    SuspendedTask(const SuspendedTask&) = delete;
    SuspendedTask& operator=(const SuspendedTask&) = delete;
    ~SuspendedTask() {
        if (h_) h_.destroy();
    }
    void Resume() { std::exchange(h_, {}).resume(); }
    void Release() { h_ = {}; }

  private:
    std::coroutine_handle<> h_;
};

Routine WaitThenResume(std::shared_ptr<SuspendedTask> task, platform::WaitUntil wait) {
    co_yield std::move(wait);
    task->Resume();
}

}  // namespace

void WaitUntilAwaiter::await_suspend(std::coroutine_handle<> h) {
    auto task = std::make_shared<SuspendedTask>(h);
    try {
        Executors::RunOnCoroutine(WaitThenResume(task, std::move(wait_)));
    } catch (...) {
        // Not started: the task keeps its frame and gets the error.
        task->Release();
        throw;
    }
}

}  // namespace platform::mvvm
