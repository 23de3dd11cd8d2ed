// Demo step of the resource update: the module loads the cached resource
// tables, fetches the group and total tables from the demo's CDN, prints the
// group the player was put into and the tables that updated, then asks for
// one resource of the Items table and prints its state and text. A second
// start finds every table current and the resource in use.

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo/GameMain/demo_step.h"
#include "resupdate/res_download_manager.h"
#include "storage/user_file_data.h"

namespace GameMain {
namespace {

using QXGameFramework::Download::DownloadUnitPtr;
using QXGameFrameworkHelper::Download::AssetState;
using QXGameFrameworkHelper::Download::ResDownloadManager;
using QXGameFrameworkHelper::Tool::UserFileData;

void Say(const std::string& text) {
    std::printf("ResUpdate: %s\n", text.c_str());
    std::fflush(stdout);
}

const char* StateName(AssetState state) {
    switch (state) {
        case AssetState::None:
            return "None";
        case AssetState::NeedUpdate:
            return "NeedUpdate";
        case AssetState::CanUseInUpdate:
            return "CanUseInUpdate";
        case AssetState::CanUse:
            return "CanUse";
    }
    return "?";
}

void AskForBanner(ResDownloadManager& manager) {
    if (auto states = manager.GetAssetState("Items"); states && states->count("banner"))
        Say(std::string("resource banner of Items is ") + StateName(states->at("banner")));
    manager.CreateTwinDir("Items");
    manager.DownloadAsset(
        "Items", "banner",
        [](const DownloadUnitPtr& u, const std::string& msg) {
            Say("resource " + u->name + " failed: " + msg);
        },
        nullptr,
        [](const DownloadUnitPtr& u) {
            std::map<std::string, std::string> urls;
            if (auto* m = ResDownloadManager::GetInstance())
                urls = m->GetLocalAssetUrl("Items", true);
            auto it = urls.find("banner.txt");
            std::string text = "(not in use)";
            if (it != urls.end()) {
                std::ifstream in(it->second);
                std::getline(in, text);
            }
            Say("resource " + u->name + " in use: " + text);
        },
        false);
}

void StartResUpdate(platform::Behaviour&) {
    auto* manager = ResDownloadManager::GetInstance();
    if (!manager) return;
    manager->ReadLocalBackupsConfig(ResDownloadManager::DIR_GROUP_TOTAL_BACKUP);
    manager->ReadLocalResConfig(ResDownloadManager::DIR_LOCAL_RES_CONFIG);
    // The version of every cached table, to tell which ones the chain updates.
    auto cached = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& [name, table] : manager->ResCsvTable) {
        if (table && table->ContainsKey("Version"))
            (*cached)[name] = table->GetDataObject("Version")->GetValue("Version");
    }
    auto done = std::make_shared<bool>(false);
    auto failed = [](const char* what) {
        return [what](const DownloadUnitPtr&, const std::string& msg) {
            Say(std::string(what) + " failed: " + msg);
        };
    };
    manager->GroupErrorCallback = failed("group table");
    manager->TotalErrorCallback = failed("total table");
    manager->ChildErrorCallback = failed("resource table");
    manager->ConfigDownloadOverCallback = [cached, done] {
        if (*done) return;
        *done = true;
        auto* m = ResDownloadManager::GetInstance();
        if (!m) return;
        std::vector<std::string> updated;
        for (const auto& [name, table] : m->ResCsvTable) {
            if (!table || !table->ContainsKey("Version")) continue;
            auto it = cached->find(name);
            if (it == cached->end() ||
                it->second != table->GetDataObject("Version")->GetValue("Version"))
                updated.push_back(name);
        }
        std::ostringstream tables;
        for (const auto& name : updated) tables << (tables.tellp() > 0 ? ", " : "") << name;
        const std::string group =
            UserFileData::GetInstance()->GetStringForKeyExtra(ResDownloadManager::PLAYER_GROUP_KEY);
        Say("player group " + group + ", tables updated: " +
            (updated.empty() ? std::string("none (all current)") : tables.str()));
        AskForBanner(*m);
    };
    manager->StartDownloadGroupConfig();
}

}  // namespace

QX_DEMO_STEP("80-resupdate", StartResUpdate);

}  // namespace GameMain
