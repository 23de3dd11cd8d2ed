// Damaged storage at start: a directory or an unreadable file where a stored
// module, its record or the backup should be. Each start falls back to the
// packaged module and hands over; the damaged entry is cleared, so later
// starts and later downloads work again.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "support/bootstrap_fixture.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

using qxtest::kBackup;
using qxtest::kBackupRecord;
using qxtest::kModule;
using qxtest::kRecord;

class DamagedStore : public qxtest::BootstrapFixture {
  protected:
    Bytes StoredImage() const {
        Bytes b = ModuleImage();
        b.push_back('S');
        return b;
    }
    // A directory with content, so that a plain remove cannot take it away.
    void MakeDirectory(const std::string& name) const {
        fs::create_directories(Internal(name) / "inner");
        qxtest::WriteFile(Internal(name) / "inner" / "x", "x");
    }
    std::shared_ptr<DllVersion> Module() const {
        return HotUpdateManager::Instance().hotUpdateDlls.at(0);
    }
};

}  // namespace

TEST_F(DamagedStore, DirectoryInPlaceOfAStoredFileFallsBackAndIsCleared) {
    const auto stored = Scrambled(StoredImage());
    const auto record = "25|" + HotUpdateManager::GetSHA(stored);
    struct Case {
        const char* name;
        std::string directory;  // the entry that is a directory
        bool withBackup;        // a valid backup and its record are stored too
        int chooseState;        // 1: a stored module loads; 0: the packaged one
    };
    const Case cases[] = {
        {"module file", kModule, false, 0},
        {"record", kRecord, false, 0},
        {"backup file", kBackup, true, 1},
        {"backup record", kBackupRecord, true, 1},
        // The promoted backup is written where the directory was.
        {"module file, valid backup", kModule, true, 1},
        {"record, valid backup", kRecord, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(internal);
        fs::create_directories(internal);
        // Everything else is as a valid store would have it.
        std::vector<std::pair<std::string, std::string>> entries = {
            {kModule, std::string(stored.begin(), stored.end())}, {kRecord, record}};
        if (c.withBackup) {
            entries.push_back({kBackup, std::string(stored.begin(), stored.end())});
            entries.push_back({kBackupRecord, record});
        }
        for (const auto& [name, text] : entries) {
            if (name == c.directory)
                MakeDirectory(name);
            else
                WriteInternal(name, text);
        }
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            Restart();
            BuildScene();
            ASSERT_TRUE(RunToHandOver()) << chainFailure;
            EXPECT_FALSE(fs::is_directory(Internal(c.directory)));
            EXPECT_EQ(Module()->chooseState, c.chooseState);
            EXPECT_EQ(*Module()->dllBytes, c.chooseState ? StoredImage() : ModuleImage());
        }
    }
}

TEST_F(DamagedStore, DirectoryThatCannotBeRemovedStillFallsBackOnEveryStart) {
    MakeDirectory(kModule);
    WriteInternal(kRecord, "25|" + HotUpdateManager::GetSHA(Scrambled(StoredImage())));
    // A read-only directory keeps its content from anyone but root, so the
    // entry may stay; every start must still fall back and hand over.
    ::chmod(Internal(kModule).c_str(), 0500);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Restart();
        BuildScene();
        ASSERT_TRUE(RunToHandOver()) << chainFailure;
        EXPECT_EQ(Module()->chooseState, 0);
        EXPECT_EQ(*Module()->dllBytes, ModuleImage());
    }
    ::chmod(Internal(kModule).c_str(), 0700);
}

TEST_F(DamagedStore, BackupCanBeStoredAgainWhereADirectoryWas) {
    MakeDirectory(kBackup);
    MakeDirectory(kBackupRecord);
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    // The next-use store of a download now lands in both places.
    const auto data = Scrambled(StoredImage());
    const auto sha = HotUpdateManager::GetSHA(data);
    auto& manager = HotUpdateManager::Instance();
    manager.configTable = std::shared_ptr<HotCSVTable>(HotCSVTable::CreateTable(
        "hotConfig", "Key,Url,SHA,Percent,NextUse,Country\nGameMain_25,u," + sha + ",100,1,ALL\n"));
    qxtest::WriteFile(Internal("downloadBackUpDll/GameMain/unzip/GameMain_25.dll.bytes"),
                      std::string(data.begin(), data.end()));
    MakeDirectory(kBackup);  // damaged again after the start
    manager.OnDownloadBackUpDllFinish(*Module(), "GameMain_25");
    EXPECT_EQ(qxtest::ReadFile(Internal(kBackupRecord)), "25|" + sha);
    EXPECT_EQ(qxtest::ReadFile(Internal(kBackup)), std::string(data.begin(), data.end()));

    Restart();
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    EXPECT_EQ(Module()->chooseState, 1);
    EXPECT_EQ(*Module()->dllBytes, StoredImage());
}

TEST_F(DamagedStore, UnreadableOrShortFilesAreInvalidRecords) {
    const auto stored = Scrambled(StoredImage());
    const auto record = "25|" + HotUpdateManager::GetSHA(stored);
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::string file;
        bool noPermission;  // otherwise the file is cut short
    };
    const Case cases[] = {
        {"module without permission", kModule, true},
        {"record without permission", kRecord, true},
        {"backup record without permission", kBackupRecord, true},
        {"short module", kModule, false},
        {"short record", kRecord, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads files whatever their permission says.
        if (c.noPermission && root) continue;
        fs::remove_all(internal);
        fs::create_directories(internal);
        WriteInternal(kModule, stored);
        WriteInternal(kRecord, record);
        if (c.file == kBackupRecord) WriteInternal(kBackupRecord, record);
        if (c.noPermission) {
            ::chmod(Internal(c.file).c_str(), 0);
        } else {
            auto text = qxtest::ReadFile(Internal(c.file));
            qxtest::WriteFile(Internal(c.file), text.substr(0, text.size() / 2));
        }
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            Restart();
            BuildScene();
            ASSERT_TRUE(RunToHandOver()) << chainFailure;
            bool storedStays = c.file == kBackupRecord;
            EXPECT_EQ(Module()->chooseState, storedStays ? 1 : 0);
            // An unreadable backup record is cleared like a bad one.
            EXPECT_FALSE(fs::exists(Internal(kBackupRecord)));
        }
    }
}

TEST_F(DamagedStore, StoredModuleAboveTheSizeSettingIsInvalid) {
    const auto stored = Scrambled(StoredImage());
    WriteInternal(kModule, stored);
    WriteInternal(kRecord, "25|" + HotUpdateManager::GetSHA(stored));
    HotUpdateInfo::maxStoredFileBytes = stored.size() - 1;
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    EXPECT_EQ(Module()->chooseState, 0);
    EXPECT_EQ(*Module()->dllBytes, ModuleImage());
    EXPECT_FALSE(fs::exists(Internal(kModule)));
}

TEST_F(DamagedStore, LargeStoredModuleIsValidatedAndLoaded) {
    // Large enough to be hashed while it is read; padding after the
    // library's last section keeps the image loadable.
    Bytes image = ModuleImage();
    image.resize(std::max(image.size(), size_t{9} << 20) + 3, 0x5a);
    const auto stored = Scrambled(image);
    WriteInternal(kModule, stored);
    WriteInternal(kRecord, "25|" + HotUpdateManager::GetSHA(stored));
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    EXPECT_EQ(Module()->chooseState, 1);
    const Bytes& got = *Module()->dllBytes;
    ASSERT_EQ(got.size(), image.size());
    auto diff = std::mismatch(got.begin(), got.end(), image.begin());
    EXPECT_TRUE(diff.first == got.end()) << "first difference at " << (diff.first - got.begin());

    // One byte changed: invalid, cleared, the packaged module loads.
    auto damaged = stored;
    damaged[damaged.size() / 2] ^= 1;
    WriteInternal(kModule, damaged);
    Restart();
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    EXPECT_EQ(Module()->chooseState, 0);
    EXPECT_FALSE(fs::exists(Internal(kModule)));
    EXPECT_FALSE(fs::exists(Internal(kRecord)));
}
