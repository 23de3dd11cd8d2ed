#pragma once
// Task<T>: the awaitable task of the UI framework's asynchronous code, a C++20
// coroutine that starts at once and runs synchronously up to its first wait.
// It completes with a value (co_return) or faults with the exception that left
// it. A task may be awaited from another task, polled (IsCompleted, Result),
// or given a continuation. The coroutine frame frees itself when it ends, so
// a task whose handle is dropped still runs to its end (fire and forget).
//
// Waits inside a task: another task, a ProgressResult, or an engine wait-until
// instruction through WaitUntilAwaiter, which tests its condition once per
// frame on the routine executor and resumes the task in the frame it holds.
//
// Threading: main thread.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/routine.h"

namespace platform::mvvm {

namespace detail {

template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskState {
    bool done = false;
    std::optional<TaskValue<T>> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;

    void Finish() {
        done = true;
        auto snapshot = std::exchange(continuations, {});
        for (auto& c : snapshot) c();
    }
    void Succeed(TaskValue<T> v) {
        value = std::move(v);
        Finish();
    }
    void Fail(std::exception_ptr e) {
        error = std::move(e);
        Finish();
    }
};

}  // namespace detail

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->Fail(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class U>
    void return_value(U&& v) {
        this->state->Succeed(TaskValue<T>(std::forward<U>(v)));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { state->Succeed(std::monostate{}); }
};

}  // namespace detail

template <class T>
class Task {
  public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static Task FromResult(detail::TaskValue<T> value = {}) {
        auto s = std::make_shared<State>();
        s->Succeed(std::move(value));
        return Task(s);
    }
    static Task FromException(std::exception_ptr error) {
        auto s = std::make_shared<State>();
        s->Fail(std::move(error));
        return Task(s);
    }

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    std::exception_ptr Exception() const { return state_ ? state_->error : nullptr; }
    // The value of a task that succeeded; rethrows the error of a faulted one.
    // Raises std::logic_error while the task runs.
    decltype(auto) Result() const {
        if (!IsCompleted()) throw std::logic_error("the task has not completed");
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (std::is_void_v<T>)
            return;
        else
            return static_cast<const T&>(*state_->value);
    }
    // Runs fn once the task has completed (at once when it has).
    void ContinueWith(std::function<void()> fn) const {
        if (!state_ || !fn) return;
        if (state_->done)
            fn();
        else
            state_->continuations.push_back(std::move(fn));
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return !s || s->done; }
            void await_suspend(std::coroutine_handle<> h) {
                s->continuations.push_back([h] { h.resume(); });
            }
            detail::TaskValue<T> await_resume() {
                if (!s) throw std::logic_error("awaiting an empty task");
                if (s->error) std::rethrow_exception(s->error);
                return *s->value;
            }
        };
        return Awaiter{state_};
    }

  private:
    std::shared_ptr<State> state_;
};

template <class T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() {
    return Task<T>(state);
}

// co_await WaitUntilAwaiter(WaitUntil{...}): resumes the task in the first
// frame, after the current one, in which the condition holds. The condition
// is tested by a routine on the executor; when that routine is dropped before
// the condition held (its player went away), the task's frame is freed.
class WaitUntilAwaiter {
  public:
    explicit WaitUntilAwaiter(platform::WaitUntil wait) : wait_(std::move(wait)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

  private:
    platform::WaitUntil wait_;
};

}  // namespace platform::mvvm
