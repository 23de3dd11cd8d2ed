#pragma once
// ViewLocatorBase: the UI framework's base of view locators, which find the
// template of a view or window by name, make an instance of it and hand back
// its view component.
//
// The loads that a locator implements are virtual and take the asked view
// type as a ViewType value; the generic forms LoadView<T>, LoadWindow<T>,
// LoadViewAsync<T> and LoadWindowAsync<T> describe T and forward to them, so
// one override serves both. An asynchronous load reports to a promise: the
// generic forms hand the virtual load a promise that fills a typed
// ProgressResult<float, Ref<T>>, so every progress report reaches the caller.
//
// Threading: main thread.

#include <memory>
#include <string>

#include "platform/mvvm/progress_result.h"
#include "platform/mvvm/view_type.h"
#include "platform/mvvm/window.h"
#include "platform/mvvm/window_manager_base.h"

namespace platform::mvvm {

class ViewLocatorBase {
  public:
    using ViewType = mvvm::ViewType;
    using ComponentRef = Ref<Component>;
    using WindowManagerRef = Ref<WindowManagerBase>;
    using ViewPromise = IProgressPromise<float, Ref<Component>>;
    using ViewResult = ProgressResult<float, Ref<Component>>;
    template <class T>
    using TypedResult = ProgressResult<float, Ref<T>>;

    virtual ~ViewLocatorBase() = default;

    // --- What a locator implements. ---------------------------------------
    virtual Ref<Component> LoadView(const ViewType& type, const std::string& name) = 0;
    // An empty windowManager stands for the default one.
    virtual Ref<Component> LoadWindow(const ViewType& type, Ref<WindowManagerBase> windowManager,
                                      const std::string& name) = 0;
    virtual void LoadViewAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                               const std::string& name) = 0;
    virtual void LoadWindowAsync(std::shared_ptr<ViewPromise> promise, const ViewType& type,
                                 Ref<WindowManagerBase> windowManager, const std::string& name) = 0;
    virtual Ref<WindowManagerBase> GetDefaultWindowManager() = 0;

    // --- Non-generic forms that make their result. ------------------------
    Ref<Component> LoadWindow(const ViewType& type, const std::string& name) {
        return LoadWindow(type, Ref<WindowManagerBase>(), name);
    }
    std::shared_ptr<ViewResult> LoadViewAsync(const ViewType& type, const std::string& name) {
        auto result = ViewResult::Create();
        LoadViewAsync(result, type, name);
        return result;
    }
    std::shared_ptr<ViewResult> LoadWindowAsync(const ViewType& type,
                                                Ref<WindowManagerBase> windowManager,
                                                const std::string& name) {
        auto result = ViewResult::Create();
        LoadWindowAsync(result, type, std::move(windowManager), name);
        return result;
    }
    std::shared_ptr<ViewResult> LoadWindowAsync(const ViewType& type, const std::string& name) {
        return LoadWindowAsync(type, Ref<WindowManagerBase>(), name);
    }

    // --- Generic forms. -----------------------------------------------------
    template <class T>
    Ref<T> LoadView(const std::string& name) {
        return RefCast<T>(LoadView(ViewType::Of<T>(), name));
    }
    template <class T>
    Ref<T> LoadWindow(const std::string& name) {
        return LoadWindow<T>(Ref<WindowManagerBase>(), name);
    }
    template <class T>
    Ref<T> LoadWindow(Ref<WindowManagerBase> windowManager, const std::string& name) {
        static_assert(std::is_base_of_v<Window, T>, "a window type");
        return RefCast<T>(LoadWindow(ViewType::Of<T>(), std::move(windowManager), name));
    }
    template <class T>
    std::shared_ptr<TypedResult<T>> LoadViewAsync(const std::string& name) {
        auto result = TypedResult<T>::Create();
        LoadViewAsync(std::make_shared<Forward<T>>(result), ViewType::Of<T>(), name);
        return result;
    }
    template <class T>
    std::shared_ptr<TypedResult<T>> LoadWindowAsync(const std::string& name) {
        return LoadWindowAsync<T>(Ref<WindowManagerBase>(), name);
    }
    template <class T>
    std::shared_ptr<TypedResult<T>> LoadWindowAsync(Ref<WindowManagerBase> windowManager,
                                                    const std::string& name) {
        static_assert(std::is_base_of_v<Window, T>, "a window type");
        auto result = TypedResult<T>::Create();
        LoadWindowAsync(std::make_shared<Forward<T>>(result), ViewType::Of<T>(),
                        std::move(windowManager), name);
        return result;
    }

  protected:
    // Sets the window's manager when view is a window and manager is given;
    // any other view is left as it is.
    static void AttachWindowManager(const Ref<Component>& view,
                                    const Ref<WindowManagerBase>& manager) {
        if (!manager) return;
        if (auto window = RefCast<Window>(view)) window->SetWindowManager(manager);
    }

  private:
    // A promise of components that fills a typed result.
    template <class T>
    class Forward final : public ViewPromise {
      public:
        explicit Forward(std::shared_ptr<TypedResult<T>> target) : target_(std::move(target)) {}
        void UpdateProgress(float p) override { target_->UpdateProgress(p); }
        void SetResult(Ref<Component> r) override { target_->SetResult(RefCast<T>(r)); }
        void SetException(std::exception_ptr e) override { target_->SetException(e); }
        bool IsDone() const override { return target_->IsDone(); }

      private:
        std::shared_ptr<TypedResult<T>> target_;
    };
};

}  // namespace platform::mvvm
