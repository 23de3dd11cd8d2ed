// The resource part of ResDownloadManager: per-resource states kept in the
// Extra store, the use and update folders, single resource downloads one at a
// time, and taking waiting files into use.

#include <system_error>

#include "core/extensions.h"
#include "core/game_def.h"
#include "net/download_manager.h"
#include "platform/engine/log.h"
#include "resupdate/res_download_manager.h"
#include "resupdate/res_path_guard.h"
#include "resupdate/res_table_rows.h"
#include "storage/user_file_data.h"

namespace QXGameFrameworkHelper::Download {
namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::Extensions;
using Tool::UserFileData;

constexpr const char* kBadNameJob = "input correct name and config name";
constexpr const char* kBadNameMessage = "please input correct name and config name";

UserFileData& UserData() {
    auto* data = UserFileData::GetInstance();
    if (!data) throw std::runtime_error("UserFileData is not available");
    return *data;
}

// A record "state_version": the state without its '_' and the version (0 when
// it is no integer). A missing record reads as none, version 0.
struct Record {
    std::string state;
    int version = 0;
};

// None for a text without '_'.
std::optional<Record> ReadRecord(const std::string& key) {
    const std::string text = UserData().GetStringForKeyExtra(
        key, std::string(ResDownloadManager::VALUE_RES_VERSION_NONE) + "0");
    const size_t mark = text.find('_');
    if (mark == std::string::npos) return std::nullopt;
    Record record;
    record.state = text.substr(0, mark + 1);
    if (!Extensions::IntTryParse(text.substr(mark + 1), record.version)) record.version = 0;
    return record;
}

void WriteRecord(const std::string& key, const char* state, int version) {
    UserData().SetStringForKeyExtra(key, state + std::to_string(version));
}

std::string RecordKey(const std::string& table, const std::string& resName) {
    return table + "_" + resName;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void Remove(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Moves `from` over `to` in one rename (the folder of `to` made when missing).
bool MoveOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) platform::Log::Error("ResDownloadManager move " + from.string() + " " + ec.message());
    return !ec;
}

}  // namespace

void ResDownloadManager::CreateTwinDir(const std::string& dirName) {
    if (!Usable("CreateTwinDir") || !ResPathGuard::IsPlainName(dirName)) return;
    std::error_code ec;
    fs::create_directories(Root() / ("Use_" + dirName), ec);
    fs::create_directories(Root() / ("Update_" + dirName), ec);
}

std::optional<std::map<std::string, AssetState>> ResDownloadManager::GetAssetState(
    const std::string& configName) {
    if (!Usable("GetAssetState")) return std::nullopt;
    auto table = Table(configName);
    if (!CanDownloadAsset || !table || !ResPathGuard::IsPlainName(configName)) return std::nullopt;
    try {
        std::map<std::string, AssetState> states;
        const fs::path useDir = Root() / ("Use_" + configName);
        const fs::path updateDir = Root() / ("Update_" + configName);
        for (const auto& [key, row] : *table) {
            if (!ResTableRows::IsDataKey(key)) continue;
            auto res = ResTableRows::ResourceRow(Root(), key, *row);
            if (!res) continue;
            const auto read = ReadRecord(RecordKey(configName, res->name));
            if (!read) throw std::runtime_error("the record of " + res->name + " has no '_'");
            const Record& record = *read;
            const bool inUse = Exists(useDir / res->saveFileName);
            const bool waiting = Exists(updateDir / res->saveFileName);
            const bool current = record.version == res->version;
            const AssetState byUse = inUse ? AssetState::NeedUpdate : AssetState::None;
            if (record.state == VALUE_RES_VERSION_NONE) {
                states[res->name] = AssetState::None;
            } else if (record.state == VALUE_RES_VERSION_DOWNLOADING) {
                states[res->name] = byUse;
            } else if (record.state == VALUE_RES_VERSION_UPDATE) {
                states[res->name] = current && waiting ? AssetState::CanUseInUpdate : byUse;
            } else if (record.state == VALUE_RES_VERSION_USE) {
                states[res->name] = current && inUse ? AssetState::CanUse : byUse;
            }
        }
        return states;
    } catch (const std::exception& e) {
        Core::GameDef::DebugLog(
            TAG, std::string("this config is not res config or other error! ") + e.what());
        return std::nullopt;
    }
}

void ResDownloadManager::DownloadAsset(const std::string& configName, const std::string& resName,
                                       DownloadErrorCallBack errorF,
                                       DownloadProgressCallBack progressF,
                                       DownloadCompleteCallBack completeF, bool isForce) {
    if (!Usable("DownloadAsset")) {
        auto job = std::make_shared<DownloadUnit>();
        job->name = resName;
        if (errorF) errorF(job, "ResDownloadManager: no internal storage folder");
        return;
    }
    auto badName = [&] {
        auto job = std::make_shared<DownloadUnit>();
        job->name = kBadNameJob;
        if (errorF) errorF(job, kBadNameMessage);
    };
    auto table = Table(configName);
    if (configName.empty() || resName.empty() || !table || !ResPathGuard::IsPlainName(configName))
        return badName();
    std::optional<ResTableRows::Resource> res;
    for (const auto& [key, row] : *table) {
        if (!ResTableRows::IsDataKey(key) || row->GetValue("Name") != resName) continue;
        res = ResTableRows::ResourceRow(Root(), key, *row);
        break;
    }
    if (!res) return badName();
    int downloadID = 0;
    if (!Extensions::IntTryParse(res->key, downloadID)) {
        platform::Log::Warning("ResDownloadManager row " + res->key +
                               " skipped: not an integer key");
        return badName();
    }
    std::string base;
    if (table->ContainsKey("Version")) base = table->GetDataObject("Version")->GetValue("DownUrl");
    const std::string url =
        ResTableRows::ReplaceAll(base, "FileRoot", res->fileRoot) + res->downUrl;
    if (!ResPathGuard::IsWebAddress(url)) {
        platform::Log::Warning("ResDownloadManager row " + res->key +
                               " skipped: DownUrl is not http or https");
        return badName();
    }

    const fs::path useFile = Root() / ("Use_" + configName) / res->saveFileName;
    const fs::path updateFile = Root() / ("Update_" + configName) / res->saveFileName;
    const fs::path tempFile = updateFile.string() + ".temp";
    const auto requestKey = std::make_pair(configName, resName);
    assetCallbackDic[requestKey] =
        DownloadAssetCallback{errorF, progressF, completeF, configName, isForce};

    auto unit = std::make_shared<DownloadUnit>();
    unit->downloadID = downloadID;
    unit->name = resName;
    unit->version = res->version;
    unit->downUrl = url;
    unit->savePath = updateFile.string();
    unit->md5 = res->md5;
    unit->isUnzip = res->isUnzip;
    unit->unzipPath = res->unzipPath;
    unit->isDeleAfterUnzip = res->isDeleAfterUnzip;
    unit->autoDownloadAfterError = true;
    auto self = SelfRef<ResDownloadManager>();
    unit->errorFunc = [self, configName](const DownloadUnitPtr& u, const std::string& msg) {
        if (auto* m = self.get()) m->OnAssetError(configName, u, msg);
    };
    unit->progressFunc = [self, configName](const DownloadUnitPtr& u, long long cur,
                                            long long all) {
        if (auto* m = self.get()) m->OnAssetProgress(configName, u, cur, all);
    };
    unit->completeFunc = [self, configName](const DownloadUnitPtr& u) {
        if (auto* m = self.get()) m->OnAssetComplete(configName, u);
    };

    const int V = res->version;
    const std::string recordKey = RecordKey(configName, resName);
    // A record of another form leaves the request waiting: nothing to do.
    const Record record = ReadRecord(recordKey).value_or(Record{"?", 0});
    auto queue = [&] { assetQueue.push_back(QueuedAsset{configName, unit}); };
    auto completeNow = [&] {
        if (completeF) completeF(unit);
        assetCallbackDic.erase(requestKey);
    };
    if (record.state == VALUE_RES_VERSION_NONE) {
        queue();
    } else if (record.state == VALUE_RES_VERSION_DOWNLOADING) {
        // The partial files of this version stay, so that the transfer resumes.
        if (!(V > 0 && record.version == V)) {
            Remove(updateFile);
            Remove(tempFile);
        }
        queue();
    } else if (record.state == VALUE_RES_VERSION_UPDATE) {
        if (V <= 0 || record.version != V) {
            Remove(updateFile);
            Remove(tempFile);
            queue();
        } else if (Exists(updateFile)) {
            if (!Exists(useFile) || isForce) {
                if (!MoveOver(updateFile, useFile)) {
                    // The waiting file and its record stay for a later request.
                    if (errorF) errorF(unit, "cannot take " + updateFile.string() + " into use");
                    return;
                }
                WriteRecord(recordKey, VALUE_RES_VERSION_USE, V);
            }
            completeNow();
        } else {
            Remove(tempFile);
            queue();
        }
    } else if (record.state == VALUE_RES_VERSION_USE) {
        if (V > 0 && record.version == V && Exists(useFile))
            completeNow();
        else
            queue();
    }
}

void ResDownloadManager::PumpAssetQueue() {
    if (!CanDownloadAsset || assetIsDownloading || assetQueue.empty()) return;
    assetIsDownloading = true;
    QueuedAsset next = assetQueue.front();
    assetQueue.pop_front();
    if (auto why = RefusedAddress(next.unit->downUrl)) {
        platform::Log::Error(*why);
        OnAssetError(next.dirName, next.unit, *why);
        return;
    }
    const auto requestKey = std::make_pair(next.dirName, next.unit->name);
    if (assetCallbackDic.count(requestKey))
        WriteRecord(RecordKey(next.dirName, next.unit->name), VALUE_RES_VERSION_DOWNLOADING,
                    next.unit->version);
    if (!Submit(next.unit, false)) {
        // A refused job would never end: its request fails now instead.
        OnAssetError(next.dirName, next.unit, "the download manager refused " + next.unit->name);
    }
}

void ResDownloadManager::OnAssetComplete(const std::string& dirName, const DownloadUnitPtr& unit) {
    assetIsDownloading = false;
    const auto requestKey = std::make_pair(dirName, unit->name);
    auto it = assetCallbackDic.find(requestKey);
    if (it == assetCallbackDic.end()) return;
    const DownloadAssetCallback request = it->second;
    const fs::path file = unit->savePath;
    const fs::path useFile = Root() / ("Use_" + dirName) / file.filename();
    const std::string recordKey = RecordKey(dirName, unit->name);
    // False when the file is there but cannot be moved into use.
    auto takeIntoUse = [&] {
        if (Exists(file) && !MoveOver(file, useFile)) return false;
        WriteRecord(recordKey, VALUE_RES_VERSION_USE, unit->version);
        AssetUrlDic[file.filename().string()] = useFile.string();
        return true;
    };
    bool taken = true;
    if (request.force || request.dirName.empty()) {
        if (!request.dirName.empty()) taken = takeIntoUse();
    } else if (Exists(useFile)) {
        // An older file is in use: the new one waits until the game takes it.
        WriteRecord(recordKey, VALUE_RES_VERSION_UPDATE, unit->version);
    } else {
        taken = takeIntoUse();
    }
    if (!taken) {
        // As a failed transfer: the request stays pending and the record
        // "downloading_", so a later request takes the file in or fetches it.
        if (request.errorFunc)
            request.errorFunc(unit, "cannot take " + file.string() + " into use");
        return;
    }
    assetCallbackDic.erase(requestKey);
    if (request.completeFunc) request.completeFunc(unit);
}

void ResDownloadManager::OnAssetError(const std::string& dirName, const DownloadUnitPtr& unit,
                                      const std::string& msg) {
    assetIsDownloading = false;
    auto it = assetCallbackDic.find(std::make_pair(dirName, unit->name));
    if (it == assetCallbackDic.end()) return;
    // The request stays pending and its record "downloading_": a later
    // request resumes or restarts by it.
    auto errorFunc = it->second.errorFunc;
    if (errorFunc) errorFunc(unit, msg);
}

void ResDownloadManager::OnAssetProgress(const std::string& dirName, const DownloadUnitPtr& unit,
                                         long long cur, long long all) {
    auto it = assetCallbackDic.find(std::make_pair(dirName, unit->name));
    if (it != assetCallbackDic.end() && it->second.progressFunc)
        it->second.progressFunc(unit, cur, all);
}

std::optional<std::string> ResDownloadManager::GetNameBySaveFileName(
    const std::string& table, const std::string& saveFileName) {
    auto csv = Table(table);
    if (!csv) return std::nullopt;
    for (const auto& [key, row] : *csv) {
        if (ResTableRows::IsDataKey(key) && row->GetValue("SaveFileName") == saveFileName)
            return row->GetValue("Name");
    }
    return std::nullopt;
}

void ResDownloadManager::ReplaceUseAsset(const std::string& dirName) {
    if (!Usable("ReplaceUseAsset") || !Table(dirName) || !ResPathGuard::IsPlainName(dirName))
        return;
    const fs::path useDir = Root() / ("Use_" + dirName);
    const fs::path updateDir = Root() / ("Update_" + dirName);
    if (!fs::is_directory(useDir) || !fs::is_directory(updateDir)) return;
    std::vector<fs::path> waiting;
    std::error_code ec;
    for (fs::directory_iterator it(updateDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.find(".temp") == std::string::npos)
            waiting.push_back(it->path());
    }
    for (const auto& file : waiting) {
        const std::string fileName = file.filename().string();
        if (!MoveOver(file, useDir / fileName)) continue;
        if (auto name = GetNameBySaveFileName(dirName, fileName)) {
            const std::string key = RecordKey(dirName, *name);
            WriteRecord(key, VALUE_RES_VERSION_USE, ReadRecord(key).value_or(Record{}).version);
        }
    }
}

std::map<std::string, std::string> ResDownloadManager::GetLocalAssetUrl(const std::string& dirName,
                                                                        bool isPrefix) {
    std::map<std::string, std::string> urls;
    if (!Usable("GetLocalAssetUrl") || !ResPathGuard::IsPlainRelativePath(dirName)) return urls;
    const auto folder = ResPathGuard::Inside(Root(), isPrefix ? "Use_" + dirName : dirName);
    if (!folder) return urls;
    std::error_code ec;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file() || name.find(".temp") != std::string::npos) continue;
        // A linked file that leads out of the storage folder is not one of its files.
        if (!ResPathGuard::Inside(Root(), it->path().string())) continue;
        urls[name] = it->path().string();
        AssetUrlDic[name] = it->path().string();
    }
    return urls;
}

}  // namespace QXGameFrameworkHelper::Download
