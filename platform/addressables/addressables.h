#pragma once
// Addressables: the addressable-asset system's entry. Assets are found by
// address (or label) in a catalog, a JSON file in the packaged data folder
// (AddressableCatalog shows its form). InitializeAsync reads it; the first
// load reads it too when nobody initialised the system.
//
// Every load returns an AsyncOperationHandle. An operation completes after the
// frames its catalog entry names (counted by the system's own per-frame pass
// on a hidden object that survives scene changes), or at once through
// WaitForCompletion. A handle stays live until it is released: by the handle,
// by the object it produced (Release(object)), or, for an instance, by
// ReleaseInstance. Releasing an instance destroys it unless it is already
// being destroyed; a second release of the same thing is ignored, so an
// object released by hand and again by a cleanup component on its
// destruction is released once. LiveHandleCount() tells tests whether every
// handle was given back.
//
// Asset types are made by factories registered under the catalog's type
// names; "prefab" (PrefabAsset, an object template), "text" (TextAsset),
// "audio" (AudioClip), "sprite" (Sprite) and "localization-source" (the UI
// framework's LocalizationSourceAsset) are built in. Assets are the
// engine's (platform::Asset); an asset is named after the last part of its
// address, a prefab after its root.
//
// Threading: main thread.

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/addressables/addressable_catalog.h"
#include "platform/addressables/addressables_settings.h"
#include "platform/addressables/async_operation_handle.h"
#include "platform/addressables/resource_location.h"
#include "platform/archives/asset.h"
#include "platform/engine/scene_object.h"

namespace platform {

// The error of a load whose key names nothing in the catalog.
class InvalidKeyException : public std::runtime_error {
  public:
    explicit InvalidKeyException(const std::string& key)
        : std::runtime_error("no location found for key " + key) {}
};

struct InstantiationParameters {
    Ref<SceneObject> parent;
    bool instantiateInWorldSpace = false;
};

enum class MergeMode { UseFirst, Union, Intersection };

class Addressables {
  public:
    using AssetFactory = std::function<AssetPtr(const CatalogEntry& entry)>;

    static void Configure(AddressablesSettings settings);
    static const AddressablesSettings& Settings();

    // Reads the catalog from the packaged data folder of the current player
    // (no file: an empty catalog). The handle is complete at once and needs no
    // release; a malformed catalog fails it.
    static AsyncOperationHandle<bool> InitializeAsync();
    // Replaces the catalog by one read from text; raises on malformed text.
    static void LoadCatalog(std::string_view json);
    static void RegisterAssetType(std::string typeName, AssetFactory factory);

    static AsyncOperationHandle<Ref<SceneObject>> InstantiateAsync(
        const std::string& address, const InstantiationParameters& parameters = {},
        bool trackHandle = true);

    template <class T>
    static AsyncOperationHandle<std::shared_ptr<T>> LoadAssetAsync(const std::string& key);
    // The locations of the entries the keys select, in catalog order; type
    // (a catalog type name) narrows them when not empty.
    static AsyncOperationHandle<std::vector<ResourceLocation>> LoadResourceLocationsAsync(
        const std::vector<std::string>& keys, MergeMode mode, const std::string& type = {});
    // The assets at the locations, in their order; fails when one fails.
    template <class T>
    static AsyncOperationHandle<std::vector<std::shared_ptr<T>>> LoadAssetsAsync(
        const std::vector<ResourceLocation>& locations);

    template <class T>
    static void Release(const AsyncOperationHandle<T>& handle) {
        ReleaseOperation(handle.OperationState());
    }
    // Release by the object a load produced (an asset or an instance).
    static void Release(const Ref<SceneObject>& instance);
    static void Release(const AssetPtr& asset);
    // Releases an instance made by InstantiateAsync; false for any other object.
    static bool ReleaseInstance(const Ref<SceneObject>& instance);

    // Handles made and not yet released.
    static int LiveHandleCount();
    // Releases that let go of a live handle.
    static int ReleaseCount();
    static int InitializeCallCount();
    static void ResetCounters();
    // Forgets the catalog, every operation and the counters (tests).
    static void Reset();

  private:
    static AssetPtr LoadAssetNow(const std::string& key);
    static void Start(const std::shared_ptr<AddressableOperation>& op);
    static void Remember(const std::shared_ptr<AddressableOperation>& op,
                         std::weak_ptr<const void> object);
    static void ReleaseOperation(const std::shared_ptr<AddressableOperation>& op);
    static int FramesOf(const std::string& key);
};

template <class T>
AsyncOperationHandle<std::shared_ptr<T>> Addressables::LoadAssetAsync(const std::string& key) {
    using Op = AddressableResultOperation<std::shared_ptr<T>>;
    auto op =
        std::make_shared<Op>("LoadAsset " + key, FramesOf(key), [key](AddressableOperation& o) {
            auto asset = std::dynamic_pointer_cast<T>(LoadAssetNow(key));
            if (!asset) throw std::runtime_error("the asset at " + key + " is of another type");
            static_cast<Op&>(o).result = asset;
            Remember(o.shared_from_this(), asset);
        });
    Start(op);
    return AsyncOperationHandle<std::shared_ptr<T>>(op);
}

template <class T>
AsyncOperationHandle<std::vector<std::shared_ptr<T>>> Addressables::LoadAssetsAsync(
    const std::vector<ResourceLocation>& locations) {
    using Op = AddressableResultOperation<std::vector<std::shared_ptr<T>>>;
    int frames = 0;
    for (auto& l : locations) frames = std::max(frames, FramesOf(l.PrimaryKey));
    auto op = std::make_shared<Op>("LoadAssets", frames, [locations](AddressableOperation& o) {
        std::vector<std::shared_ptr<T>> assets;
        for (auto& l : locations) {
            auto asset = std::dynamic_pointer_cast<T>(LoadAssetNow(l.PrimaryKey));
            if (!asset)
                throw std::runtime_error("the asset at " + l.PrimaryKey + " is of another type");
            assets.push_back(asset);
        }
        static_cast<Op&>(o).result = std::move(assets);
    });
    Start(op);
    return AsyncOperationHandle<std::vector<std::shared_ptr<T>>>(op);
}

}  // namespace platform
