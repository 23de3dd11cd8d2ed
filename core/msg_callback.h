#pragma once
// MsgCallback<Args...>: a listener of the Messenger taking zero to three
// arguments (MsgCallback<> takes none) and returning nothing. A callback has
// an identity: copies of one MsgCallback are the same listener, two callbacks
// made from separate callables are different ones even when the callables are
// equal. To remove a listener, keep the MsgCallback that was added (or a copy)
// and pass it to Messenger::RemoveListener.
//
// Delegate: a MsgCallback of any arity seen without its argument types, for
// the RemoveListener form that removes every occurrence of a listener.
//
// Threading: a plain value; copies may be made on any thread.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace QXGameFramework::Core {

// The callback type of a listener: its C++ type and the names the broadcaster
// prints (the generic type's simple and full names, "MsgCallback`1").
struct MsgCallbackType {
    std::type_index type;
    int arity;

    std::string SimpleName() const {
        return arity == 0 ? std::string("MsgCallback") : "MsgCallback`" + std::to_string(arity);
    }
    std::string FullName() const { return "QXGameFramework.Core." + SimpleName(); }
    bool operator==(const MsgCallbackType& other) const { return type == other.type; }
};

class Delegate;

template <class... Args>
class MsgCallback {
    static_assert(sizeof...(Args) <= 3, "a MsgCallback takes at most three arguments");

  public:
    using Function = std::function<void(Args...)>;

    MsgCallback() = default;
    // Wraps a callable as a new listener with its own identity.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, MsgCallback> && std::is_invocable_v<F&, Args...>)
        MsgCallback(
            F&& f)  // NOLINT: implicit, so that a lambda can be passed where a callback is wanted
        : target_(std::make_shared<const Function>(std::forward<F>(f))) {}

    void operator()(Args... args) const { (*target_)(std::forward<Args>(args)...); }
    explicit operator bool() const { return target_ && *target_; }

    // Same identity: copies of one callback.
    bool operator==(const MsgCallback& other) const { return target_ == other.target_; }

    static MsgCallbackType Type() { return MsgCallbackType{typeid(MsgCallback), sizeof...(Args)}; }
    const std::shared_ptr<const Function>& Target() const { return target_; }

  private:
    std::shared_ptr<const Function> target_;
};

// A callback without its argument types: its callback type and identity.
class Delegate {
  public:
    template <class... Args>
    Delegate(const MsgCallback<Args...>& callback)  // NOLINT: implicit on purpose
        : type_(MsgCallback<Args...>::Type()), target_(callback.Target()) {}

    const MsgCallbackType& Type() const { return type_; }
    const std::shared_ptr<const void>& Target() const { return target_; }

  private:
    MsgCallbackType type_;
    std::shared_ptr<const void> target_;
};

}  // namespace QXGameFramework::Core
