#pragma once
// Resources: the engine's built-in resources, read from the "Resources"
// folder of the packaged data (AppInfo::packagedDataPath / "Resources"). A
// resource path is a file's path below that folder without its extension
// ("ui/Window" for Resources/ui/Window.prefab); the extension says what it
// is: ".prefab" an object template (the ObjectTemplate text form), ".wav"
// an audio clip, anything else a text asset. When several files share a
// path, the first in name order whose asset is of the asked type wins.
//
// Load is synchronous; LoadAsync answers with a request that reports
// progress 0, then 0.5, and is done on the second frame after the call. A
// resource is read once and is the same object on later loads while it
// stays loaded. Files are read under ArchiveLimits::maxEntryBytes.
//
// UnloadUnusedAssets releases the loaded assets that nothing holds any more
// (AssetMemory) and counts its calls for tests.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/archives/asset.h"
#include "platform/archives/frame_operation.h"

namespace platform {

class ResourceRequest : public FrameOperation {
  public:
    explicit ResourceRequest(AssetPtr asset) : FrameOperation(2), asset_(std::move(asset)) {}
    // The asset, or null when there was none; valid once done.
    const AssetPtr& asset() const { return asset_; }

  private:
    AssetPtr asset_;
};

class Resources {
  public:
    static AssetPtr Load(std::string_view path, AssetTypeTest test);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return AssetAs<T>(Load(path, &IsAssetOf<T>));
    }
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path, AssetTypeTest test);
    template <class T>
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path) {
        return LoadAsync(path, &IsAssetOf<T>);
    }

    // Unloads one asset's data (it reads as destroyed).
    static void UnloadAsset(const AssetPtr& asset);
    static void UnloadUnusedAssets();

    // How often UnloadUnusedAssets was called since the last reset.
    static int UnloadUnusedAssetsCallCount();
    static void ResetCounters();
};

}  // namespace platform
