#pragma once
// SdkDelegate<Args...>: a callback of the SDK bridge returning nothing - what
// the game sets in the receiver's delegate fields and what the subscription
// operations of QXSDK take. It holds at most one function. A callback made by
// SdkDelegate::Method also names the message method it is bound to: that name
// is all a subscription hands to the SDK (the SDK later sends its event, as a
// message, to that method of the named scene object).
//
// Threading: a plain value; calling it runs the function on the caller's thread.

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/java/null_reference_error.h"

namespace TOLVANE::Tools::Wrapper {

template <class... Args>
class SdkDelegate {
  public:
    using Function = std::function<void(Args...)>;

    SdkDelegate() = default;
    SdkDelegate(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SdkDelegate> &&
             std::is_invocable_v<F&, Args...>) SdkDelegate(F&& function)
        : function_(std::forward<F>(function)) {}

    // A callback bound to the message method `methodName`.
    static SdkDelegate Method(std::string methodName, Function function) {
        SdkDelegate d(std::move(function));
        d.method_ = std::move(methodName);
        return d;
    }

    explicit operator bool() const { return static_cast<bool>(function_); }

    // Calls the function; an empty callback raises NullReferenceError.
    void operator()(Args... args) const {
        if (!function_) throw platform::NullReferenceError();
        function_(std::move(args)...);
    }

    // The name of the message method the callback is bound to. An empty
    // callback raises NullReferenceError; one bound to no named method raises
    // std::invalid_argument, since the SDK could deliver to nothing.
    const std::string& MethodName() const {
        if (!function_) throw platform::NullReferenceError();
        if (method_.empty())
            throw std::invalid_argument("the callback is not bound to a named message method");
        return method_;
    }

  private:
    Function function_;
    std::string method_;
};

}  // namespace TOLVANE::Tools::Wrapper
