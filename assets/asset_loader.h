#pragma once
// AssetLoader: an opened archive and the cache of assets loaded from it. The
// cache keeps one entry per asset name whatever type was asked; a hit gives
// the entry when it is of the asked type (or derived), else nothing, without
// asking the archive. An entry whose asset was unloaded counts as a miss and
// is loaded again. Sub-objects (sprites of a sheet) are cached under their
// sheet and their own name together, so equal sprite names on two sheets
// stay apart. Texts are logged at error level after the full type name.
//
// Threading: main thread. A running asynchronous load keeps its loader alive
// when the loader is held by a std::shared_ptr.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/archives/asset.h"
#include "platform/archives/packed_archive.h"
#include "platform/engine/routine.h"

namespace QXGameFramework::AssetHelper {

class AssetLoader : public std::enable_shared_from_this<AssetLoader> {
  public:
    using AssetCallback = std::function<void(platform::AssetPtr)>;

    explicit AssetLoader(platform::PackedArchivePtr archive);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& assetName, bool isCache) {
        return platform::AssetAs<T>(LoadResource(assetName, isCache, &platform::IsAssetOf<T>));
    }
    platform::AssetPtr LoadResource(const std::string& assetName, bool isCache,
                                    platform::AssetTypeTest test);

    template <class T>
    platform::Routine LoadResourceAsync(std::string assetName, bool isCache,
                                        std::function<void(std::shared_ptr<T>)> completeFunc) {
        return LoadResourceAsync(std::move(assetName), isCache, &platform::IsAssetOf<T>,
                                 Adapt<T>(std::move(completeFunc)));
    }
    platform::Routine LoadResourceAsync(std::string assetName, bool isCache,
                                        platform::AssetTypeTest test, AssetCallback completeFunc);

    // A sub-object of exactly type T named objectName among the objects of
    // assetName.
    template <class T>
    std::shared_ptr<T> LoadResourceFromSubAsset(const std::string& assetName,
                                                const std::string& objectName, bool isCache) {
        return platform::AssetAs<T>(LoadResourceFromSubAsset(assetName, objectName, isCache,
                                                             &platform::IsExactlyAssetOf<T>));
    }
    platform::AssetPtr LoadResourceFromSubAsset(const std::string& assetName,
                                                const std::string& objectName, bool isCache,
                                                platform::AssetTypeTest exactTest);

    template <class T>
    platform::Routine LoadResourceFromSubAssetAsync(
        std::string assetName, std::string objectName, bool isCache,
        std::function<void(std::shared_ptr<T>)> completeFunc) {
        return LoadResourceFromSubAssetAsync(std::move(assetName), std::move(objectName), isCache,
                                             &platform::IsExactlyAssetOf<T>,
                                             Adapt<T>(std::move(completeFunc)));
    }
    platform::Routine LoadResourceFromSubAssetAsync(std::string assetName, std::string objectName,
                                                    bool isCache, platform::AssetTypeTest exactTest,
                                                    AssetCallback completeFunc);

    // Unloads the asset's data; its cache entry stays (and reads as a miss).
    bool UnLoadAsset(const platform::AssetPtr& asset);
    bool Contains(const std::string& name) const;
    std::vector<std::string> RetriveAllAssetName() const;
    std::vector<platform::AssetPtr> LoadAllAssets();
    // Clears the cache and closes the archive; loaded assets stay usable.
    void Dispose();
    // Clears the cache, closes the archive and destroys its loaded assets.
    void DisposeALL();

    const platform::PackedArchivePtr& Archive() const { return _CurrentAssetBundle; }
    size_t CacheCount() const { return _AssetCache.size() + _SubAssetCache.size(); }

    template <class T>
    static AssetCallback Adapt(std::function<void(std::shared_ptr<T>)> f) {
        if (!f) return {};
        return [f = std::move(f)](platform::AssetPtr a) { f(platform::AssetAs<T>(a)); };
    }

  private:
    platform::AssetPtr PickSub(const std::vector<platform::AssetPtr>& objects,
                               const std::string& assetName, const std::string& objectName,
                               bool isCache, platform::AssetTypeTest exactTest, bool async);

    platform::PackedArchivePtr _CurrentAssetBundle;
    std::map<std::string, platform::AssetPtr, std::less<>> _AssetCache;
    std::map<std::pair<std::string, std::string>, platform::AssetPtr> _SubAssetCache;
};

}  // namespace QXGameFramework::AssetHelper
