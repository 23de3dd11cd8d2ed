// Demo step of the addressable catalog manager: the content server offers a
// new catalog (three assets, one with a guid key of 32 characters, which the
// manager does not take) and lacks the voice archive; the manager applies
// the catalog, measures its keys, downloads the ones that need it and prints
// which were needed and which failed, then the size each key still needs.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "demo/GameMain/demo_step.h"
#include "platform/addressables/addressables.h"

namespace {

using QXGameFrameworkHelper::AssetHelper::AddressableManager;

const char* kContent = R"({"entries": [
  {"address": "Event/Banner", "type": "text", "text": "Winter event", "labels": ["event"],
   "guid": "9b1f0c2d3e4a5b6c7d8e9f0a1b2c3d4e", "bundles": ["event_art", "event_shared"]},
  {"address": "Event/Voice", "type": "text", "text": "voice", "labels": ["event"],
   "bundles": ["event_voice", "event_shared"]},
  {"address": "Event/Rules", "type": "text", "text": "rules"}],
 "bundles": {"event_art": {"size": 245760, "frames": 3},
             "event_voice": {"size": 1048576, "frames": 4},
             "event_shared": {"size": 65536, "frames": 1}}})";

std::string Join(const std::vector<std::string>& keys) {
    std::string out;
    for (auto& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out.empty() ? "-" : out;
}

platform::Routine UpdateContent() {
    co_yield AddressableManager::GetInstance()->CheckForCatalogUpdates();
    std::printf("[addressables] catalog applied, keys to check: %s\n",
                Join(AddressableManager::GetInstance()->DownLoadKeyList()).c_str());
    std::fflush(stdout);
    co_yield AddressableManager::GetInstance()->CheckPreload();
    auto sizes = std::make_shared<std::vector<std::string>>();
    AddressableManager::CheckAssets(
        {"Event/Banner", "Event/Voice"}, [sizes](const std::string& key, std::int64_t size) {
            sizes->push_back(key + " " + std::to_string(size) + " bytes");
            if (sizes->size() < 2) return;
            std::printf("[addressables] still to download: %s\n", Join(*sizes).c_str());
            std::fflush(stdout);
        });
}

QX_DEMO_STEP("35-addressables", [](platform::Behaviour& launcher) {
    platform::Addressables::PublishCatalog("event-content", kContent);
    platform::Addressables::SetBundleServed("event_voice", false);
    auto* manager = AddressableManager::GetInstance();
    manager->FinishCallback = [](const std::vector<std::string>& needed,
                                 const std::vector<std::string>& failed) {
        std::printf("[addressables] preload finished: needed %s; failed %s\n", Join(needed).c_str(),
                    Join(failed).c_str());
        std::fflush(stdout);
    };
    launcher.StartCoroutine(UpdateContent());
});

}  // namespace
