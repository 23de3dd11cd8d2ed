// Whole-file reads of the module store: the read that hashes while a helper
// thread reads (large files) and the plain one must give the same bytes and
// digest; damaged entries read as none. The scramble against its definition.

#include "hotupdate/module_files.h"

#include <gtest/gtest.h>

#include <random>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "support/temp_dir.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

Bytes Random(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(size);
    for (auto& c : b) c = static_cast<std::uint8_t>(gen());
    return b;
}

void Write(const fs::path& file, const Bytes& data) {
    qxtest::WriteFile(file,
                      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

TEST(ModuleFiles, DigestedReadGivesTheFileAndItsDigestAtEverySize) {
    qxtest::TempDir dir;
    HotUpdateInfo::Reset();
    // Around the size from which the read is pipelined, an odd size that
    // ends inside a read block, and the empty file.
    for (size_t size : {size_t{0}, size_t{1}, (size_t{8} << 20) - 1, size_t{8} << 20,
                        (size_t{9} << 20) + 12345}) {
        SCOPED_TRACE(size);
        auto data = Random(size, static_cast<unsigned>(size));
        auto file = dir.path() / "m.bytes";
        Write(file, data);
        auto read = ModuleFiles::ReadStoredDigested(file);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->bytes == data);
        EXPECT_EQ(read->sha, HotUpdateManager::GetSHA(data));
        auto plain = ModuleFiles::ReadStored(file);
        ASSERT_TRUE(plain);
        EXPECT_TRUE(*plain == data);
    }
}

TEST(ModuleFiles, MissingDirectoryOrTooLargeReadsAsNone) {
    qxtest::TempDir dir;
    HotUpdateInfo::Reset();
    auto big = Random((size_t{9} << 20) + 1, 7);
    Write(dir.path() / "big", big);
    fs::create_directories(dir.path() / "folder" / "inner");
    for (const auto& name : {"missing", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ModuleFiles::ReadStoredDigested(dir.path() / name));
        EXPECT_FALSE(ModuleFiles::ReadStored(dir.path() / name));
        EXPECT_FALSE(ModuleFiles::ReadRecord(dir.path() / name));
    }
    HotUpdateInfo::maxStoredFileBytes = big.size() - 1;
    EXPECT_FALSE(ModuleFiles::ReadStoredDigested(dir.path() / "big"));
    EXPECT_FALSE(ModuleFiles::ReadStored(dir.path() / "big"));
    HotUpdateInfo::maxStoredFileBytes = big.size();
    EXPECT_TRUE(ModuleFiles::ReadStoredDigested(dir.path() / "big"));
    // A record longer than any record can be is not read.
    qxtest::WriteFile(dir.path() / "record",
                      "25|" + std::string(ModuleFiles::kMaxRecordBytes, 'a'));
    EXPECT_FALSE(ModuleFiles::ReadRecord(dir.path() / "record"));
    HotUpdateInfo::Reset();
}

TEST(ModuleFiles, ScrambleMatchesItsDefinitionAtAnyLengthAndAlignment) {
    auto data = Random(1000, 3);
    for (const std::string& key : {std::string("QXHotUpdateKey16"), std::string("k5ey!")}) {
        for (size_t offset : {0, 1, 7}) {
            for (size_t length : {0, 1, 15, 16, 17, 33, 999 - 7}) {
                SCOPED_TRACE(key + " offset " + std::to_string(offset) + " length " +
                             std::to_string(length));
                Bytes expected(data.begin() + offset, data.begin() + offset + length);
                for (size_t i = 0; i < length; ++i)
                    expected[i] ^= static_cast<std::uint8_t>(key[i % key.size()]);
                Bytes actual = data;
                ModuleFiles::XorWithKey(actual.data() + offset, length, key);
                EXPECT_TRUE(Bytes(actual.begin() + offset, actual.begin() + offset + length) ==
                            expected);
                // Nothing outside the range changed.
                EXPECT_TRUE(std::equal(actual.begin(), actual.begin() + offset, data.begin()));
                EXPECT_TRUE(std::equal(actual.begin() + offset + length, actual.end(),
                                       data.begin() + offset + length));
            }
        }
    }
}
