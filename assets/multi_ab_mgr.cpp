#include "assets/multi_ab_mgr.h"

#include <exception>

#include "assets/ab_info.h"
#include "assets/ab_manifest_loader.h"
#include "platform/engine/log.h"
#include "platform/resources/resources.h"

namespace QXGameFramework::AssetHelper {

namespace {
const std::string kType = "QXGameFramework.AssetHelper.MultiABMgr";
}  // namespace

MultiABMgr::MultiABMgr(std::string fileName, std::string abName,
                       DelegateLoadComplete loadAllABPackCompleteHandle)
    : _FileName(std::move(fileName)),
      _MainABName(std::move(abName)),
      _GroupCompleteHandle(std::move(loadAllABPackCompleteHandle)),
      _UseGroupHandle(true) {}

MultiABMgr::MultiABMgr(std::string fileName, std::string abName)
    : _FileName(std::move(fileName)), _MainABName(std::move(abName)), _UseGroupHandle(false) {}

platform::Routine MultiABMgr::LoadAssetBundle(std::string abName) {
    return Load(std::move(abName), {}, false);
}

platform::Routine MultiABMgr::LoadAssetBundle(std::string abName,
                                              DelegateLoadComplete loadAllABPackCompleteHandle) {
    return Load(std::move(abName), std::move(loadAllABPackCompleteHandle), true);
}

platform::Routine MultiABMgr::Load(std::string abName, DelegateLoadComplete callback,
                                   bool perArchive) {
    auto self = shared_from_this();  // the group may be disposed while this runs
    if (!_RelationByABName.contains(abName)) _RelationByABName.emplace(abName, ABRelation(abName));
    // A name keeps the first callback registered for it.
    if (perArchive && callback && !_HandleByABName.contains(abName))
        _HandleByABName.emplace(abName, std::move(callback));

    auto deps = ABManifestLoader::GetInstance()->RetrivalDependce(abName);
    for (const auto& dep : deps) {
        if (auto it = _RelationByABName.find(abName); it != _RelationByABName.end())
            it->second.AddDependence(dep);
        co_yield LoadDependenceAB(dep, abName);
        if (_Disposed) co_return;  // released meanwhile: load nothing more
    }

    std::shared_ptr<SingleABLoader> loader;
    if (auto own = _LoaderByABName.find(abName); own != _LoaderByABName.end()) {
        // This group's loader, open, failed or still opening: its open runs
        // again. The engine refuses a second open of an archive it holds, so
        // the loader logs the refusal, keeps its cache and calls nothing.
        loader = own->second;
    } else if (ABInfo::HasInstance() && ABInfo::GetInstance()->AllLoadBundle.contains(abName)) {
        // Opened (or being opened) by another group: this group cannot load
        // from it, so nothing is created and nothing is told; one frame.
        co_yield nullptr;
        co_return;
    } else {
        std::weak_ptr<MultiABMgr> group = self;
        loader = std::make_shared<SingleABLoader>(abName, [group](const std::string& name) {
            if (auto g = group.lock()) g->OnSingleABLoaded(name);
        });
        _LastSingleABLoader = loader;
        _LoaderByABName[abName] = loader;
        ABInfo::GetInstance()->AllLoadBundle[abName] = loader;
    }
    co_yield loader->LoadAssetBundleLocalAsync();
    if (_Disposed && loader->IsOpen()) {
        // The group was released while this archive was opening: release it
        // too, so that it neither stays open nor blocks a later load.
        if (_DisposedWithObjects)
            loader->DisposeALL();
        else
            loader->Dispose();
    }
}

platform::Routine MultiABMgr::LoadDependenceAB(std::string abName, std::string refName) {
    if (auto it = _RelationByABName.find(abName); it != _RelationByABName.end()) {
        it->second.AddReference(refName);
        co_return;
    }
    ABRelation relation(abName);
    relation.AddReference(refName);
    _RelationByABName.emplace(abName, std::move(relation));
    co_yield LoadAssetBundle(abName);
}

void MultiABMgr::OnSingleABLoaded(const std::string& abName) {
    if (_Disposed) return;
    auto keep = weak_from_this().lock();  // a callback may dispose the group
    if (_UseGroupHandle) {
        if (auto handle = _GroupCompleteHandle) handle(abName);
    }
    if (auto it = _HandleByABName.find(abName); it != _HandleByABName.end()) {
        auto handle = it->second;
        handle(abName);
    }
}

platform::AssetPtr MultiABMgr::LoadResource(const std::string& abName, const std::string& assetName,
                                            bool isCache, platform::AssetTypeTest test) {
    auto it = _LoaderByABName.find(abName);
    if (it == _LoaderByABName.end()) {
        platform::Log::Error(
            kType + "/LoadAsset()/找不到AsetBunder包，无法加载资源，请检查！ abName=" + abName +
            " assetName=" + assetName);
        return nullptr;
    }
    return it->second->LoadResource(assetName, isCache, test);
}

std::shared_ptr<SingleABLoader> MultiABMgr::GetSingleABLoaderFromMultiABMgr(
    const std::string& abName) const {
    auto it = _LoaderByABName.find(abName);
    return it == _LoaderByABName.end() ? nullptr : it->second;
}

const ABRelation* MultiABMgr::Relation(const std::string& abName) const {
    auto it = _RelationByABName.find(abName);
    return it == _RelationByABName.end() ? nullptr : &it->second;
}

void MultiABMgr::DisposeAllAsset(bool unloadAllLoadedObjects) {
    auto keep = weak_from_this().lock();
    _Disposed = true;
    _DisposedWithObjects = unloadAllLoadedObjects;
    auto loaders = std::move(_LoaderByABName);
    for (auto& [name, loader] : loaders) {
        try {
            bool wasOpen = loader->IsOpen();
            if (unloadAllLoadedObjects)
                loader->DisposeALL();
            else
                loader->Dispose();
            // A loader whose archive never opened leaves the registry too, so
            // that the archive can be loaded again later in the run.
            if (!wasOpen && ABInfo::HasInstance()) {
                auto& registry = ABInfo::GetInstance()->AllLoadBundle;
                if (auto it = registry.find(name); it != registry.end() && it->second == loader)
                    registry.erase(it);
            }
        } catch (const std::exception& e) {
            platform::Log::Error(kType + "/DisposeAllAsset()/" + e.what());
        }
    }
    _LoaderByABName.clear();
    _RelationByABName.clear();
    _LastSingleABLoader.reset();
    _FileName.clear();
    _MainABName.clear();
    _GroupCompleteHandle = nullptr;
    platform::Resources::UnloadUnusedAssets();
}

}  // namespace QXGameFramework::AssetHelper
