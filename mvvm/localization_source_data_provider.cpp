#include "mvvm/localization_source_data_provider.h"

#include "assets/asset_manager.h"
#include "mvvm/localization_merge.h"
#include "platform/engine/log.h"

namespace QX4Views {

using platform::mvvm::LocalizationSourceAsset;
using platform::mvvm::LocalizedData;
using platform::mvvm::Task;
using QXGameFrameworkHelper::AssetHelper::AssetManager;

const std::shared_ptr<platform::mvvm::ILog> LocalizationSourceDataProvider::log =
    platform::mvvm::LogManager::GetLogger("QX4Views.LocalizationSourceDataProvider");

// An error met while loading (a source asset that cannot be read) is raised
// by Load itself, so a caller's try/catch around the call sees it; no task
// is returned then.
Task<LocalizedData> LocalizationSourceDataProvider::Load(const platform::mvvm::CultureInfo&) {
    std::vector<std::shared_ptr<LocalizationSourceAsset>> assets;
    for (auto& name : sourceArr)
        if (auto asset = AssetManager::LoadObject<LocalizationSourceAsset>(
                "localization", "default", name, false, ".asset", true))
            assets.push_back(std::move(asset));
    LocalizedData dict;
    if (assets.empty())
        platform::Log::Error("LocalizationSourceDataProvider err");
    else
        MergeSources(dict, assets, *log);
    return Task<LocalizedData>::FromResult(std::move(dict));
}

}  // namespace QX4Views
