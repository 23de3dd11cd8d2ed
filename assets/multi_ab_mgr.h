#pragma once
// MultiABMgr: one archive group, named after a folder of the archive root.
// It loads archives with their dependencies (as the manifest lists them,
// dependencies first), owns the loaders it created and tells of every
// archive that opens: through one group callback, or through callbacks
// registered per archive name (only for the archives asked for, never for
// their dependencies). Texts are logged at error level after the full type
// name.
//
// Asking again for an archive the group has a loader for runs that loader's
// open again, also while the group's first open is still running: the engine
// refuses a second open of an archive it holds (logged by the loader, nothing
// called), and only the open that succeeds is told. An archive that another
// group has open (or is opening) costs one frame, creates nothing and calls
// nothing. Once the group is released, loads still running through it stop,
// call nothing and release what they were opening.
//
// Threading: main thread. Groups are shared (std::shared_ptr); a running
// load keeps its group alive.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/ab_relation.h"
#include "assets/single_ab_loader.h"
#include "platform/archives/asset.h"
#include "platform/engine/routine.h"

namespace QXGameFramework::AssetHelper {

class MultiABMgr : public std::enable_shared_from_this<MultiABMgr> {
  public:
    // A group with one group callback.
    MultiABMgr(std::string fileName, std::string abName,
               DelegateLoadComplete loadAllABPackCompleteHandle);
    // A group with per-archive callbacks.
    MultiABMgr(std::string fileName, std::string abName);

    platform::Routine LoadAssetBundle(std::string abName);
    platform::Routine LoadAssetBundle(std::string abName,
                                      DelegateLoadComplete loadAllABPackCompleteHandle);
    platform::Routine LoadDependenceAB(std::string abName, std::string refName);
    void OnSingleABLoaded(const std::string& abName);

    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& abName, const std::string& assetName,
                                    bool isCache) {
        return platform::AssetAs<T>(
            LoadResource(abName, assetName, isCache, &platform::IsAssetOf<T>));
    }
    platform::AssetPtr LoadResource(const std::string& abName, const std::string& assetName,
                                    bool isCache, platform::AssetTypeTest test);
    std::shared_ptr<SingleABLoader> GetSingleABLoaderFromMultiABMgr(
        const std::string& abName) const;
    void DisposeAllAsset(bool unloadAllLoadedObjects);

    const std::string& FileName() const { return _FileName; }
    const std::string& MainABName() const { return _MainABName; }
    bool UseGroupHandle() const { return _UseGroupHandle; }
    const ABRelation* Relation(const std::string& abName) const;
    const std::shared_ptr<SingleABLoader>& LastSingleABLoader() const {
        return _LastSingleABLoader;
    }

  private:
    platform::Routine Load(std::string abName, DelegateLoadComplete callback, bool perArchive);

    std::shared_ptr<SingleABLoader> _LastSingleABLoader;
    std::map<std::string, std::shared_ptr<SingleABLoader>, std::less<>> _LoaderByABName;
    std::string _FileName;
    std::string _MainABName;
    std::map<std::string, ABRelation, std::less<>> _RelationByABName;
    DelegateLoadComplete _GroupCompleteHandle;
    bool _UseGroupHandle;
    std::map<std::string, DelegateLoadComplete, std::less<>> _HandleByABName;
    // Set by DisposeAllAsset: loads still running end without opening more.
    bool _Disposed = false;
    bool _DisposedWithObjects = false;
};

}  // namespace QXGameFramework::AssetHelper
