#pragma once
// NetUtilsTask<T>: an awaitable task of the cloud-save code: an asynchronous
// operation that ends with a result or with an error. A routine yields it and
// reads Get() once it is done (Get rethrows the error). A task is completed
// either by its poll function, which IsDone() runs until it reports the end
// (the HTTP layer polls its request this way, so no routine is needed), or by
// whoever holds it calling SetResult/SetError. Tasks without a result use
// T = std::monostate.
//
// Threading: main thread only (the engine reads IsDone there).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "platform/engine/async_operation.h"
#include "platform/engine/error_text.h"

namespace Qx::Utils::DataSync {

template <class T>
class NetUtilsTask : public platform::AsyncOperation {
  public:
    // Runs on every IsDone() until the task is done; it completes the task
    // through SetResult/SetError.
    using Poll = std::function<void(NetUtilsTask&)>;

    NetUtilsTask() = default;
    explicit NetUtilsTask(Poll poll) : poll_(std::move(poll)) {}

    static std::shared_ptr<NetUtilsTask> FromResult(T value) {
        auto task = std::make_shared<NetUtilsTask>();
        task->SetResult(std::move(value));
        return task;
    }
    static std::shared_ptr<NetUtilsTask> FromError(std::exception_ptr error) {
        auto task = std::make_shared<NetUtilsTask>();
        task->SetError(std::move(error));
        return task;
    }

    bool IsDone() const override {
        if (!done_ && poll_) {
            auto poll = poll_;  // the poll may complete the task and drop itself
            poll(const_cast<NetUtilsTask&>(*this));
        }
        return done_;
    }

    void SetResult(T value) {
        if (done_) return;
        result_ = std::move(value);
        Finish();
    }
    void SetError(std::exception_ptr error) {
        if (done_) return;
        error_ = std::move(error);
        Finish();
    }

    bool Failed() const { return done_ && error_ != nullptr; }
    const std::exception_ptr& Error() const { return error_; }
    // The error's message, empty without an error.
    std::string ErrorText() const {
        return error_ ? platform::ExceptionText(error_) : std::string();
    }
    // The result; rethrows the error; raises std::logic_error before the end.
    T& Get() {
        if (!IsDone()) throw std::logic_error("task not done");
        if (error_) std::rethrow_exception(error_);
        return *result_;
    }

  private:
    void Finish() {
        done_ = true;
        poll_ = nullptr;
    }

    mutable Poll poll_;
    bool done_ = false;
    std::optional<T> result_;
    std::exception_ptr error_;
};

template <class T>
using NetUtilsTaskPtr = std::shared_ptr<NetUtilsTask<T>>;

}  // namespace Qx::Utils::DataSync
