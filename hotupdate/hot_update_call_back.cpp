#include "hotupdate/hot_update_call_back.h"

#include "hotupdate/hot_update_helper.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_loading.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/modules/assembly.h"

namespace TOLVANE::HotUpdate {

platform::Ref<HotUpdateLauncher> HotUpdateCallBack::hotUpdateLauncher;
std::function<void(int, std::string)> HotUpdateCallBack::dllProgressCallBack;
std::function<void(int, const std::string&)> HotUpdateCallBack::dllProgressObserver;
std::function<void(const std::string&)> HotUpdateCallBack::chainFailedCallBack;

void HotUpdateCallBack::AddDllProgressCallBack() {
    auto loading = platform::FindObjectOfType<HotUpdateLoading>();
    if (!loading) {
        platform::Log::Warning("HotUpdate: no loading screen in the scene; progress is not shown");
        return;
    }
    dllProgressCallBack = [loading](int n, std::string name) {
        if (auto l = loading.get()) l->RefreshDllProgress(n, std::move(name));
    };
}

void HotUpdateCallBack::OnCompleteAotMetadataPreLoad() {
    platform::Log::Info("HotUpdate:OnCompleteAotMetadataPreLoad");
}

void HotUpdateCallBack::OnCompleteCheckDll() {
    platform::Log::Info("HotUpdate:OnCompleteCheckDll");
}

void HotUpdateCallBack::OnDownloadConfigFailed() {
    platform::Log::Info("HotUpdate:OnDownloadConfigFailed");
}

void HotUpdateCallBack::OnDownloadConfigSuccess() {
    platform::Log::Info("HotUpdate:OnDownloadConfigSuccess");
}

void HotUpdateCallBack::OnLoadDllFinish() {
    platform::Log::Info("HotUpdate:OnLoadDllFinish");
    if (auto loading = platform::FindObjectOfType<HotUpdateLoading>()) {
        loading->RemoveHotUpdateLoading();
    } else {
        platform::Log::Warning("HotUpdate: no loading screen to remove");
    }
    auto& manager = HotUpdateManager::Instance();
    HotUpdateHelper::HotAssembly()["GameHotUpdate"] = manager.GetAssembly("GameHotUpdate");

    auto game = manager.GetAssembly("GameMain");
    auto type = game ? game->GetType("GameMain.Launcher") : std::nullopt;
    if (!type) {
        ChainFailed("HotUpdate: the game module has no type GameMain.Launcher");
        return;
    }
    auto launcher = hotUpdateLauncher.get();
    auto uiRoot =
        launcher ? launcher->gameObject()->Find("UIRoot") : platform::Ref<platform::SceneObject>();
    if (!uiRoot) {
        ChainFailed("HotUpdate: the launcher has no child UIRoot for GameMain.Launcher");
        return;
    }
    if (!uiRoot->AddComponent(platform::ComponentType{type->fullName, type->factory}))
        ChainFailed("HotUpdate: GameMain.Launcher could not be added to UIRoot");
}

void HotUpdateCallBack::ChainFailed(const std::string& why) {
    platform::Log::Error(why);
    if (chainFailedCallBack) chainFailedCallBack(why);
}

}  // namespace TOLVANE::HotUpdate
