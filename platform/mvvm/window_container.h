#pragma once
// WindowContainer: a window manager whose scene object is the parent of the
// windows it holds, so that a group of windows can be moved, shown or
// destroyed together. Create makes the object and the component.
//
// Threading: main thread.

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/mvvm/window_manager_base.h"

namespace platform::mvvm {

class WindowContainer : public WindowManagerBase {
  public:
    // A new object named name (under parent when given) with a container.
    static Ref<WindowContainer> Create(std::string name, Ref<SceneObject> parent = {});
};

}  // namespace platform::mvvm
