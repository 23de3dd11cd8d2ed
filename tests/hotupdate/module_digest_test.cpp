// The downloaded module is judged by its digest as it is read: the unzipped
// file of an immediate or a next-use download is hashed block by block while
// it is copied into the store, and only an immediate module whose digest
// matched is read into memory. The digest over several blocks and a tail, a
// one-byte change in the last block, and the peak memory of a large entry.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "hotupdate/hot_csv_table.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/module_files.h"
#include "support/bootstrap_fixture.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

const std::string kBackupUnzip = "downloadBackUpDll/GameMain/unzip/GameMain_25.dll.bytes";
const std::string kImmediateUnzip = "downloadDll/GameMain/unzip/GameMain_25.dll.bytes";

Bytes Random(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(size);
    for (auto& c : b) c = static_cast<std::uint8_t>(gen());
    return b;
}

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A kibibyte figure of /proc/self/status ("VmRSS", "VmHWM"); -1 when absent.
long StatusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// How far the resident memory rose above where it was while `work` ran, in
// MiB; none when the peak cannot be reset on this system.
std::optional<double> PeakRiseMiB(const std::function<void()>& work) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush()) return std::nullopt;
    }
    long before = StatusKiB("VmRSS");
    if (before < 0 || StatusKiB("VmHWM") > before + 1024) return std::nullopt;
    work();
    return static_cast<double>(StatusKiB("VmHWM") - before) / 1024.0;
}

class DownloadedModuleDigest : public qxtest::BootstrapFixture {
  protected:
    void SetUp() override {
        BootstrapFixture::SetUp();
        manager().hotUpdateDlls.clear();
    }
    static HotUpdateManager& manager() { return HotUpdateManager::Instance(); }
    // A configuration whose row for the module names `sha`.
    void Configure(const std::string& sha) {
        manager().configTable = std::shared_ptr<HotCSVTable>(HotCSVTable::CreateTable(
            "hotConfig",
            "Key,Url,SHA,Percent,NextUse,Country\nGameMain_25,u," + sha + ",100,1,ALL\n"));
    }
    DllVersion dll{"GameMain", 25, ""};
};

}  // namespace

// Three whole copy blocks and a tail: the stored copy, its record and the
// loaded image all come from the digest over every block; a file that
// differs in its last byte is refused on both paths and stores nothing.
TEST_F(DownloadedModuleDigest, MultiBlockEntryIsHashedWhileCopied) {
    const Bytes data = Random(3 * ModuleFiles::kCopyBlock + 4321, 11);
    const std::string sha = HotUpdateManager::GetSHA(data);
    Bytes changed = data;
    changed.back() ^= 1;

    // Next-use: a refused copy keeps nothing and leaves no unzipped file.
    Configure(sha);
    WriteInternal(kBackupUnzip, changed);
    manager().OnDownloadBackUpDllFinish(dll, "GameMain_25");
    EXPECT_FALSE(fs::exists(Internal(dll.GetFullFileBackUpName())));
    EXPECT_FALSE(fs::exists(Internal(dll.GetLocalSaveBackUpKey())));
    EXPECT_FALSE(fs::exists(Internal(kBackupUnzip)));
    // The matching one is the backup, byte for byte.
    WriteInternal(kBackupUnzip, data);
    manager().OnDownloadBackUpDllFinish(dll, "GameMain_25");
    EXPECT_EQ(qxtest::ReadFile(Internal(dll.GetFullFileBackUpName())), Text(data));
    EXPECT_EQ(qxtest::ReadFile(Internal(dll.GetLocalSaveBackUpKey())), "25|" + sha);
    EXPECT_TRUE(log->Contains("HotUpdate 保存NextUse成功:GameMain"));
    EXPECT_FALSE(fs::exists(Internal(dll.GetFullFileBackUpName() + ".writing")));

    // Immediate: a mismatch asks for another attempt until the third.
    WriteInternal(kImmediateUnzip, changed);
    EXPECT_FALSE(manager().OnDllFileDownloadFinish(dll, Internal(kImmediateUnzip), 1, sha));
    EXPECT_TRUE(manager().OnDllFileDownloadFinish(dll, Internal(kImmediateUnzip), 3, sha));
    EXPECT_FALSE(dll.dllBytes);
    EXPECT_EQ(dll.useSHA, "");
    EXPECT_FALSE(fs::exists(Internal(dll.GetFullFileName())));
    EXPECT_FALSE(fs::exists(Internal(dll.GetLocalSaveKey())));
    // A missing file is a mismatch too.
    EXPECT_FALSE(manager().OnDllFileDownloadFinish(dll, Internal("downloadDll/none"), 1, sha));
    // The matching one is stored and its unscrambled image is the one to load.
    WriteInternal(kImmediateUnzip, data);
    EXPECT_TRUE(manager().OnDllFileDownloadFinish(dll, Internal(kImmediateUnzip), 1, sha));
    ASSERT_TRUE(dll.dllBytes);
    Bytes image = data;
    ModuleFiles::XorWithKey(image.data(), image.size(), HotUpdateInfo::moduleKey);
    EXPECT_TRUE(*dll.dllBytes == image);
    EXPECT_EQ(dll.useSHA, sha);
    EXPECT_EQ(qxtest::ReadFile(Internal(dll.GetFullFileName())), Text(data));
    EXPECT_EQ(qxtest::ReadFile(Internal(dll.GetLocalSaveKey())), "25|" + sha);
}

// A 128 MiB entry (the limits allow far more) is judged and stored as a
// backup, or refused as an immediate module, without being held in memory.
TEST_F(DownloadedModuleDigest, LargeEntryIsNeverHeldWhole) {
    constexpr std::uintmax_t kSize = std::uintmax_t{128} << 20;
    constexpr double kBoundMiB = 32;
    for (const auto& name : {kBackupUnzip, kImmediateUnzip}) {
        fs::create_directories(Internal(name).parent_path());
        std::ofstream(Internal(name), std::ios::binary).put('Q');
        fs::resize_file(Internal(name), kSize);  // sparse: quick to make and to read
    }
    ModuleFiles::Sha512 hash;
    Bytes block(std::size_t{1} << 20, 0);
    block[0] = 'Q';
    hash.Update(block.data(), block.size());
    block[0] = 0;
    for (std::uintmax_t i = 1; i < kSize / block.size(); ++i)
        hash.Update(block.data(), block.size());
    const std::string sha = hash.Hex();
    block = Bytes();

    Configure(sha);
    auto backup = PeakRiseMiB([&] { manager().OnDownloadBackUpDllFinish(dll, "GameMain_25"); });
    if (!backup) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    EXPECT_LT(*backup, kBoundMiB);
    EXPECT_EQ(qxtest::ReadFile(Internal(dll.GetLocalSaveBackUpKey())), "25|" + sha);
    EXPECT_EQ(fs::file_size(Internal(dll.GetFullFileBackUpName())), kSize);

    auto immediate = PeakRiseMiB([&] {
        EXPECT_FALSE(manager().OnDllFileDownloadFinish(dll, Internal(kImmediateUnzip), 1,
                                                       std::string(128, 'a')));
    });
    ASSERT_TRUE(immediate);
    EXPECT_LT(*immediate, kBoundMiB);
    EXPECT_FALSE(fs::exists(Internal(dll.GetFullFileName())));
}
