/*
 * Loads assets out of one opened archive and remembers them on request. Each load looks in a cache
 * first, one keyed by asset name and one by asset and object name, and goes to the archive only on
 * a miss. The coroutine forms follow the same path but wait for a request and hand the result to a
 * callback. Disposal empties both caches and unloads the archive, so loads belong before it.
 */
#include "assets/asset_loader.h"

#include "platform/engine/log.h"
#include "platform/resources/resources.h"

namespace QXGameFramework::AssetHelper {

namespace {
const std::string kType = "QXGameFramework.AssetHelper.AssetLoader";

void Error(const std::string& text) {
    platform::Log::Error(kType + text);
}

// A live cache entry, or nothing; an entry unloaded since it was cached is
// dropped, so that the asset is loaded again.
template <class Cache, class Key>
platform::AssetPtr LiveEntry(Cache& cache, const Key& key) {
    auto it = cache.find(key);
    if (it == cache.end()) return nullptr;
    // Holding the pointer does not keep the engine object from being unloaded, hence this test.
    // The pointer itself is not null, because the code caches only assets it has found.
    if (it->second->IsDestroyed()) {
        cache.erase(it);
        return nullptr;
    }
    return it->second;
}
}  // namespace

// The archive must not be null: the methods use it without a check.
AssetLoader::AssetLoader(platform::PackedArchivePtr archive)
    : _CurrentAssetBundle(std::move(archive)) {}

AssetLoader::~AssetLoader() = default;

platform::AssetPtr AssetLoader::LoadResource(const std::string& assetName, bool isCache,
                                             platform::AssetTypeTest test) {
    // The key is the name without the type. If an asset was cached under a name and a request for
    // that name fails its type test, the result is null, with no new load and no error line.
    if (auto hit = LiveEntry(_AssetCache, assetName)) return test(*hit) ? hit : nullptr;
    auto asset = _CurrentAssetBundle->LoadAsset(assetName, test);
    if (asset && isCache) _AssetCache.emplace(assetName, asset);
    if (!asset) Error("/LoadResource<T>()/参数 tmpTResources==null, 请检查！" + assetName);
    return asset;
}

platform::Routine AssetLoader::LoadResourceAsync(std::string assetName, bool isCache,
                                                 platform::AssetTypeTest test,
                                                 AssetCallback completeFunc) {
    // Keeps the loader alive while the routine waits. Unlike shared_from_this, locking the weak
    // pointer gives null instead of throwing when no shared pointer owns the loader.
    auto self = weak_from_this().lock();
    if (auto hit = LiveEntry(_AssetCache, assetName)) {
        // A cache hit calls back without waiting for a request, so the callback can run before the
        // code that started the routine goes on.
        if (completeFunc) completeFunc(test(*hit) ? hit : nullptr);
        co_return;
    }
    auto request = _CurrentAssetBundle->LoadAssetAsync(assetName, test);
    co_yield request;
    auto asset = request->asset();
    if (asset && isCache) _AssetCache.emplace(assetName, asset);  // an earlier entry stays
    if (!asset) Error("/LoadResourceAsync<T>()/参数 tmpTResources == null, 请检查！" + assetName);
    // A failed load is reported to the callback too, as null.
    if (completeFunc) completeFunc(asset);
}

platform::AssetPtr AssetLoader::PickSub(const std::vector<platform::AssetPtr>& objects,
                                        const std::string& assetName, const std::string& objectName,
                                        bool isCache, platform::AssetTypeTest exactTest,
                                        bool async) {
    // The async flag only chooses the method name in the error texts; the search is the same for
    // both callers.
    const std::string method =
        async ? "/LoadResourceFromSubAssetAsync" : "/LoadResourceFromSubAsset";
    // An empty list means the archive gave nothing for the asset name and logs two lines. A filled
    // list without a match logs only the second.
    if (objects.empty()) {
        Error(method + " null 1, 请检查: " + assetName);
        Error(method + " null 2, 请检查: " + objectName);
        return nullptr;
    }
    for (const auto& o : objects) {
        // Name and type must both fit, since an asset and its sub-asset can share a name, such as
        // a texture and a sprite both called hero.
        if (o->name() == objectName && exactTest(*o)) {
            // Only the picked object is cached; asking for another sub-asset of the same asset
            // goes to the archive again.
            if (isCache) _SubAssetCache.emplace(std::make_pair(assetName, objectName), o);
            return o;
        }
    }
    Error(method + " null 2, 请检查: " + objectName);
    return nullptr;
}

platform::AssetPtr AssetLoader::LoadResourceFromSubAsset(const std::string& assetName,
                                                         const std::string& objectName,
                                                         bool isCache,
                                                         platform::AssetTypeTest exactTest) {
    if (auto hit = LiveEntry(_SubAssetCache, std::make_pair(assetName, objectName)))
        return exactTest(*hit) ? hit : nullptr;
    return PickSub(_CurrentAssetBundle->LoadAssetWithSubAssets(assetName), assetName, objectName,
                   isCache, exactTest, false);
}

platform::Routine AssetLoader::LoadResourceFromSubAssetAsync(std::string assetName,
                                                             std::string objectName, bool isCache,
                                                             platform::AssetTypeTest exactTest,
                                                             AssetCallback completeFunc) {
    auto self = weak_from_this().lock();
    if (auto hit = LiveEntry(_SubAssetCache, std::make_pair(assetName, objectName))) {
        if (completeFunc) completeFunc(exactTest(*hit) ? hit : nullptr);
        co_return;
    }
    auto request = _CurrentAssetBundle->LoadAssetWithSubAssetsAsync(assetName);
    co_yield request;
    auto found = PickSub(request->allAssets(), assetName, objectName, isCache, exactTest, true);
    if (found && completeFunc) completeFunc(found);
}

bool AssetLoader::UnLoadAsset(const platform::AssetPtr& asset) {
    if (!asset) {
        Error("/UnLoadAsset()/参数 asset==null ,请检查！");
        return false;
    }
    // The caches are not touched here. If the asset is cached, the next request for it finds the
    // entry destroyed, drops it and loads again. The true result means that the unload was asked
    // for.
    platform::Resources::UnloadAsset(asset);
    return true;
}

bool AssetLoader::Contains(const std::string& name) const {
    return _CurrentAssetBundle->Contains(name);
}

std::vector<std::string> AssetLoader::RetriveAllAssetName() const {
    return _CurrentAssetBundle->GetAllAssetNames();
}

std::vector<platform::AssetPtr> AssetLoader::LoadAllAssets() {
    // This goes past both caches: nothing is looked up in them or added.
    return _CurrentAssetBundle->LoadAllAssets();
}

void AssetLoader::Dispose() {
    _AssetCache.clear();
    _SubAssetCache.clear();
    // With false, objects already loaded from the archive stay usable by whoever holds them;
    // DisposeALL passes true, which destroys them as well.
    _CurrentAssetBundle->Unload(false);
}

void AssetLoader::DisposeALL() {
    _AssetCache.clear();
    _SubAssetCache.clear();
    _CurrentAssetBundle->Unload(true);
}

}  // namespace QXGameFramework::AssetHelper
