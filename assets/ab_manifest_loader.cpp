/*
 * Loads the manifest archive through a coroutine and answers dependency questions from the
 * manifest object it holds. One shared instance, made on first use, carries the archive, the
 * object and two flags. A caller starts the load routine, polls the flags frame by frame and asks
 * afterwards, because before the load a query gives null or an empty list.
 */
#include "assets/ab_manifest_loader.h"

#include "assets/ab_define.h"
#include "assets/path_tools.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace QXGameFramework::AssetHelper {

namespace {

const std::string kType = "QXGameFramework.AssetHelper.ABManifestLoader";

// A function-local static is built at the first call, so it does not depend on the start-up order
// of other files.
std::shared_ptr<ABManifestLoader>& Instance() {
    static std::shared_ptr<ABManifestLoader> instance;
    return instance;
}

}  // namespace

ABManifestLoader::ABManifestLoader() {
    auto* player = platform::Player::CurrentOrNull();
    std::filesystem::path packaged =
        player ? player->app().packagedDataPath : std::filesystem::path();
    // The build name is used twice, as the folder and as the file in it. Without a player the path
    // stays relative.
    _StrManifestPath =
        (packaged / PathTools::GetBuildABName() / PathTools::GetBuildABName()).string();
}

ABManifestLoader::~ABManifestLoader() = default;

ABManifestLoader* ABManifestLoader::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance = std::make_shared<ABManifestLoader>();
    return instance.get();
}

void ABManifestLoader::DestroyInstance() {
    if (auto& instance = Instance()) {
        instance->Dispose();
        instance.reset();
    }
}

platform::Routine ABManifestLoader::LoadMainifestFileLocal() {
    auto self = shared_from_this();  // the routine outlives a DestroyInstance
    // Loaded once per run: a second start (a re-created archive manager)
    // must not replace the open manifest archive with a refused second open.
    if (_IsLoadFinish || (_ManifestBundle && _ManifestBundle->IsOpen())) co_return;
    _IsLoadFailed = false;  // an earlier attempt's failure is not this one's
    _ManifestBundle = platform::PackedArchive::LoadFromFile(_StrManifestPath);
    // Both flags read false during this frame, so pack loads that poll them keep waiting.
    co_yield nullptr;
    if (_ManifestBundle) {
        _ManifestObj =
            _ManifestBundle->LoadAsset<platform::ArchiveManifest>(ABDefine::ASSETBUNDLE_MANIFEST);
        // Set even if the archive held no manifest object: the wait ends, and GetABManifest logs
        // the missing object.
        _IsLoadFinish = true;
    } else {
        platform::Log::Info(
            kType +
            "/LoadMainifestFileLocal()/下载出错，请检查！ _StrManifestPath=" + _StrManifestPath);
        _IsLoadFailed = true;
    }
}

std::shared_ptr<platform::ArchiveManifest> ABManifestLoader::GetABManifest() {
    if (!_IsLoadFinish) {
        platform::Log::Info(
            kType + "/GetABManifest()/_IsLoadFinish==false , Manifest没有加载完毕，请检查！");
        return nullptr;
    }
    if (!_ManifestObj || _ManifestObj->IsDestroyed()) {
        platform::Log::Info(kType + "/GetABManifest()/_ManifestObj==null ! 请检查");
        return nullptr;
    }
    return _ManifestObj;
}

std::vector<std::string> ABManifestLoader::RetrivalDependce(const std::string& abName) {
    if (!_ManifestObj || _ManifestObj->IsDestroyed() || abName.empty()) return {};
    return _ManifestObj->GetAllDependencies(abName);
}

void ABManifestLoader::Dispose() {
    // The flags are left as they are, so a finished loader does not load again; DestroyInstance
    // makes room for a fresh one.
    if (_ManifestBundle) _ManifestBundle->Unload(true);
}

}  // namespace QXGameFramework::AssetHelper
