/*
 * Blocking and asynchronous loads follow the same path: settle the window manager, take its object
 * as parent, instantiate the asset, prepare the instance and look up the asked component on it.
 * LoadView and LoadWindow go through DoLoadView, which returns the view or an empty Ref, or
 * raises; the asynchronous pair goes through DoLoad, which answers through the promise. Once an
 * instance exists, later releases go by the instance, so a successful load keeps no handle here.
 * The default manager is static and thus shared by all locators.
 */
#include "mvvm/qx_addressable_ui_view_locator.h"

#include <stdexcept>

#include "mvvm/addressable_handle_self_cleanup.h"
#include "mvvm/view_name.h"
#include "platform/addressables/addressables.h"
#include "platform/mvvm/not_found_exception.h"

namespace QX4Views::Locator {

using platform::Addressables;
using platform::Ref;
using platform::SceneObject;
using platform::mvvm::NotFoundException;
using platform::mvvm::WindowContainer;

Ref<WindowContainer> QXAddressableUIViewLocator::windowContainer;

namespace {

// The object instances are made under: the window container's.
Ref<SceneObject> ParentOf(const QXAddressableUIViewLocator::WindowManagerRef& manager) {
    // Both errors come before an instantiation is asked for, so neither leaves a handle to
    // release.
    if (!manager) throw std::invalid_argument("no window container to load the view into");
    auto container = platform::RefCast<WindowContainer>(manager);
    if (!container) throw std::invalid_argument("the window manager is not a window container");
    return container->gameObject();
}

// Gives a finished instantiation's instance; a failed one's handle is
// released and its error raised.
Ref<SceneObject> TakeInstance(const platform::AsyncOperationHandle<Ref<SceneObject>>& handle,
                              const std::string& name) {
    auto instance = handle.Result();
    if (instance) return instance;
    // The error is copied out before the release, after which the handle is not used again. An
    // operation that recorded no error still ends in an exception, so callers need not test the
    // instance they get.
    auto error = handle.OperationException();
    Addressables::Release(handle);
    if (error) std::rethrow_exception(error);
    throw std::runtime_error("the instantiation of " + name + " gave no instance");
}

// Marks the instance for release on destruction and hides it.
void Prepare(const Ref<SceneObject>& instance) {
    instance->AddComponent<QX4Views::AddressableHandleSelfCleanup>();
    instance->SetActive(false);
}

}  // namespace

QXAddressableUIViewLocator::WindowManagerRef QXAddressableUIViewLocator::GetDefaultWindowManager() {
    // May be empty: an unset container raises nothing here, only later in ParentOf.
    return windowContainer;
}

QXAddressableUIViewLocator::ComponentRef QXAddressableUIViewLocator::LoadView(
    const ViewType& type, const std::string& name) {
    return DoLoadView(type, name, {});
}

QXAddressableUIViewLocator::ComponentRef QXAddressableUIViewLocator::LoadWindow(
    const ViewType& type, WindowManagerRef windowManager, const std::string& name) {
    // Settled here although DoLoadView has the same fallback: that one changes only its own copy,
    // and the window must be attached to the manager it was made under.
    if (!windowManager) windowManager = GetDefaultWindowManager();
    auto window = DoLoadView(type, name, windowManager);
    AttachWindowManager(window, windowManager);
    return window;
}

void QXAddressableUIViewLocator::LoadViewAsync(std::shared_ptr<ViewPromise> promise,
                                               const ViewType& type, const std::string& name) {
    // The returned task is dropped, so the promise is the caller's only way to learn the outcome.
    DoLoad(std::move(promise), type, name, {});
}

void QXAddressableUIViewLocator::LoadWindowAsync(std::shared_ptr<ViewPromise> promise,
                                                 const ViewType& type,
                                                 WindowManagerRef windowManager,
                                                 const std::string& name) {
    if (!windowManager) windowManager = GetDefaultWindowManager();
    DoLoad(std::move(promise), type, name, std::move(windowManager));
}

QXAddressableUIViewLocator::ComponentRef QXAddressableUIViewLocator::DoLoadView(
    const ViewType& type, const std::string& name, WindowManagerRef windowManager) {
    if (!windowManager) windowManager = GetDefaultWindowManager();
    auto parent = ParentOf(windowManager);
    auto handle = Addressables::InstantiateAsync(name, {parent, false}, true);
    handle.WaitForCompletion();
    auto instance = TakeInstance(handle, name);
    Prepare(instance);
    auto view = type.FindOn(instance);
    // A missing component is no exception here: the caller gets an empty Ref, where DoLoad fails
    // the promise with NotFoundException.
    if (!view) {
        Addressables::Release(instance);
        return {};
    }
    return view;
}

// The type and name are taken by value because callers pass references that may end before the
// load resumes.
platform::mvvm::Task<> QXAddressableUIViewLocator::DoLoad(std::shared_ptr<ViewPromise> promise,
                                                          ViewType type, std::string name,
                                                          WindowManagerRef windowManager) {
    try {
        if (!windowManager) windowManager = GetDefaultWindowManager();
        promise->UpdateProgress(0.0f);
        auto parent = ParentOf(windowManager);
        auto handle = Addressables::InstantiateAsync(name, {parent, false}, true);
        // A named awaiter: the compiler mishandles temporaries that hold
        // callables inside a co_await expression.
        platform::mvvm::WaitUntilAwaiter untilDone(
            platform::WaitUntil{[handle] { return handle.IsDone(); }});
        co_await untilDone;
        auto instance = TakeInstance(handle, name);
        Prepare(instance);
        auto view = type.FindOn(instance);
        if (!view) {
            Addressables::Release(instance);
            promise->SetException(NotFoundException(name));
            co_return;
        }
        // Done before the result is set, so code waiting on the promise sees the view only after
        // this step. Plain views pass here too, with the default manager.
        AttachWindowManager(view, windowManager);
        promise->UpdateProgress(1.0f);
        promise->SetResult(view);
    } catch (...) {
        promise->SetException(std::current_exception());
    }
}

std::string QXAddressableUIViewLocator::Normalize(std::string_view name) {
    return NormalizeViewName(name);
}

}  // namespace QX4Views::Locator
