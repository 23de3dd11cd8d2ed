// The configuration chain of ResDownloadManager: group table, the player's
// group, total table and the queue of outdated sub-tables. The resource part
// is in res_download_manager_assets.cpp.

#include "resupdate/res_download_manager.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

#include "core/aes_helper.h"
#include "core/extensions.h"
#include "core/game_def.h"
#include "hotupdate/hot_update_info.h"
#include "net/download_manager.h"
#include "platform/engine/log.h"
#include "resupdate/res_path_guard.h"
#include "resupdate/res_table_rows.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_tool_4qx.h"
#include "storage/user_file_data.h"

namespace QXGameFrameworkHelper::Download {
namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::AesHelper;
using QXGameFramework::Core::Extensions;
using QXGameFramework::Download::DownloadManager;
using Tool::UserFileData;

void Log(const std::string& text) {
    Core::GameDef::DebugLog(ResDownloadManager::TAG, text);
}

ResUpdateSettings& CurrentSettings() {
    static ResUpdateSettings settings;
    return settings;
}

// The names of the groups of "A^70#B^30": the text of each piece before '^'.
std::vector<std::string> GroupNames(const std::string& groupValue) {
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        const size_t end = groupValue.find('#', start);
        const std::string piece = groupValue.substr(start, end - start);
        names.push_back(piece.substr(0, piece.find('^')));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

UserFileData& UserData() {
    auto* data = UserFileData::GetInstance();
    if (!data) throw std::runtime_error("UserFileData is not available");
    return *data;
}

}  // namespace

bool ResDownloadManager::CanDownloadAsset = false;

ResUpdateSettings ResDownloadManager::Settings() {
    return CurrentSettings();
}

void ResDownloadManager::SetSettings(ResUpdateSettings settings) {
    CurrentSettings() = std::move(settings);
}

void ResDownloadManager::ApplySettings(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    auto& current = CurrentSettings();
    if (auto it = settings.find("cdnBaseUrl"); it != settings.end()) {
        if (it->is_string())
            current.cdnBaseUrl = it->get<std::string>();
        else
            platform::Log::Error("ResUpdateSettings: setting cdnBaseUrl ignored: not a text");
    }
    if (auto it = settings.find("maxTableBytes"); it != settings.end()) {
        if (it->is_number_unsigned() && it->get<std::int64_t>() > 0)
            current.maxTableBytes = it->get<std::int64_t>();
        else
            platform::Log::Error(
                "ResUpdateSettings: setting maxTableBytes ignored: not a positive number");
    }
}

void ResDownloadManager::Init() {
    settings_ = CurrentSettings();
    // The path is appended to the base address; the base itself is kept as given.
    std::string base = settings_.cdnBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    GroupConfigUrl = base + GroupConfigPath;
    // Without the internal storage folder every path would be relative to
    // the working folder: the manager then stays without one and refuses
    // every operation.
    rootPath.clear();
    try {
        SDK::SdkTool4QX::GetInstance();
        rootPath = TOLVANE::Tools::Wrapper::QXSDK::GetInternalPath();
    } catch (const std::exception& e) {
        rootPath.clear();
        platform::Log::Error(std::string("ResDownloadManager: no internal storage folder: ") +
                             e.what());
        return;
    }
    if (rootPath.empty()) {
        platform::Log::Error("ResDownloadManager: no internal storage folder");
        return;
    }
    std::error_code ec;
    fs::create_directories(Root() / DIR_GROUP_TOTAL_BACKUP, ec);
    fs::create_directories(Root() / DIR_LOCAL_RES_CONFIG, ec);
}

long long ResDownloadManager::DrawBelow(long long n) {
    if (randomSource_) return randomSource_(n);
    static std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_int_distribution<long long>(0, n - 1)(engine);
}

bool ResDownloadManager::Usable(const char* operation) const {
    if (!rootPath.empty()) return true;
    platform::Log::Error(std::string("ResDownloadManager: ") + operation +
                         " refused: no internal storage folder");
    return false;
}

std::optional<std::string> ResDownloadManager::RefusedAddress(const std::string& url) {
    if (TOLVANE::HotUpdate::HotUpdateInfo::IsAllowedConfigAddress(url)) return std::nullopt;
    return "ResDownloadManager: address refused (plain HTTP only on loopback or with "
           "allowPlainHttpCdn): " +
           url;
}

void ResDownloadManager::ReadLocalBackupsConfig(const std::string& dirName) {
    if (Usable("ReadLocalBackupsConfig")) ReadLocalConfig(dirName);
}

void ResDownloadManager::ReadLocalResConfig(const std::string& dirName) {
    if (Usable("ReadLocalResConfig")) ReadLocalConfig(dirName);
}

void ResDownloadManager::ReadLocalConfig(const std::string& dirName) {
    const fs::path folder = Root() / dirName;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.find(EXCSV) == std::string::npos || file.find(".temp") != std::string::npos)
            continue;
        const std::string name = file.substr(0, file.find('.'));
        ResCsvTable[name] = LoadCSV(name, folder.string());
    }
}

ResDownloadManager::CSVTablePtr ResDownloadManager::LoadCSV(const std::string& name,
                                                            const std::string& rootPath) {
    const fs::path path = fs::path(rootPath) / (name + EXCSV);
    try {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            platform::Log::Error("Load err: " + path.string());
            return nullptr;
        }
        const auto size = fs::file_size(path, ec);
        if (ec || static_cast<std::int64_t>(size) > CurrentSettings().maxTableBytes) {
            platform::Log::Error("Load err: " + path.string() + " is larger than the table limit");
            return nullptr;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        auto plain = AesHelper::Decrypt(bytes);
        if (!plain) return nullptr;
        const std::string text(plain->begin(), plain->end());
        auto table = CSVTable::CreateTable(path.string(), text);
        return table ? CSVTablePtr(std::move(table)) : nullptr;
    } catch (const std::exception& e) {
        platform::Log::Error("Load err: " + path.string() + " " + e.what());
        return nullptr;
    }
}

ResDownloadManager::CSVTablePtr ResDownloadManager::Table(const std::string& name) const {
    auto it = ResCsvTable.find(name);
    return it == ResCsvTable.end() ? nullptr : it->second;
}

void ResDownloadManager::Bind(DownloadUnit& unit,
                              void (ResDownloadManager::*complete)(const DownloadUnitPtr&),
                              void (ResDownloadManager::*error)(const DownloadUnitPtr&,
                                                                const std::string&)) {
    auto self = SelfRef<ResDownloadManager>();
    unit.errorFunc = [self, error](const DownloadUnitPtr& u, const std::string& msg) {
        if (auto* m = self.get()) (m->*error)(u, msg);
    };
    unit.progressFunc = [](const DownloadUnitPtr&, long long, long long) {};
    unit.completeFunc = [self, complete](const DownloadUnitPtr& u) {
        if (auto* m = self.get()) (m->*complete)(u);
    };
}

ResDownloadManager::CSVTablePtr ResDownloadManager::LoadDownloaded(const char* name) {
    const fs::path temp = Root() / RemoteTempDir;
    auto table = LoadCSV(name, temp.string());
    if (!table) {
        // The cached table stays; the unreadable download goes.
        std::error_code ec;
        fs::remove(temp / (std::string(name) + EXCSV), ec);
    }
    return table;
}

bool ResDownloadManager::Submit(const DownloadUnitPtr& unit, bool direct) {
    auto* manager = DownloadManager::GetInstance();
    if (!manager) return false;
    // Every redirect hop must pass the rule the job's own address passed.
    unit->redirectCheck = TOLVANE::HotUpdate::HotUpdateInfo::AddressRule();
    manager->RemoveAllList(unit->name);
    if (direct)
        manager->DownloadRoutineHandlerFileDirect(unit, true);
    else
        manager->DownloadRoutineHandlerFile(unit, true);
    return manager->allJob().Find(unit).has_value();
}

void ResDownloadManager::StartDownloadGroupConfig() {
    if (!Usable("StartDownloadGroupConfig")) {
        auto unit = std::make_shared<DownloadUnit>();
        unit->name = GroupConfigName;
        OnGroupError(unit, "ResDownloadManager: no internal storage folder");
        return;
    }
    if (chainInFlight_) {
        Log("GroupConfig is downloading already");
        return;
    }
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = GroupConfigName;
    unit->downUrl = GroupConfigUrl;
    unit->savePath = (Root() / RemoteTempDir / (std::string(GroupConfigName) + EXCSV)).string();
    unit->clearTempFile = true;
    unit->isS3md5 = true;
    unit->autoDownloadAfterError = true;
    unit->maxBytes = settings_.maxTableBytes;
    Bind(*unit, &ResDownloadManager::OnGroupComplete, &ResDownloadManager::OnGroupError);
    if (auto why = RefusedAddress(unit->downUrl)) {
        platform::Log::Error(*why);
        OnGroupError(unit, *why);
        return;
    }
    chainInFlight_ = true;
    if (!Submit(unit, false)) OnGroupError(unit, "the download manager refused GroupConfig");
}

void ResDownloadManager::OnGroupError(const DownloadUnitPtr& unit, const std::string& msg) {
    chainInFlight_ = false;
    if (GroupErrorCallback) GroupErrorCallback(unit, msg);
}

void ResDownloadManager::OnGroupComplete(const DownloadUnitPtr& unit) {
    Log("GroupConfig 下载完成");
    auto fresh = LoadDownloaded(GroupConfigName);
    if (!fresh) {
        OnGroupError(unit, "GroupConfig cannot be read: " + unit->savePath);
        return;
    }
    bool accept = true;
    if (auto old = Table(GroupConfigName)) {
        const int newVersion = ResTableRows::IntCell(*fresh, "RemoteVersion", "Value");
        const int oldVersion = ResTableRows::IntCell(*old, "RemoteVersion", "Value");
        Log("GroupConfig版本 newVersion:" + std::to_string(newVersion) +
            " oldVersion:" + std::to_string(oldVersion));
        accept = oldVersion < newVersion;
    }
    if (accept) SaveBigVersionConfig(RemoteTempDir, DIR_GROUP_TOTAL_BACKUP, GroupConfigName);
    if (auto why = StartDownloadTotalConfig()) {
        Log(*why);
        OnGroupError(unit, *why);
        return;
    }
    if (GroupSucCallback) GroupSucCallback(unit);
}

void ResDownloadManager::SaveBigVersionConfig(const std::string& tempDir,
                                              const std::string& targetDir,
                                              const std::string& fileName) {
    if (!Usable("SaveBigVersionConfig")) return;
    Log("SaveBigVersionConfig " + fileName);
    const fs::path source = Root() / tempDir / (fileName + EXCSV);
    const fs::path target = Root() / targetDir / (fileName + EXCSV);
    std::error_code ec;
    if (!fs::exists(source, ec)) return;
    fs::create_directories(target.parent_path(), ec);
    // One rename: the accepted table replaces the backup in a single step,
    // so there is never a moment without one.
    fs::rename(source, target, ec);
    if (ec) {
        platform::Log::Error("SaveBigVersionConfig " + fileName + " " + ec.message());
        return;
    }
    ResCsvTable[fileName] = LoadCSV(fileName, (Root() / targetDir).string());
}

void ResDownloadManager::SetPlayerResGroup(const std::string& groupValue) {
    if (!Usable("SetPlayerResGroup")) return;
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = groupValue.find('#', start);
        pieces.push_back(groupValue.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    long long sum = 0;
    std::vector<long long> kept;
    for (const auto& piece : pieces) {
        const size_t mark = piece.find('^');
        int weight = 0;
        if (mark != std::string::npos && !Extensions::IntTryParse(piece.substr(mark + 1), weight))
            weight = 0;
        // A negative weight counts as none.
        if (weight < 0) weight = 0;
        sum += weight;
        kept.push_back(weight == 0 ? 0 : sum);
    }
    const long long r = sum > 0 ? DrawBelow(sum) : 0;
    size_t chosen = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] > r) {
            chosen = i;
            break;
        }
    }
    const std::string name = pieces[chosen].substr(0, pieces[chosen].find('^'));
    UserData().SetStringForKeyExtra(PLAYER_GROUP_KEY, name);
    Log("SetPlayerResGroup " + name);
}

std::optional<std::string> ResDownloadManager::StartDownloadTotalConfig() {
    auto table = Table(GroupConfigName);
    if (!table) return std::string("GroupConfig is not loaded");
    if (!table->ContainsKey("GroupValue")) return std::string("GroupConfig has no GroupValue row");
    const std::string value = table->GetDataObject("GroupValue")->GetValue("Value");
    if (value.empty()) return std::string("GroupConfig GroupValue is empty");
    // The stored group stays when it is one of the groups by its exact name.
    const auto names = GroupNames(value);
    const std::string stored = UserData().GetStringForKeyExtra(PLAYER_GROUP_KEY, "");
    if (stored.empty() || std::find(names.begin(), names.end(), stored) == names.end())
        SetPlayerResGroup(value);
    const std::string group = UserData().GetStringForKeyExtra(PLAYER_GROUP_KEY, "");
    if (!ResTableRows::IsDataKey(group) || group == "RemoteVersion" || group == "GroupValue" ||
        !table->ContainsKey(group))
        return "GroupConfig has no row for the player's group " + group;
    const auto row = table->GetDataObject(group);
    const std::string url =
        ResTableRows::ReplaceAll(row->GetValue("Value"), "config_dev", "config");
    if (!ResPathGuard::IsWebAddress(url))
        return "GroupConfig row " + group + " has no http or https address";
    if (auto why = RefusedAddress(url)) return why;

    auto unit = std::make_shared<DownloadUnit>();
    unit->name = TotalConfigName;
    unit->downUrl = url;
    unit->md5 = row->GetValue("Md5");
    unit->savePath = (Root() / RemoteTempDir / (std::string(TotalConfigName) + EXCSV)).string();
    unit->clearTempFile = true;
    unit->autoDownloadAfterError = true;
    unit->maxBytes = settings_.maxTableBytes;
    Bind(*unit, &ResDownloadManager::OnTotalComplete, &ResDownloadManager::OnTotalError);
    if (!Submit(unit, true)) return std::string("the download manager refused TotalConfig");
    return std::nullopt;
}

void ResDownloadManager::OnTotalError(const DownloadUnitPtr& unit, const std::string& msg) {
    chainInFlight_ = false;
    if (TotalErrorCallback) TotalErrorCallback(unit, msg);
}

void ResDownloadManager::OnTotalComplete(const DownloadUnitPtr& unit) {
    Log("TotalConfig  下载完成");
    auto fresh = LoadDownloaded(TotalConfigName);
    if (!fresh) {
        OnTotalError(unit, "TotalConfig cannot be read: " + unit->savePath);
        return;
    }
    auto old = Table(TotalConfigName);
    if (!old || ResTableRows::IntCell(*old, "Version", "Version") <
                    ResTableRows::IntCell(*fresh, "Version", "Version"))
        SaveBigVersionConfig(RemoteTempDir, DIR_GROUP_TOTAL_BACKUP, TotalConfigName);
    chainInFlight_ = false;
    StartDownloadOtherConfig();
    if (TotalSucCallback) TotalSucCallback(unit);
}

void ResDownloadManager::StartDownloadOtherConfig() {
    auto table = Table(TotalConfigName);
    if (!table) return;
    for (const auto& [key, row] : *table) {
        if (!ResTableRows::IsDataKey(key)) continue;
        auto sub = ResTableRows::SubTableRow(Root(), key, *row);
        if (!sub) continue;
        auto current = Table(sub->name);
        if (current && ResTableRows::IntCell(*current, "Version", "Version") == sub->version)
            continue;
        bool queued = false;
        for (const auto& waiting : configQueue) queued = queued || waiting->name == sub->name;
        if (queued) continue;
        auto unit = std::make_shared<DownloadUnit>();
        unit->name = sub->name;
        unit->version = sub->version;
        unit->downUrl = sub->downUrl;
        unit->savePath = sub->savePath.string();
        unit->md5 = sub->md5;
        unit->isUnzip = sub->isUnzip;
        unit->unzipPath = sub->unzipPath;
        unit->isDeleAfterUnzip = sub->isDeleAfterUnzip;
        unit->autoDownloadAfterError = true;
        unit->maxBytes = settings_.maxTableBytes;
        Bind(*unit, &ResDownloadManager::OnChildComplete, &ResDownloadManager::OnChildError);
        configQueue.push_back(std::move(unit));
    }
    CheckAllSubTableIsNew();
}

void ResDownloadManager::PumpConfigQueue() {
    if (configIsDownloading || configQueue.empty()) return;
    configIsDownloading = true;
    Log("configQueue 队列下载，count：" + std::to_string(configQueue.size()));
    auto unit = configQueue.front();
    configQueue.pop_front();
    if (auto why = RefusedAddress(unit->downUrl)) {
        // This sub-table fails; the others go on.
        platform::Log::Error(*why);
        OnChildError(unit, *why);
        return;
    }
    if (!Submit(unit, true)) {
        // Nothing would ever end this job: the queue ends here instead.
        configQueue.clear();
        OnChildError(unit, "the download manager refused " + unit->name);
    }
}

void ResDownloadManager::OnChildComplete(const DownloadUnitPtr& unit) {
    auto table = LoadCSV(unit->name, (Root() / DIR_LOCAL_RES_CONFIG).string());
    if (table) ResCsvTable[unit->name] = table;
    configIsDownloading = false;
    CheckAllSubTableIsNew();
    if (!table) {
        // The old table stays in use; the caller hears of the unreadable file.
        if (ChildErrorCallback) ChildErrorCallback(unit, "Load err: " + unit->savePath);
        return;
    }
    Log("分表更新 " + unit->name);
    if (ChildSucCallback) ChildSucCallback(unit);
}

void ResDownloadManager::OnChildError(const DownloadUnitPtr& unit, const std::string& msg) {
    configIsDownloading = false;
    if (ChildErrorCallback) ChildErrorCallback(unit, msg);
}

bool ResDownloadManager::CheckAllSubTableIsNew() {
    if (!Usable("CheckAllSubTableIsNew")) return false;
    auto table = Table(TotalConfigName);
    if (!table) return false;
    bool any = false;
    bool current = true;
    for (const auto& [key, row] : *table) {
        if (!ResTableRows::IsDataKey(key)) continue;
        auto sub = ResTableRows::SubTableRow(Root(), key, *row, false);
        if (!sub) continue;  // skipped rows are no part of the configuration
        any = true;
        auto have = Table(sub->name);
        if (!have || ResTableRows::IntCell(*have, "Version", "Version") != sub->version) {
            current = false;
            break;
        }
    }
    CanDownloadAsset = any && current;
    if (CanDownloadAsset) {
        Log("所有下载配置分表 下载完成");
        if (ConfigDownloadOverCallback) ConfigDownloadOverCallback();
    }
    return CanDownloadAsset;
}

void ResDownloadManager::Update() {
    if (rootPath.empty()) return;
    PumpConfigQueue();
    PumpAssetQueue();
}

}  // namespace QXGameFrameworkHelper::Download
