#pragma once
// The resource update's test bench: a player, the desktop Java host with its
// MMKV helper on a temporary internal storage folder, a local HTTP server as
// the content-delivery endpoint, enciphered CSV tables built from rows, and
// a record of every callback of ResDownloadManager.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/aes_helper.h"
#include "core/csv_table.h"
#include "net/download_manager.h"
#include "net/net_test_util.h"
#include "platform/engine/player.h"
#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"
#include "platform/mmkv/desktop_mmkv_helper.h"
#include "resupdate/res_download_manager.h"
#include "storage/mmkv_wrapper.h"
#include "storage/user_file_data.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace restest {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadUnitPtr;
using QXGameFrameworkHelper::Download::ResDownloadManager;
using QXGameFrameworkHelper::Tool::UserFileData;

// The bytes of a table as the system stores and serves it.
inline std::string Encipher(const std::string& csv) {
    auto bytes = QXGameFramework::Core::AesHelper::Encrypt(
        std::span(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()));
    return std::string(bytes->begin(), bytes->end());
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// A group table: version, groups and one row per group (name, address, md5).
struct GroupRow {
    std::string name, url, md5;
};
inline std::string GroupCsv(int version, const std::string& groupValue,
                            const std::vector<GroupRow>& rows) {
    std::vector<std::string> lines = {"Key,Value,Md5", "int,string,string",
                                      "RemoteVersion," + std::to_string(version) + ",",
                                      "GroupValue," + groupValue + ","};
    for (const auto& r : rows) lines.push_back(r.name + "," + r.url + "," + r.md5);
    return Lines(lines);
}

// A total table row (one sub-table).
struct SubRow {
    std::string key, name;
    int version = 1;
    std::string url, saveRootPath = "LocalResConfig", saveFileName = {}, md5 = {}, unzipPath = {};
};
inline std::string TotalCsv(int version, const std::vector<SubRow>& rows) {
    std::vector<std::string> lines = {
        "Key,Name,Version,DownUrl,SaveRootPath,SaveFileName,Size,Md5,IsUnzip,UnzipPath,"
        "IsDeleAfterUnzip",
        "int,string,int,string,string,string,int,string,int,string,int",
        "Version,," + std::to_string(version) + ",,,,,,,,"};
    for (const auto& r : rows) {
        const std::string file = r.saveFileName.empty() ? r.name + ".csv" : r.saveFileName;
        lines.push_back(r.key + "," + r.name + "," + std::to_string(r.version) + "," + r.url + "," +
                        r.saveRootPath + "," + file + ",0," + r.md5 + ",0," + r.unzipPath + ",0");
    }
    return Lines(lines);
}

// A resource table row (one resource).
struct ResRow {
    std::string key, name;
    int version = 1;
    std::string downUrl, fileRoot = "res", saveFileName, md5;
};
inline std::string ResourceCsv(int version, const std::string& base,
                               const std::vector<ResRow>& rows) {
    std::vector<std::string> lines = {
        "Key,Name,Version,DownUrl,FileRoot,SaveRootPath,SaveFileName,Size,Md5,IsUnzip,"
        "UnzipPath,IsDeleAfterUnzip",
        "int,string,int,string,string,string,string,int,string,int,string,int",
        "Version,," + std::to_string(version) + "," + base + ",,,,,,,,"};
    for (const auto& r : rows)
        lines.push_back(r.key + "," + r.name + "," + std::to_string(r.version) + "," + r.downUrl +
                        "," + r.fileRoot + ",," + r.saveFileName + ",0," + r.md5 + ",0,,0");
    return Lines(lines);
}

class ResUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        events_.clear();
        errors_.clear();
        over_ = 0;
        host_ = std::make_shared<platform::DesktopJavaHost>(Internal(), dir_.path() / "writable",
                                                            dir_.path() / "events.jsonl", false);
        platform::DesktopMmkvHelper::Register(
            *host_, std::make_shared<platform::DesktopMmkvHelper>(Internal() / "mmkv"));
        platform::JavaBridge::Reset();
        platform::JavaBridge::InstallHost(host_);
        platform::JavaBridge::SetAndroid(true);
        auto settings = ResDownloadManager::Settings();
        settings.cdnBaseUrl = server_.Url("");
        ResDownloadManager::SetSettings(settings);
        ResDownloadManager::CanDownloadAsset = false;
        manager_ = ResDownloadManager::GetInstance();
        ASSERT_NE(manager_, nullptr);
        Bind();
    }
    // A new manager made with the current settings, its callbacks noted.
    void Recreate() {
        ResDownloadManager::DestroyInstance();
        player_.Tick(0.1f);
        manager_ = ResDownloadManager::GetInstance();
        ASSERT_NE(manager_, nullptr);
        Bind();
    }
    void Bind() {
        manager_->GroupErrorCallback = Error("group");
        manager_->TotalErrorCallback = Error("total");
        manager_->ChildErrorCallback = Error("child");
        manager_->GroupSucCallback = Done("group");
        manager_->TotalSucCallback = Done("total");
        manager_->ChildSucCallback = Done("child");
        manager_->ConfigDownloadOverCallback = [this] { ++over_; };
    }
    void TearDown() override {
        platform::JavaBridge::Reset();
        QXGameFrameworkHelper::MMKV::MMKVWrapper::MarkStoreClosed();
        ResDownloadManager::SetSettings({});
        ResDownloadManager::CanDownloadAsset = false;
    }

    fs::path Internal() const { return dir_.path() / "internal"; }
    ResDownloadManager::DownloadErrorCallBack Error(std::string what) {
        return [this, what](const DownloadUnitPtr& u, const std::string& msg) {
            events_.push_back(what + " error " + u->name);
            errors_.push_back(msg);
        };
    }
    ResDownloadManager::DownloadCompleteCallBack Done(std::string what) {
        return
            [this, what](const DownloadUnitPtr& u) { events_.push_back(what + " ok " + u->name); };
    }
    bool Saw(const std::string& event) const {
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    // Ticks until the event has been seen (false after the time bound).
    bool TickUntilSeen(const std::string& event) {
        return nettest::TickUntil(
            player_, [&] { return Saw(event); }, 1.0f);
    }
    bool TickUntil(const std::function<bool()>& done) {
        return nettest::TickUntil(player_, done, 1.0f);
    }
    // Serves a table enciphered; returns its bytes.
    std::string Serve(const std::string& path, const std::string& csv) {
        std::string bytes = Encipher(csv);
        server_.AddFile(path, bytes);
        return bytes;
    }
    // Puts a table into a cache folder under internal storage.
    void Cache(const std::string& folder, const std::string& name, const std::string& csv) {
        qxtest::WriteFile(Internal() / folder / (name + ".csv"), Encipher(csv));
    }
    std::string GroupUrl() const {
        return server_.Url("/prod/config/android/ResDownloadManager/GroupConfig.csv");
    }
    std::string PlayerGroup() {
        return UserFileData::GetInstance()->GetStringForKeyExtra("PlayerResGroup");
    }

    platform::Player player_;
    qxtest::TempDir dir_;
    qxtest::HttpTestServer server_;
    qxtest::LogCapture logs_;
    std::shared_ptr<platform::DesktopJavaHost> host_;
    ResDownloadManager* manager_ = nullptr;
    std::vector<std::string> events_;
    std::vector<std::string> errors_;
    int over_ = 0;
};

}  // namespace restest
