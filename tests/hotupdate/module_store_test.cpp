#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "support/bootstrap_fixture.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

const char* kModule = "Release_GameMain.dll.bytes";
const char* kRecord = "QXHOT_Release_GameMain";
const char* kBackup = "Release_BackUp_GameMain.dll.bytes";
const char* kBackupRecord = "QXHOT_Back_Release_GameMain";

class ModuleStore : public qxtest::BootstrapFixture {
  protected:
    // The stored module: the demo image with a marker byte appended, so its
    // image is told apart from the packaged one by its size.
    Bytes StoredImage() const {
        Bytes b = ModuleImage();
        b.push_back('S');
        return b;
    }
    std::shared_ptr<DllVersion> Module() const {
        return HotUpdateManager::Instance().hotUpdateDlls.at(0);
    }
};

}  // namespace

TEST(ModuleDigest, ShaOfEmptyInputAndScrambleCopyVersusInPlace) {
    EXPECT_EQ(HotUpdateManager::GetSHA({}),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");

    auto original = std::make_shared<Bytes>(
        Bytes{0, 1, 2, 3, 250, 251, 252, 253, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const Bytes before = *original;
    auto copy = HotUpdateManager::Encrypt(original, true);
    EXPECT_NE(copy, original);
    EXPECT_EQ(*original, before);
    EXPECT_NE(*copy, before);
    // Byte i is XORed with key character i mod 16.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ((*copy)[i],
                  before[i] ^ static_cast<std::uint8_t>(HotUpdateInfo::moduleKey[i % 16]));

    auto same = HotUpdateManager::Encrypt(original, false);
    EXPECT_EQ(same, original);
    EXPECT_EQ(*original, *copy);
    HotUpdateManager::Encrypt(original, false);
    EXPECT_EQ(*original, before);
}

TEST(ModuleSettings, ModuleKeyMustBeSixteenAsciiCharacters) {
    HotUpdateInfo::Reset();
    auto builtIn = HotUpdateInfo::moduleKey;
    EXPECT_EQ(builtIn.size(), 16u);
    HotUpdateInfo::Apply({{"moduleKey", "short"}});
    EXPECT_EQ(HotUpdateInfo::moduleKey, builtIn);
    HotUpdateInfo::Apply({{"moduleKey", "ABCDEFGHIJKLMNOP"}, {"isSkipDownload", false}});
    EXPECT_EQ(HotUpdateInfo::moduleKey, "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(HotUpdateInfo::isSkipDownload);
    HotUpdateInfo::Reset();
}

// The stored states the chain meets at start, and what it makes of them.
TEST_F(ModuleStore, StoredStatesDecideWhichModuleLoads) {
    struct Case {
        const char* name;
        bool writeRecord;
        std::string record;  // "{sha}" stands for the stored file's digest
        enum { File, NoFile, EmptyFile, OneByteOff } file;
        int chooseState;
    };
    const Case cases[] = {
        {"no record", false, "", Case::File, 0},
        {"empty record", true, "", Case::File, 0},
        {"one piece", true, "25", Case::File, 0},
        {"version 24", true, "24|{sha}", Case::File, 0},
        {"version not a number", true, "x|{sha}", Case::File, 0},
        {"file missing", true, "25|{sha}", Case::NoFile, 0},
        {"file empty", true, "25|{sha}", Case::EmptyFile, 0},
        {"one byte off", true, "25|{sha}", Case::OneByteOff, 0},
        {"all valid", true, "25|{sha}", Case::File, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(internal);
        fs::create_directories(internal);
        Restart();

        auto stored = Scrambled(StoredImage());
        auto sha = HotUpdateManager::GetSHA(stored);
        if (c.file == Case::File) WriteInternal(kModule, stored);
        if (c.file == Case::EmptyFile) WriteInternal(kModule, Bytes{});
        if (c.file == Case::OneByteOff) {
            auto off = stored;
            off[100] ^= 1;
            WriteInternal(kModule, off);
        }
        if (c.writeRecord) {
            auto text = c.record;
            if (auto at = text.find("{sha}"); at != std::string::npos) text.replace(at, 5, sha);
            WriteInternal(kRecord, text);
        }

        BuildScene();
        ASSERT_TRUE(RunToHandOver()) << chainFailure;
        auto dll = Module();
        EXPECT_EQ(dll->chooseState, c.chooseState);
        if (c.chooseState == 1) {
            EXPECT_EQ(*dll->dllBytes, StoredImage());
            EXPECT_EQ(dll->useSHA, sha);
            EXPECT_TRUE(fs::exists(Internal(kModule)));
            EXPECT_TRUE(fs::exists(Internal(kRecord)));
        } else {
            EXPECT_EQ(*dll->dllBytes, ModuleImage());
            EXPECT_EQ(dll->useSHA, HotUpdateManager::GetSHA(Scrambled(ModuleImage())));
            EXPECT_FALSE(fs::exists(Internal(kModule)));
            EXPECT_FALSE(fs::exists(Internal(kRecord)));
        }
    }
}

TEST_F(ModuleStore, ValidBackupIsPromotedWithItsRecordText) {
    auto backup = Scrambled(StoredImage());
    auto record = "25|" + HotUpdateManager::GetSHA(backup);
    WriteInternal(kBackup, backup);
    WriteInternal(kBackupRecord, record);
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_EQ(qxtest::ReadFile(Internal(kRecord)), record);
    EXPECT_FALSE(fs::exists(Internal(kBackupRecord)));
    EXPECT_EQ(qxtest::ReadFile(Internal(kModule)), std::string(backup.begin(), backup.end()));
    EXPECT_EQ(Module()->chooseState, 1);
    EXPECT_EQ(*Module()->dllBytes, StoredImage());
    EXPECT_TRUE(log->Contains("Hotupdate转移NextUse成功:GameMain"));
    // Written through temporary files that are gone again.
    EXPECT_FALSE(fs::exists(Internal(std::string(kModule) + ".writing")));
}

TEST_F(ModuleStore, BackupOfAnotherVersionIsNotPromotedAndItsRecordIsDeleted) {
    auto backup = Scrambled(StoredImage());
    WriteInternal(kBackup, backup);
    WriteInternal(kBackupRecord, "24|" + HotUpdateManager::GetSHA(backup));
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_FALSE(fs::exists(Internal(kBackupRecord)));
    EXPECT_TRUE(fs::exists(Internal(kBackup)));
    EXPECT_FALSE(fs::exists(Internal(kModule)));
    EXPECT_EQ(Module()->chooseState, 0);
}

TEST_F(ModuleStore, EmptyBackupRecordStaysOnDisk) {
    WriteInternal(kBackupRecord, std::string());
    BuildScene();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_TRUE(fs::exists(Internal(kBackupRecord)));
}

TEST_F(ModuleStore, DownloadedModuleIsStoredOnlyWhenItsDigestMatches) {
    DllVersion dll("GameMain", 25, "");
    auto data = Scrambled(StoredImage());
    auto sha = HotUpdateManager::GetSHA(data);
    // A mismatch asks for another attempt until the third.
    EXPECT_FALSE(HotUpdateManager::Instance().OnDllFileDownloadFinish(dll, data, 1, "beef"));
    EXPECT_FALSE(HotUpdateManager::Instance().OnDllFileDownloadFinish(dll, data, 2, "beef"));
    EXPECT_TRUE(HotUpdateManager::Instance().OnDllFileDownloadFinish(dll, data, 3, "beef"));
    EXPECT_FALSE(fs::exists(Internal(kModule)));
    EXPECT_FALSE(dll.dllBytes);

    EXPECT_TRUE(HotUpdateManager::Instance().OnDllFileDownloadFinish(dll, data, 1, sha));
    EXPECT_EQ(*dll.dllBytes, StoredImage());
    EXPECT_EQ(dll.useSHA, sha);
    EXPECT_EQ(qxtest::ReadFile(Internal(kRecord)), "25|" + sha);
    EXPECT_EQ(qxtest::ReadFile(Internal(kModule)), std::string(data.begin(), data.end()));
}
