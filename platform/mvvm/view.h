#pragma once
// View: the base of the UI framework's view components. A view sits on the
// root object of an instance made from a view template; the framework shows a
// view by activating that object.
//
// Threading: main thread.

#include "platform/engine/component.h"

namespace platform::mvvm {

class View : public Behaviour {
  public:
    // Activates or deactivates the view's object.
    void SetVisible(bool on);
    bool Visible() const;
};

}  // namespace platform::mvvm
