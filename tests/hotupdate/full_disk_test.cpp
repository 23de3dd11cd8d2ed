// A full disk while a next-use backup is stored or promoted. The internal
// storage folder is a small tmpfs mounted for the test (skipped where this
// run may not mount one), and a filler file leaves an exact number of free
// blocks: none for the copy, or room for the module but not for its record.
// A copy or promotion without room removes what it wrote and keeps the
// module in use; once there is room again the next try succeeds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "hotupdate/hot_csv_table.h"
#include "hotupdate/hot_update_manager.h"
#include "support/bootstrap_fixture.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

using qxtest::kBackup;
using qxtest::kBackupRecord;
using qxtest::kModule;
using qxtest::kRecord;
const std::string kUnzipped = "downloadBackUpDll/GameMain/unzip/GameMain_25.dll.bytes";
const std::string kFiller = "filler";

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class ModuleStoreFullDisk : public qxtest::BootstrapFixture {
  protected:
    void SetUp() override {
        BootstrapFixture::SetUp();
        // About six copies of the module fit: the test never holds more than
        // four at once.
        const auto mib = 6 * ModuleImage().size() / (std::size_t{1} << 20) + 8;
        const auto options = "size=" + std::to_string(mib) + "m,mode=0700";
        if (::mount("tmpfs", internal.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
        mounted = true;
        struct statvfs st {};
        ASSERT_EQ(::statvfs(internal.c_str(), &st), 0);
        block = st.f_frsize;
    }
    void TearDown() override {
        BootstrapFixture::TearDown();
        if (mounted) ::umount2(internal.c_str(), MNT_DETACH);
    }

    // The module in use: the demo image with a marker byte; the update: the
    // demo image with another marker.
    static Bytes InUseImage() { return Marked("S"); }
    static Bytes UpdateImage() { return Marked("NEW"); }
    static Bytes Marked(const std::string& marker) {
        Bytes b = ModuleImage();
        b.insert(b.end(), marker.begin(), marker.end());
        return b;
    }
    static std::string RecordOf(const Bytes& scrambled) {
        return "25|" + HotUpdateManager::GetSHA(scrambled);
    }

    std::uintmax_t Blocks(std::uintmax_t bytes) const { return (bytes + block - 1) / block; }
    std::uintmax_t FreeBytes() const {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(internal.c_str(), &st), 0);
        return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
    }
    // Fills the file system so that exactly `blocks` blocks stay free.
    void LeaveRoom(std::uintmax_t blocks) {
        fs::remove(Internal(kFiller));
        const auto free = FreeBytes();
        ASSERT_GE(free, blocks * block);
        int fd = ::open(Internal(kFiller).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        int error = ::posix_fallocate(fd, 0, static_cast<off_t>(free - blocks * block));
        ::close(fd);
        ASSERT_EQ(error, 0) << std::strerror(error);
        ASSERT_EQ(FreeBytes(), blocks * block);
    }
    void MakeRoom() { fs::remove(Internal(kFiller)); }
    // Every regular file in the internal storage folder, temporaries
    // included.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(internal))
            if (e.is_regular_file()) names.insert(fs::relative(e.path(), internal).string());
        return names;
    }
    void Empty() const {
        for (auto& e : fs::directory_iterator(internal)) fs::remove_all(e.path());
    }
    void Configure(const std::string& sha) {
        const std::string csv =
            "Key,Url,SHA,Percent,NextUse,Country\nGameMain_25,u," + sha + ",100,1,ALL\n";
        HotUpdateManager::Instance().configTable =
            std::shared_ptr<HotCSVTable>(HotCSVTable::CreateTable("hotConfig", csv));
    }
    // A new start, run to the hand-over; the module it loaded.
    std::shared_ptr<DllVersion> Start() {
        Restart();
        BuildScene();
        EXPECT_TRUE(RunToHandOver()) << chainFailure;
        return HotUpdateManager::Instance().hotUpdateDlls.at(0);
    }

    bool mounted = false;
    std::uintmax_t block = 4096;
};

}  // namespace

TEST_F(ModuleStoreFullDisk, ABackupWithoutRoomLeavesNothingAndIsStoredOnceThereIsRoom) {
    const auto inUse = Scrambled(InUseImage());
    const auto update = Scrambled(UpdateImage());
    struct Case {
        const char* name;
        std::uintmax_t room;  // free blocks when the download is stored
    };
    const Case cases[] = {
        {"no room for the copy", Blocks(update.size()) / 2},
        {"room for the copy, not for its record", Blocks(update.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        WriteInternal(kModule, inUse);
        WriteInternal(kRecord, RecordOf(inUse));
        WriteInternal(kUnzipped, update);
        Restart();
        Configure(HotUpdateManager::GetSHA(update));
        LeaveRoom(c.room);
        log->Clear();
        DllVersion dll("GameMain", 25, "");
        HotUpdateManager::Instance().OnDownloadBackUpDllFinish(dll, "GameMain_25");
        EXPECT_TRUE(log->Contains("HotUpdate: cannot write"));
        EXPECT_FALSE(log->Contains("HotUpdate 保存NextUse成功:GameMain"));
        // Neither a partial backup, a backup without its record nor the
        // unzipped copy stays: the room is back with the copy's blocks.
        EXPECT_EQ(Files(), (std::set<std::string>{kModule, kRecord, kFiller}));
        EXPECT_EQ(FreeBytes(), (c.room + Blocks(update.size())) * block);
        // The module in use is kept.
        auto module = Start();
        EXPECT_EQ(module->chooseState, 1);
        EXPECT_EQ(*module->dllBytes, InUseImage());

        // The next download, with room, is stored and then promoted.
        MakeRoom();
        WriteInternal(kUnzipped, update);
        Configure(HotUpdateManager::GetSHA(update));
        HotUpdateManager::Instance().OnDownloadBackUpDllFinish(dll, "GameMain_25");
        EXPECT_TRUE(log->Contains("HotUpdate 保存NextUse成功:GameMain"));
        EXPECT_EQ(qxtest::ReadFile(Internal(kBackupRecord)), RecordOf(update));
        module = Start();
        EXPECT_EQ(module->chooseState, 1);
        EXPECT_EQ(*module->dllBytes, UpdateImage());
        EXPECT_EQ(qxtest::ReadFile(Internal(kRecord)), RecordOf(update));
    }
}

TEST_F(ModuleStoreFullDisk, APromotionWithoutRoomKeepsTheModuleInUseAndIsDoneOnceThereIsRoom) {
    const auto inUse = Scrambled(InUseImage());
    const auto update = Scrambled(UpdateImage());
    struct Case {
        const char* name;
        bool storedInUse;     // a stored module is in use (else the packaged one)
        std::uintmax_t room;  // free blocks at the start
    };
    const Case cases[] = {
        {"no room for the module", true, Blocks(update.size()) / 2},
        {"room for the module, not for its record", true, Blocks(update.size())},
        {"packaged in use, room for the module, not for its record", false, Blocks(update.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        std::set<std::string> stored{kBackup, kBackupRecord};
        if (c.storedInUse) {
            WriteInternal(kModule, inUse);
            WriteInternal(kRecord, RecordOf(inUse));
            stored.insert({kModule, kRecord});
        }
        WriteInternal(kBackup, update);
        WriteInternal(kBackupRecord, RecordOf(update));
        LeaveRoom(c.room);
        log->Clear();
        auto module = Start();
        EXPECT_TRUE(log->Contains("HotUpdate: cannot write"));
        EXPECT_FALSE(log->Contains("Hotupdate转移NextUse成功:GameMain"));
        // The module in use is intact and loaded; the backup keeps its
        // record; nothing half-written stays.
        EXPECT_EQ(module->chooseState, c.storedInUse ? 1 : 0);
        EXPECT_EQ(*module->dllBytes, c.storedInUse ? InUseImage() : ModuleImage());
        stored.insert(kFiller);
        EXPECT_EQ(Files(), stored);
        EXPECT_EQ(qxtest::ReadFile(Internal(kBackupRecord)), RecordOf(update));
        if (c.storedInUse) {
            EXPECT_TRUE(qxtest::ReadFile(Internal(kModule)) == Text(inUse));
        }
        EXPECT_EQ(FreeBytes(), c.room * block);

        // With room, the next start promotes the backup.
        MakeRoom();
        module = Start();
        EXPECT_TRUE(log->Contains("Hotupdate转移NextUse成功:GameMain"));
        EXPECT_EQ(module->chooseState, 1);
        EXPECT_EQ(*module->dllBytes, UpdateImage());
        EXPECT_EQ(qxtest::ReadFile(Internal(kRecord)), RecordOf(update));
        EXPECT_FALSE(fs::exists(Internal(kBackupRecord)));
    }
}

// A module downloaded for use in this start (the unzipped file, or the bytes
// of the local-debug fetch) that cannot be stored with its record: it is
// still used, the module in use and its record stay as they were, and with
// room the next download is stored with its record.
TEST_F(ModuleStoreFullDisk, AnImmediateDownloadWithoutRoomIsUsedAndTheStoredPairKept) {
    const auto inUse = Scrambled(InUseImage());
    const auto update = Scrambled(UpdateImage());
    const std::string unzipped = "downloadDll/GameMain/unzip/GameMain_25.dll.bytes";
    const auto sha = HotUpdateManager::GetSHA(update);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "unzipped file" : "bytes");
        // Room for the module, not for its record.
        for (const bool room : {false, true}) {
            Empty();
            WriteInternal(kModule, inUse);
            WriteInternal(kRecord, RecordOf(inUse));
            if (fromFile) WriteInternal(unzipped, update);
            Restart();
            if (!room) LeaveRoom(Blocks(update.size()));
            DllVersion dll("GameMain", 25, "");
            auto& manager = HotUpdateManager::Instance();
            EXPECT_TRUE(fromFile ? manager.OnDllFileDownloadFinish(dll, Internal(unzipped), 0, sha)
                                 : manager.OnDllFileDownloadFinish(dll, update, 0, sha));
            EXPECT_EQ(*dll.dllBytes, UpdateImage());
            EXPECT_EQ(dll.useSHA, sha);
            const auto& kept = room ? update : inUse;
            // Compared whole, not through a printed difference of megabytes.
            EXPECT_TRUE(qxtest::ReadFile(Internal(kModule)) == Text(kept));
            EXPECT_EQ(qxtest::ReadFile(Internal(kRecord)), RecordOf(kept));
            std::set<std::string> files{kModule, kRecord};
            if (fromFile) files.insert(unzipped);
            if (!room) files.insert(kFiller);
            EXPECT_EQ(Files(), files);
            MakeRoom();
        }
    }
}
