/*
 * Turns group, bundle and object names into calls on the AssetBundleMgr singleton, or on a
 * separate loader for a single archive. CurPlayMode gates most entry points: in database mode they
 * yield null, do nothing or call back at once, without touching the archives. Both pack loads go
 * through StartPackLoad, whose routines, like the asynchronous single load, run on the manager
 * instance and so need one to exist.
 */
#include "assets/asset_manager.h"

#include "assets/ab_info.h"
#include "assets/asset_bundle_mgr.h"

namespace QXGameFrameworkHelper::AssetHelper {

using QXGameFramework::AssetHelper::ABInfo;
using QXGameFramework::AssetHelper::AssetBundleMgr;

PlayMode AssetManager::CurPlayMode = PlayMode::UseAssetDatabase;

namespace {
// Added here, so callers give the bare bundle name: "icons" becomes "icons.ab". LoadSingleABLoader
// does not add it and uses its path as given.
const std::string kArchiveSuffix = ".ab";
}  // namespace

void AssetManager::Init() {
    ABInfo::GetInstance();
}

void AssetManager::LoadAssetBundle(const std::string& fileName, const std::string& bundleName,
                                   DelegateLoadComplete callBackFunc) {
    StartPackLoad(fileName, bundleName, std::move(callBackFunc), false);
}

void AssetManager::LoadAssetBundleEX(const std::string& fileName, const std::string& bundleName,
                                     DelegateLoadComplete callBackFunc) {
    StartPackLoad(fileName, bundleName, std::move(callBackFunc), true);
}

void AssetManager::StartPackLoad(const std::string& fileName, const std::string& bundleName,
                                 DelegateLoadComplete callBackFunc, bool perArchive) {
    std::string archive = bundleName + kArchiveSuffix;
    if (!ArchiveMode()) {
        // Runs inside the caller's own call, before it returns: group "ui" and bundle "icons" give
        // "ui/icons.ab". The check is needed because calling an empty std::function throws.
        if (callBackFunc) callBackFunc(fileName + "/" + archive);
        return;
    }
    auto* self = GetInstance();
    auto* mgr = AssetBundleMgr::GetInstance();
    // Without either singleton no routine starts and the callback is not called.
    if (!self || !mgr) return;
    // Only the chosen arm is evaluated, so callBackFunc is moved from once.
    self->StartCoroutine(
        perArchive ? mgr->LoadAssetBundlePackEx(fileName, archive, std::move(callBackFunc))
                   : mgr->LoadAssetBundlePack(fileName, archive, std::move(callBackFunc)));
}

void AssetManager::DisposeAssetBundle(const std::string& fileName, bool unloadAllLoadedObjects) {
    if (!ArchiveMode()) return;
    if (auto* mgr = AssetBundleMgr::GetInstance())
        mgr->DisposeAllAssets(fileName, unloadAllLoadedObjects);
}

std::string AssetManager::DatabasePath(const std::string& fileName, const std::string& bundleName,
                                       const std::string& objectName, const std::string& suffix,
                                       bool ifUseBundleName) {
    // "ui", "icons", "star", ".png" give "Assets/GameRes/ui/icons/star.png" with ifUseBundleName,
    // else "Assets/GameRes/ui/star.png". The suffix must bring its own dot.
    return std::string(_AssetDatabaseRootPath) + "/" + fileName + "/" +
           (ifUseBundleName ? bundleName + "/" : std::string()) + objectName + suffix;
}

// The type arrives as a test instead of a template parameter, so one body serves every T; the
// header's template casts the result.
platform::AssetPtr AssetManager::LoadObject(const std::string& fileName,
                                            const std::string& bundleName,
                                            const std::string& objectName, bool ifCache,
                                            const std::string& /*suffix*/, bool /*ifUseBundleName*/,
                                            platform::AssetTypeTest test) {
    // The development asset database is not part of the running system.
    if (!ArchiveMode()) return nullptr;
    auto* mgr = AssetBundleMgr::GetInstance();
    return mgr ? mgr->LoadResource(fileName, bundleName + kArchiveSuffix, objectName, ifCache, test)
               : nullptr;
}

platform::AssetPtr AssetManager::LoadObjectFromAssetBundleSubAssets(
    const std::string& fileName, const std::string& bundleName, const std::string& subAssetsName,
    const std::string& objectName, bool isCache, const std::string& /*suffix*/,
    platform::AssetTypeTest exactTest) {
    if (!ArchiveMode()) return nullptr;
    auto* mgr = AssetBundleMgr::GetInstance();
    // Works in two steps, first the archive's loader, then the sub-object from it. A missing
    // manager becomes a null loader, so one check below covers both cases.
    auto loader = mgr ? mgr->GetSingleABLoader(fileName, bundleName + kArchiveSuffix) : nullptr;
    // No loader holds the archive: the lookup has logged it; nothing to return.
    return loader ? loader->LoadResourceFromAssetBundleSubAsset(subAssetsName, objectName, isCache,
                                                                exactTest)
                  : nullptr;
}

std::shared_ptr<platform::Sprite> AssetManager::LoadSpriteFromSpriteAtlas(
    const std::string& fileName, const std::string& bundleName, const std::string& spriteAtlasName,
    const std::string& objectName, bool ifCache) {
    if (!ArchiveMode()) return nullptr;
    // ifCache covers the atlas only; the sprite is asked of the atlas again on every call.
    auto atlas = LoadObject<platform::SpriteAtlas>(fileName, bundleName, spriteAtlasName, ifCache);
    return atlas ? atlas->GetSprite(objectName) : nullptr;
}

std::shared_ptr<platform::SpriteAtlas> AssetManager::LoadSpriteFromSpriteAtlasByAssetBundleTest(
    const std::string& fileName, const std::string& bundleName, const std::string& spriteAtlasName,
    const std::string& /*objectName*/, bool ifCache) {
    // No mode check comes first, so this reaches the archives even where LoadObject would return
    // null.
    auto* mgr = AssetBundleMgr::GetInstance();
    return mgr ? mgr->LoadResource<platform::SpriteAtlas>(fileName, bundleName + kArchiveSuffix,
                                                          spriteAtlasName, ifCache)
               : nullptr;
}

std::shared_ptr<SingleABLoader> AssetManager::LoadSingleABLoader(const std::string& abNameFullPath,
                                                                 DelegateLoadComplete loadComplete,
                                                                 bool ifAsync) {
    auto loader = std::make_shared<SingleABLoader>(abNameFullPath, std::move(loadComplete));
    // An asynchronous loader may still be opening when it is returned, so wait for loadComplete
    // before using it. Without a manager instance no routine starts, yet the loader is still
    // returned.
    if (ifAsync) {
        if (auto* self = GetInstance()) self->StartCoroutine(loader->LoadAssetBundleLocalAsync());
    } else {
        loader->LoadAssetBundleLocalSync();
    }
    return loader;
}

}  // namespace QXGameFrameworkHelper::AssetHelper
