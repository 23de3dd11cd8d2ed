#include "mvvm/asset_bundle_view_locator.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "assets/asset_manager.h"
#include "core/extensions.h"

namespace QX4Views::Locator {

using QXGameFrameworkHelper::AssetHelper::AssetManager;

AssetBundleViewLocator::TemplatePtr AssetBundleViewLocator::GetOjectFromAssetBundle(
    const std::string& name) {
    static const std::vector<std::string> kSlash{"/"};
    auto parts = QXGameFramework::Core::Extensions::StringSplitRemoveEmptyEntries(name, kSlash);
    if (parts.size() < 2)
        throw std::out_of_range("the view name " + name + " has no group and object parts");
    std::string group = parts[0];
    std::transform(group.begin(), group.end(), group.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return AssetManager::LoadObject<platform::ObjectTemplate>(group, group, parts[1], false,
                                                              ".prefab", false);
}

AssetBundleViewLocator::ComponentRef AssetBundleViewLocator::DoLoadView(const ViewType& type,
                                                                        const std::string& name) {
    auto key = Normalize(name);
    auto tpl = FindTemplate(key);
    if (!tpl) tpl = CacheTemplate(key, GetOjectFromAssetBundle(key));
    return Instantiate(tpl, type);
}

platform::Routine AssetBundleViewLocator::DoLoad(std::shared_ptr<ViewPromise> promise,
                                                 ViewType type, std::string name,
                                                 WindowManagerRef windowManager) {
    // Nothing here waits: the routine ends within its first step.
    std::string key;
    try {
        key = Normalize(name);
        auto tpl = FindTemplate(key);
        if (!tpl) {
            TemplatePtr loaded;
            try {
                loaded = GetOjectFromAssetBundle(key);
            } catch (const std::out_of_range&) {
                throw std::invalid_argument("the view name " + key +
                                            " needs a group and an object separated by \"/\"");
            }
            tpl = CacheTemplate(key, loaded);
            promise->UpdateProgress(1.0f);
        }
        Finish(*promise, tpl, type, key, windowManager);
    } catch (...) {
        promise->SetException(std::current_exception());
    }
    co_return;
}

}  // namespace QX4Views::Locator
