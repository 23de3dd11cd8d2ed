#pragma once
// AssetBundleMgr: the archive manager. Keeps the archive groups by name,
// starts the manifest load when it is made, runs pack loads (an archive with
// its dependencies into a group) once the manifest is there, finds assets in
// the loaded archives and releases whole groups. When the manifest cannot be
// loaded, waiting pack loads end with an error line. Texts are logged at
// error level after the full type name.
//
// Threading: main thread; a component singleton, whose routines run on its
// own component.

#include <map>
#include <memory>
#include <string>

#include "assets/multi_ab_mgr.h"
#include "assets/single_ab_loader.h"
#include "core/mono_singleton.h"
#include "platform/archives/archive_manifest.h"
#include "platform/archives/asset.h"
#include "platform/engine/routine.h"

namespace QXGameFramework::AssetHelper {

class AssetBundleMgr : public QXGameFramework::Core::MonoSingleton<AssetBundleMgr> {
  public:
    void Init() override;

    // Archive fileName + "/" + abCellName with its dependencies into group
    // fileName; a group made here calls loadAllCompleteHandle for every
    // archive that opens through it.
    platform::Routine LoadAssetBundlePack(std::string fileName, std::string abCellName,
                                          DelegateLoadComplete loadAllCompleteHandle);
    // The same; a group made here has per-archive callbacks, and the
    // callback is registered for this archive only (also in an existing
    // group made with a group callback, which then tells both).
    platform::Routine LoadAssetBundlePackEx(std::string fileName, std::string abCellName,
                                            DelegateLoadComplete loadAllCompleteHandle);

    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& fileName, const std::string& abCellName,
                                    const std::string& assetName, bool isCache) {
        return platform::AssetAs<T>(
            LoadResource(fileName, abCellName, assetName, isCache, &platform::IsAssetOf<T>));
    }
    platform::AssetPtr LoadResource(const std::string& fileName, const std::string& abCellName,
                                    const std::string& assetName, bool isCache,
                                    platform::AssetTypeTest test);
    // The loader of fileName + "/" + abCellName in any group, or null.
    std::shared_ptr<SingleABLoader> GetSingleABLoader(const std::string& fileName,
                                                      const std::string& abCellName);
    void DisposeAllAssets(const std::string& fileName, bool unloadAllLoadedObjects);

    std::shared_ptr<MultiABMgr> GetGroup(const std::string& fileName) const;

  private:
    platform::Routine PackLoad(std::string fileName, std::string abCellName,
                               DelegateLoadComplete callback, bool perArchive);

    std::map<std::string, std::shared_ptr<MultiABMgr>, std::less<>> _MultiABMgrByFile;
    std::shared_ptr<platform::ArchiveManifest> _ManifestObj;
};

}  // namespace QXGameFramework::AssetHelper
