#pragma once
// Resources: the engine's built-in resources. So far only the request to
// unload assets nothing uses any more; there is no asset memory to free on
// this machine, so the call is counted (for tests) and otherwise does nothing.
//
// Threading: main thread.

namespace platform {

class Resources {
  public:
    static void UnloadUnusedAssets();

    // How often UnloadUnusedAssets was called since the last reset.
    static int UnloadUnusedAssetsCallCount();
    static void ResetCounters();
};

}  // namespace platform
