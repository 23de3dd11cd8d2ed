#pragma once
// GlobalWindowManager: the scene's top-level window manager. Locators find it
// by a scene query when no manager is named for a window.
//
// Threading: main thread.

#include "platform/mvvm/window_manager_base.h"

namespace platform::mvvm {

class GlobalWindowManager : public WindowManagerBase {};

}  // namespace platform::mvvm
