// Demo step of the asset loading: switches to the build's archives, loads
// group ui's archive main with its dependencies (common/base, common/icons)
// and prints each archive as it opens, then what it loaded from them: a
// text, a CSV table's first line, a sprite of a sheet, a sprite of an atlas,
// an audio clip and an object template instantiated into the scene.

#include <cstdio>
#include <memory>
#include <string>

#include "assets/asset_manager.h"
#include "demo/GameMain/demo_step.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/sprite.h"
#include "platform/archives/text_asset.h"

namespace {

using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

void ShowLoaded() {
    auto title = AssetManager::LoadObject<platform::TextAsset>("ui", "main", "Title");
    auto items = AssetManager::LoadObject<platform::TextAsset>("ui", "main", "Items");
    auto coin = AssetManager::LoadObjectFromAssetBundleSubAssets<platform::Sprite>(
        "common", "icons", "icons", "coin");
    auto star = AssetManager::LoadSpriteFromSpriteAtlas("common", "icons", "badges", "star");
    auto click = AssetManager::LoadObject<platform::AudioClip>("common", "base", "Click");
    auto shop = AssetManager::LoadObject<platform::ObjectTemplate>("ui", "main", "Shop");
    auto instance = shop ? shop->Instantiate() : platform::Ref<platform::SceneObject>();
    std::printf(
        "[assets] loaded: title \"%s\", items \"%s\", sprite %s, atlas sprite %s, clip %s "
        "%.2f s, template %s with %zu children\n",
        title ? FirstLine(title->text()).c_str() : "-",
        items ? FirstLine(items->text()).c_str() : "-", coin ? coin->name().c_str() : "-",
        star ? star->name().c_str() : "-", click ? click->name().c_str() : "-",
        click ? click->length() : 0.0f, instance ? instance->name().c_str() : "-",
        instance ? instance->ChildCount() : size_t{0});
    std::fflush(stdout);
}

QX_DEMO_STEP("30-assets", [](platform::Behaviour&) {
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    // The icons are read through group ui, which opened them as dependencies.
    AssetManager::LoadAssetBundle("ui", "main", [](const std::string& abName) {
        std::printf("[assets] archive opened: %s\n", abName.c_str());
        std::fflush(stdout);
        if (abName == "ui/main.ab") ShowLoaded();
    });
});

}  // namespace
