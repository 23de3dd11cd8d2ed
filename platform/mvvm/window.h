#pragma once
// Window: a view shown and stacked by a window manager. WindowManager() is the
// manager it belongs to; a locator sets it when it makes the window for one.
//
// Threading: main thread.

#include "platform/engine/ref.h"
#include "platform/mvvm/view.h"

namespace platform::mvvm {

class WindowManagerBase;

class Window : public View {
  public:
    Ref<WindowManagerBase> WindowManager() const { return windowManager_; }
    void SetWindowManager(Ref<WindowManagerBase> manager) { windowManager_ = std::move(manager); }

  private:
    Ref<WindowManagerBase> windowManager_;
};

}  // namespace platform::mvvm
