#pragma once
// QXAddressableUIViewLocator: the view locator for views kept in the
// addressable-asset system. Every load instantiates the asset at the given
// address (names are never normalised) directly under the game's window
// container, in the container's local space; the instance gets an
// AddressableHandleSelfCleanup and is deactivated, and its view component is
// handed back. The locator keeps no cache: the addressable-asset system owns
// the loaded assets.
//
// windowContainer is the default window manager of every load and the parent
// of every instance; the game sets it before the first load. A manager that
// is not a window container, or none at all, is an error: raised by the
// synchronous loads, reported through the promise by the asynchronous ones.
// A failed instantiation's handle is released, and an instance without the
// asked component is released (and so destroyed) at once; its cleanup
// component's later release is then ignored.
//
// The asynchronous loads run on the caller's thread up to their first wait
// (the instantiation has been asked for when they return) and then test the
// operation's done flag once per frame. LoadViewTask and LoadWindowTask are
// awaitable forms over them.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/mvvm/task.h"
#include "platform/mvvm/view_locator_base.h"
#include "platform/mvvm/window_container.h"

namespace QX4Views::Locator {

class QXAddressableUIViewLocator : public platform::mvvm::ViewLocatorBase {
  public:
    static platform::Ref<platform::mvvm::WindowContainer> windowContainer;

    using ViewLocatorBase::LoadView;
    using ViewLocatorBase::LoadViewAsync;
    using ViewLocatorBase::LoadWindow;
    using ViewLocatorBase::LoadWindowAsync;

    ComponentRef LoadView(const ViewType& type, const std::string& name) override;
    ComponentRef LoadWindow(const ViewType& type, WindowManagerRef windowManager,
                            const std::string& name) override;
    void LoadViewAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                       const std::string& name) override;
    void LoadWindowAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                         WindowManagerRef windowManager, const std::string& name) override;
    WindowManagerRef GetDefaultWindowManager() override;

    // Completes with the view, or faults with the failed promise's error.
    template <class T>
    platform::mvvm::Task<platform::Ref<T>> LoadViewTask(std::string name) {
        auto result = LoadViewAsync<T>(name);
        co_return co_await result;
    }
    template <class T>
    platform::mvvm::Task<platform::Ref<T>> LoadWindowTask(std::string name) {
        auto result = LoadWindowAsync<T>(name);
        co_return co_await result;
    }

  protected:
    virtual ComponentRef DoLoadView(const ViewType& type, const std::string& name,
                                    WindowManagerRef windowManager);
    // Reports only through the promise; nothing reaches its caller.
    virtual platform::mvvm::Task<> DoLoad(std::shared_ptr<ViewPromise> promise, ViewType type,
                                          std::string name, WindowManagerRef windowManager);
    static std::string Normalize(std::string_view name);
};

}  // namespace QX4Views::Locator
