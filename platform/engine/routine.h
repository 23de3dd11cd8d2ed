#pragma once
// Resumable routines as the engine runs them. An IEnumerator advances with
// MoveNext() and tells with Current() what it waits for before the next
// advance: nothing (the next frame), scaled or unscaled seconds, a condition,
// an asynchronous operation, or a nested routine that runs to its end before
// the outer one goes on. Wrappers (a catching wrapper, say) implement the same
// interface and stand between the engine and a routine.
//
// Routine is the C++20 coroutine type that routines are written as:
//
//     platform::Routine Count() {
//         co_yield nullptr;                          // next frame
//         co_yield platform::WaitForSeconds{0.5f};   // scaled time
//         co_yield OtherRoutine();                   // nested, to its end
//     }
//
// An exception inside a routine leaves MoveNext(). Main thread only.
//
// Yield named values: GCC 12 destroys the captures of a lambda held by a
// temporary inside a co_yield or co_await operand too early, so build the
// wait as a local (`WaitUntil until{...}; co_yield until;`) and yield that.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "platform/engine/async_operation.h"

namespace platform {

class IEnumerator;
using EnumeratorPtr = std::shared_ptr<IEnumerator>;

struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

// What a routine waits for; monostate is the next frame.
using Yield = std::variant<std::monostate, WaitForSeconds, WaitForSecondsRealtime, WaitUntil,
                           WaitWhile, AsyncOperationPtr, EnumeratorPtr>;

class IEnumerator {
  public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual const Yield& Current() const = 0;
    virtual void Reset() = 0;
};

class Routine;

inline Yield MakeYield(std::nullptr_t) {
    return {};
}
inline Yield MakeYield(std::monostate) {
    return {};
}
inline Yield MakeYield(WaitForSeconds w) {
    return w;
}
inline Yield MakeYield(WaitForSecondsRealtime w) {
    return w;
}
inline Yield MakeYield(WaitUntil w) {
    return w;
}
inline Yield MakeYield(WaitWhile w) {
    return w;
}
inline Yield MakeYield(Yield y) {
    return y;
}
template <class T>
requires std::derived_from<T, AsyncOperation> Yield MakeYield(std::shared_ptr<T> op) {
    return AsyncOperationPtr(std::move(op));
}
template <class T>
requires std::derived_from<T, IEnumerator> Yield MakeYield(std::shared_ptr<T> e) {
    return EnumeratorPtr(std::move(e));
}
Yield MakeYield(Routine&& r);

class Routine final : public IEnumerator {
  public:
    struct promise_type {
        Yield current;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        template <class U>
        std::suspend_always yield_value(U&& value) {
            current = MakeYield(std::forward<U>(value));
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() override;

    bool MoveNext() override;
    const Yield& Current() const override;
    // Coroutines cannot go back to their start; Reset raises std::logic_error.
    void Reset() override;

    // The routine as a shared enumerator, for starting or nesting it.
    static EnumeratorPtr Share(Routine&& r) { return std::make_shared<Routine>(std::move(r)); }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

inline Yield MakeYield(Routine&& r) {
    return Routine::Share(std::move(r));
}

}  // namespace platform
