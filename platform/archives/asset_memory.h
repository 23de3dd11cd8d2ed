#pragma once
// AssetMemory: the engine's memory of loaded assets. Every asset made by an
// archive or the built-in resources is kept here, so that an asset stays
// loaded after its archive was closed without unloading it, until nothing
// else holds it and the game asks to release unused assets
// (Resources::UnloadUnusedAssets).
//
// Threading: main thread.

#include <cstddef>

#include "platform/archives/asset.h"

namespace platform {

class AssetMemory {
  public:
    static void Keep(const AssetPtr& asset);
    // Forgets destroyed assets and those held by nothing but this memory;
    // returns how many were let go.
    static size_t ReleaseUnused();
    // Assets kept now.
    static size_t Count();
};

}  // namespace platform
