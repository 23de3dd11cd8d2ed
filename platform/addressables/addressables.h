#pragma once
// Addressables: the addressable-asset system's entry, so far only its
// initialisation. On this machine there is no remote catalog to read, so the
// operation is finished as soon as it is returned. The call counter lets
// tests see that the initialisation was asked for.
//
// Threading: main thread.

#include "platform/engine/async_operation.h"

namespace platform {

class Addressables {
  public:
    // Starts the initialisation; the returned operation is already done.
    static AsyncOperationPtr InitializeAsync();

    // How often InitializeAsync was called since the last reset.
    static int InitializeCallCount();
    static void ResetCounters();
};

}  // namespace platform
