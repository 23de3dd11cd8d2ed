// Demo step of view location and localization: gives the addressable-asset
// system a catalog with one window and two localization texts, makes the
// game's window container under UIRoot, opens the window through
// QXAddressableUIViewLocator's awaitable task and shows it; then fills the
// localization service for the player's culture (--culture) from an XML
// text in the archive localization/default and from the addressable texts
// (the default folder, and the fr folder over it for French) and prints a
// text of each.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_manager.h"
#include "demo/GameMain/demo_step.h"
#include "mvvm/localization_text_asset_provider.h"
#include "mvvm/qx_addressable_ui_view_locator.h"
#include "mvvm/qx_xml_addressable_data_provider.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/component_registry.h"
#include "platform/mvvm/localization.h"
#include "platform/mvvm/task.h"
#include "platform/mvvm/window.h"
#include "platform/mvvm/window_container.h"

namespace GameMain {

class DemoWindow : public platform::mvvm::Window {};

}  // namespace GameMain

namespace {

using QX4Views::Locator::QXAddressableUIViewLocator;

const char* kCatalog = R"({"entries": [
  {"address": "UI/DemoWindow.prefab", "type": "prefab", "frames": 2,
   "prefab": {"name": "DemoWindow", "components": ["GameMain.DemoWindow"],
              "children": [{"name": "Title"}, {"name": "Close"}]}},
  {"address": "loc/default/ui.xml", "type": "text", "labels": ["loc"],
   "text": "<resources><string name=\"window.title\">Settings</string></resources>"},
  {"address": "loc/fr/ui.xml", "type": "text", "labels": ["loc"],
   "text": "<resources><string name=\"window.title\">Paramètres</string></resources>"}]})";

platform::mvvm::Task<> ShowTitles() {
    using QXGameFrameworkHelper::AssetHelper::AssetManager;
    // The archive text: group localization's archive default, opened first.
    AssetManager::CurPlayMode = QXGameFrameworkHelper::AssetHelper::PlayMode::UseExistingBuild;
    auto opened = std::make_shared<bool>(false);
    AssetManager::LoadAssetBundle("localization", "default",
                                  [opened](const std::string&) { *opened = true; });
    platform::mvvm::WaitUntilAwaiter archiveOpen(platform::WaitUntil{[opened] { return *opened; }});
    co_await archiveOpen;

    auto& localization = platform::mvvm::Localization::Current();
    localization.AddDataProvider(
        std::make_shared<QX4Views::LocalizationTextAssetProvider>(std::vector<std::string>{"ui"}));
    localization.AddDataProvider(
        std::make_shared<QX4Views::Localizations::QXXmlAddressableDataProvider>("loc"));
    auto refresh = localization.Refresh();
    co_await refresh;
    std::printf(
        "[mvvm] culture %s: window.title \"%s\" (addressable), shop.name \"%s\" (archive)\n",
        localization.GetCultureInfo().Name().c_str(),
        localization.GetText("window.title", "?").c_str(),
        localization.GetText("shop.name", "?").c_str());
    std::fflush(stdout);
}

platform::mvvm::Task<> OpenWindow(std::shared_ptr<QXAddressableUIViewLocator> locator) {
    try {
        auto window =
            co_await locator->LoadWindowTask<GameMain::DemoWindow>("UI/DemoWindow.prefab");
        auto manager = window->WindowManager();
        if (manager) manager->Show(window);
        std::printf(
            "[mvvm] window %s opened by the addressable locator under %s, %zu children, %s\n",
            window->gameObject()->name().c_str(), window->gameObject()->parent()->Path().c_str(),
            window->gameObject()->ChildCount(), window->Visible() ? "shown" : "hidden");
    } catch (const std::exception& e) {
        std::printf("[mvvm] the window did not open: %s\n", e.what());
    }
    std::fflush(stdout);
    auto titles = ShowTitles();
    co_await titles;
}

QX_DEMO_STEP("90-mvvm", [](platform::Behaviour& launcher) {
    platform::ComponentRegistry::Register<GameMain::DemoWindow>("GameMain.DemoWindow");
    platform::Addressables::LoadCatalog(kCatalog);
    QXAddressableUIViewLocator::windowContainer =
        platform::mvvm::WindowContainer::Create("Windows", launcher.gameObject());
    OpenWindow(std::make_shared<QXAddressableUIViewLocator>());
});

}  // namespace
