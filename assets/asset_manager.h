#pragma once
// AssetManager: the single entry for loading assets by group, archive and
// object name. The play mode decides where assets come from: the
// development asset database (UseAssetDatabase, the starting mode), which is
// not part of the running system, so its loads yield nothing and its
// archive loads report at once; or, for every other value, the packed
// archives of the build through the archive manager. Each call reads the
// mode once, when it is made. The archive file of a bundle is always
// bundleName + ".ab". Creating the manager creates the archive registry.
//
// Threading: main thread; a component singleton, whose routines run on its
// own component.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assets/single_ab_loader.h"
#include "core/mono_singleton.h"
#include "platform/archives/asset.h"
#include "platform/archives/sprite.h"
#include "platform/archives/sprite_atlas.h"

namespace QXGameFrameworkHelper::AssetHelper {

using QXGameFramework::AssetHelper::DelegateLoadComplete;
using QXGameFramework::AssetHelper::SingleABLoader;

enum class PlayMode : std::uint8_t { UseAssetDatabase = 1, UseExistingBuild = 2 };

class AssetManager : public QXGameFramework::Core::MonoSingleton<AssetManager> {
  public:
    static PlayMode CurPlayMode;
    static constexpr std::string_view _AssetDatabaseRootPath = "Assets/GameRes";

    void Init() override;

    // Archive mode: starts the pack load of fileName/bundleName.ab on the
    // manager and returns; the callback receives every archive name opened
    // by a new group. Database mode: calls back at once with that name.
    static void LoadAssetBundle(const std::string& fileName, const std::string& bundleName,
                                DelegateLoadComplete callBackFunc);
    // The same with per-archive callbacks.
    static void LoadAssetBundleEX(const std::string& fileName, const std::string& bundleName,
                                  DelegateLoadComplete callBackFunc);
    static void DisposeAssetBundle(const std::string& fileName, bool unloadAllLoadedObjects);

    // The asset of type T (or derived) named objectName, or null. In archive
    // mode suffix and ifUseBundleName play no part.
    template <class T>
    static std::shared_ptr<T> LoadObject(const std::string& fileName, const std::string& bundleName,
                                         const std::string& objectName, bool ifCache = true,
                                         const std::string& suffix = {},
                                         bool ifUseBundleName = false) {
        return platform::AssetAs<T>(LoadObject(fileName, bundleName, objectName, ifCache, suffix,
                                               ifUseBundleName, &platform::IsAssetOf<T>));
    }
    static platform::AssetPtr LoadObject(const std::string& fileName, const std::string& bundleName,
                                         const std::string& objectName, bool ifCache,
                                         const std::string& suffix, bool ifUseBundleName,
                                         platform::AssetTypeTest test);

    // A sub-object of exactly type T (a sprite of a sheet), or null, also
    // when no loader holds the archive.
    template <class T>
    static std::shared_ptr<T> LoadObjectFromAssetBundleSubAssets(const std::string& fileName,
                                                                 const std::string& bundleName,
                                                                 const std::string& subAssetsName,
                                                                 const std::string& objectName,
                                                                 bool isCache = true,
                                                                 const std::string& suffix = {}) {
        return platform::AssetAs<T>(
            LoadObjectFromAssetBundleSubAssets(fileName, bundleName, subAssetsName, objectName,
                                               isCache, suffix, &platform::IsExactlyAssetOf<T>));
    }
    static platform::AssetPtr LoadObjectFromAssetBundleSubAssets(
        const std::string& fileName, const std::string& bundleName,
        const std::string& subAssetsName, const std::string& objectName, bool isCache,
        const std::string& suffix, platform::AssetTypeTest exactTest);

    // The sprite objectName of the atlas spriteAtlasName, or null (also when
    // the atlas is not found).
    static std::shared_ptr<platform::Sprite> LoadSpriteFromSpriteAtlas(
        const std::string& fileName, const std::string& bundleName,
        const std::string& spriteAtlasName, const std::string& objectName, bool ifCache = true);
    // The atlas itself, from the archives whatever the mode.
    static std::shared_ptr<platform::SpriteAtlas> LoadSpriteFromSpriteAtlasByAssetBundleTest(
        const std::string& fileName, const std::string& bundleName,
        const std::string& spriteAtlasName, const std::string& objectName, bool ifCache = true);

    // A stand-alone loader of the archive abNameFullPath under the archive
    // root, opened at once (ifAsync false) or by a routine on the manager.
    // It belongs to no group and is not in the registry: the caller owns it
    // and disposes it.
    static std::shared_ptr<SingleABLoader> LoadSingleABLoader(const std::string& abNameFullPath,
                                                              DelegateLoadComplete loadComplete,
                                                              bool ifAsync);

    // The development database path of a LoadObject call (nothing reads it).
    static std::string DatabasePath(const std::string& fileName, const std::string& bundleName,
                                    const std::string& objectName, const std::string& suffix,
                                    bool ifUseBundleName);

  private:
    static bool ArchiveMode() { return CurPlayMode != PlayMode::UseAssetDatabase; }
    static void StartPackLoad(const std::string& fileName, const std::string& bundleName,
                              DelegateLoadComplete callBackFunc, bool perArchive);
};

}  // namespace QXGameFrameworkHelper::AssetHelper
