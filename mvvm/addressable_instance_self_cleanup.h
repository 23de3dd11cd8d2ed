#pragma once
// AddressableInstanceSelfCleanup: releases its scene object with the
// addressable-asset system's release-instance operation when the object is
// destroyed. Nothing in the shell adds it; a game's templates or modules put
// it on the instances they make (it is registered by its full name).
//
// Threading: main thread.

#include "platform/engine/component.h"

namespace QX4Views {

class AddressableInstanceSelfCleanup : public platform::Component {
  protected:
    void OnDestroyed() override;
};

}  // namespace QX4Views
