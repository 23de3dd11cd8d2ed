#pragma once
// AddressableHandleSelfCleanup: releases its scene object through the
// addressable-asset system (release by object) when the object is destroyed,
// so an instance's hold on the system ends with the instance. The addressable
// view locator adds one to every instance it makes. Registered by its full
// name, so catalog templates can name it too.
//
// Threading: main thread.

#include "platform/engine/component.h"

namespace QX4Views {

class AddressableHandleSelfCleanup : public platform::Component {
  protected:
    void OnDestroyed() override;
};

}  // namespace QX4Views
