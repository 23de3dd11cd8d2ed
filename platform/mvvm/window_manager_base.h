#pragma once
// WindowManagerBase: a component that shows windows and keeps them in the
// order they were shown (the last is on top). Showing a window activates its
// object and sets the window's manager; hiding deactivates it and takes it off
// the stack. Destroyed windows drop out of the stack by themselves.
//
// Threading: main thread.

#include <vector>

#include "platform/engine/component.h"
#include "platform/mvvm/window.h"

namespace platform::mvvm {

class WindowManagerBase : public Behaviour {
  public:
    void Show(const Ref<Window>& window);
    void Hide(const Ref<Window>& window);
    // The live windows shown, bottom first.
    std::vector<Ref<Window>> Windows() const;
    Ref<Window> Current() const;

  private:
    std::vector<Ref<Window>> windows_;
};

}  // namespace platform::mvvm
