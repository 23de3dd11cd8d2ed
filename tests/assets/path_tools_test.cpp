/*
 * Checks the byte scramble used on archives, the archive locations built per platform, and the
 * settings that hold the key and the size budgets. The scramble tests compare the real routines
 * with a plain reference over a known byte pattern, then run them twice to get the input back. The
 * location tests pass a platform explicitly or start a player as Android. The settings are static,
 * so the tests that change them end with a reset, on which the tests of the built-in key depend.
 */
#include "assets/path_tools.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/asset_settings.h"
#include "assets/single_ab_loader.h"
#include "assets_fixture.h"
#include "platform/archives/packed_archive.h"
#include "support/log_capture.h"

namespace {

using namespace QXGameFramework::AssetHelper;

// The scramble written out plainly: byte i of the first n XORs with key
// character i mod 27.
Bytes Reference(Bytes bytes, size_t n) {
    const std::string& key = AssetSettings::archiveKey;
    // Stops at n or at the end of the buffer, whichever comes first, so a limit of 50 on 10 bytes
    // changes 10.
    for (size_t i = 0; i < n && i < bytes.size(); ++i)
        bytes[i] ^= static_cast<std::uint8_t>(key[i % key.size()]);
    return bytes;
}

// Wraps at 256: the bytes run 11, 48, 85 and so on, and byte 7 is 270 - 256 = 14. Since 37 is odd
// no value repeats within 256 bytes, so a shifted or skipped byte shows up.
Bytes Pattern(size_t length) {
    Bytes b(length);
    for (size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
}

TEST(PathToolsTest, BuiltInKeyIs27LettersAndDigits) {
    EXPECT_EQ(AssetSettings::archiveKey.size(), 27u);
    EXPECT_TRUE(AssetSettings::IsValidKey(AssetSettings::archiveKey));
    EXPECT_EQ(PathTools::GetBuildABName(), "ab_local");
}

TEST(PathToolsTest, DecryptABScramblesAtMostFiftyBytesWithPeriod27) {
    // Covers the edges: empty, shorter than the key, exactly one key, one byte more, the 50-byte
    // limit, and past it.
    for (size_t length : {0u, 10u, 27u, 28u, 50u, 60u}) {
        SCOPED_TRACE(length);
        Bytes bytes = Pattern(length);
        Bytes& same = PathTools::DecryptAB(bytes);
        // The buffer is changed in place and returned by reference; no copy is made.
        EXPECT_EQ(&same, &bytes);
        EXPECT_EQ(bytes, Reference(Pattern(length), 50));
        if (length > 50) {
            // At length 60 these are bytes 50 to 59, which must stay as they were.
            for (size_t i = 50; i < length; ++i) EXPECT_EQ(bytes[i], Pattern(length)[i]) << i;
        }
        if (length > 27) {
            // Byte 27 uses key character 0 again.
            EXPECT_EQ(bytes[27] ^ Pattern(length)[27], bytes[0] ^ Pattern(length)[0]);
        }
        // XOR with the same key a second time cancels the first, so one routine both scrambles and
        // descrambles.
        PathTools::DecryptAB(bytes);
        EXPECT_EQ(bytes, Pattern(length));
    }
}

TEST(PathToolsTest, DecryptFullScramblesEveryByteAndIsItsOwnInverse) {
    for (size_t length : {0u, 10u, 27u, 28u, 50u, 60u}) {
        SCOPED_TRACE(length);
        Bytes bytes = Pattern(length);
        PathTools::DecryptFull(bytes);
        // There is no 50-byte limit here: at length 60 the last byte, 59, uses key character 59
        // mod 27 = 5.
        EXPECT_EQ(bytes, Reference(Pattern(length), length));
        PathTools::DecryptFull(bytes);
        EXPECT_EQ(bytes, Pattern(length));
    }
}

TEST(PathToolsTest, ArchiveRootPerPlatform) {
    const std::string data = "/data/app";
    struct Case {
        ArchivePlatform platform;
        std::string root;
        std::string location;       // first constructor
        std::string asyncInternal;  // second constructor, ifLoadAsync true
    };
    const std::vector<Case> cases = {
        {ArchivePlatform::OSXEditor, data + "/StreamingAssets/ab_local",
         "file://" + data + "/StreamingAssets/ab_local/ui/main.ab", "file:///in/x.ab"},
        {ArchivePlatform::OSXPlayer, data + "/StreamingAssets/ab_local",
         "file://" + data + "/StreamingAssets/ab_local/ui/main.ab", "file:///in/x.ab"},
        {ArchivePlatform::WindowsPlayer, data + "/StreamingAssets/ab_local",
         data + "/StreamingAssets/ab_local/ui/main.ab", "/in/x.ab"},
        {ArchivePlatform::WindowsEditor, data + "/StreamingAssets/ab_local",
         data + "/StreamingAssets/ab_local/ui/main.ab", "/in/x.ab"},
        {ArchivePlatform::LinuxPlayer, data + "/StreamingAssets/ab_local",
         "file://" + data + "/StreamingAssets/ab_local/ui/main.ab", "file:///in/x.ab"},
        {ArchivePlatform::IPhonePlayer, data + "/Raw/ab_local",
         "file://" + data + "/Raw/ab_local/ui/main.ab", "file:///in/x.ab"},
        {ArchivePlatform::Android, data + "!assets/ab_local",
         "jar:file://" + data + "!assets/ab_local/ui/main.ab", "file:///in/x.ab"},
        {ArchivePlatform::Other, "ab_local", "ab_local/ui/main.ab", "/in/x.ab"},
    };
    for (const auto& c : cases) {
        // Prints the enum's number on a failure, as the cases run in one loop.
        SCOPED_TRACE(static_cast<int>(c.platform));
        EXPECT_EQ(PathTools::GetStreamingAssetsPath(c.platform, data), c.root);
        EXPECT_EQ(PathTools::ArchiveLocation("ui/main.ab", c.platform, data), c.location);
        EXPECT_EQ(PathTools::InternalLocation("/in/x.ab", true, c.platform), c.asyncInternal);
        // Without ifLoadAsync the given path is used as it is.
        EXPECT_EQ(PathTools::InternalLocation("/in/x.ab", false, c.platform), "/in/x.ab");
    }
}

TEST(PathToolsTest, NoPlayerMeansTheRelativeRoot) {
    // Holds while no player exists, so this test uses no fixture that would start one.
    EXPECT_EQ(PathTools::CurrentPlatform(), ArchivePlatform::Other);
    EXPECT_EQ(PathTools::GetStreamingAssetsPath(), "ab_local");
}

class LoaderPathTest : public qxassets::AssetsTest {
  protected:
    LoaderPathTest() : AssetsTest(platform::RuntimePlatform::Android) {}
};

TEST_F(LoaderPathTest, ConstructorsOnAndroid) {
    // The location is fixed in the constructor, so it can be checked without an archive on disk or
    // an open.
    SingleABLoader first("ui/main.ab", {});
    // The data path on Android is the application package (here: the
    // packaged data folder), so the location is a package URL.
    EXPECT_EQ(first.GetDownLoadPath(),
              "jar:file://" + Packaged().string() + "!assets/ab_local/ui/main.ab");
    SingleABLoader sync("ui/main.ab", "/in/x.ab", {}, false);
    EXPECT_EQ(sync.GetDownLoadPath(), "/in/x.ab");
    SingleABLoader async("ui/main.ab", "/in/x.ab", {}, true);
    EXPECT_EQ(async.GetDownLoadPath(), "file:///in/x.ab");
}

TEST_F(LoaderPathTest, AnArchiveNotDescrambledFailsToOpen) {
    platform::ArchiveWriter w("ui/plain.ab");
    w.AddText("Hello", "hi");
    auto bytes = w.Build();
    // The opener expects a descrambled image, which is what the writer's Build returns.
    EXPECT_NE(platform::PackedArchive::LoadFromMemory(bytes), nullptr)
        << "the image itself is good";
    auto scrambled = bytes;
    PathTools::DecryptAB(scrambled);
    // One pass damages the first bytes enough for the open to fail; the second pass below restores
    // them.
    EXPECT_EQ(platform::PackedArchive::LoadFromMemory(scrambled), nullptr);
    PathTools::DecryptAB(scrambled);
    EXPECT_NE(platform::PackedArchive::LoadFromMemory(scrambled), nullptr);
}

}  // namespace

namespace {

TEST(AssetSettingsTest, SettingsOverrideTheKeyOnlyWithAValidOne) {
    qxtest::LogCapture log;
    const std::string builtIn = AssetSettings::archiveKey;
    // Two bad values in one call: the key contains a space and "!", the size is negative. Each is
    // rejected with its own line, hence the count of 2, and the previous values stay.
    AssetSettings::Apply(nlohmann::json{{"archiveKey", "bad key!"}, {"maxArchiveBytes", -1}});
    EXPECT_EQ(AssetSettings::archiveKey, builtIn);
    EXPECT_FALSE(log.Contains("bad key")) << "the key is never logged";
    EXPECT_EQ(log.Count("AssetSettings:"), 2u);
    // This key is accepted: 10 digits, 10 lower-case and 7 upper-case letters make 27 characters.
    AssetSettings::Apply(
        nlohmann::json{{"archiveKey", "0123456789abcdefghijABCDEFG"}, {"maxArchiveBytes", 1024}});
    EXPECT_EQ(AssetSettings::archiveKey, "0123456789abcdefghijABCDEFG");
    EXPECT_EQ(AssetSettings::maxArchiveBytes, 1024u);
    AssetSettings::Reset();
    EXPECT_EQ(AssetSettings::archiveKey, builtIn);
}

TEST(AssetSettingsTest, TheExpansionAndTableBudgetsTakeOnlyPositiveWholeNumbers) {
    qxtest::LogCapture log;
    const auto expanded = AssetSettings::maxExpandedBytes;
    const auto table = AssetSettings::maxTableBytes;
    // Shifting by 20 multiplies by 1,048,576, so the defaults are 512 MiB here and 64 MiB for
    // tables.
    EXPECT_EQ(expanded, 512ull << 20);
    EXPECT_EQ(table, 64ull << 20);
    // Zero and a fraction here, a string and a negative number in the next call. Neither budget
    // gets a usable value, so each logs twice and keeps its default.
    AssetSettings::Apply(nlohmann::json{{"maxExpandedBytes", 0}, {"maxTableBytes", 1.5}});
    AssetSettings::Apply(nlohmann::json{{"maxExpandedBytes", "1"}, {"maxTableBytes", -3}});
    EXPECT_EQ(AssetSettings::maxExpandedBytes, expanded);
    EXPECT_EQ(AssetSettings::maxTableBytes, table);
    EXPECT_EQ(log.Count("AssetSettings: maxExpandedBytes must be"), 2u);
    EXPECT_EQ(log.Count("AssetSettings: maxTableBytes must be"), 2u);
    AssetSettings::Apply(nlohmann::json{{"maxExpandedBytes", 3000}, {"maxTableBytes", 70}});
    EXPECT_EQ(AssetSettings::maxExpandedBytes, 3000u);
    EXPECT_EQ(AssetSettings::maxTableBytes, 70u);
    // Puts the built-in values back for the tests that follow in the same process.
    AssetSettings::Reset();
    EXPECT_EQ(AssetSettings::maxExpandedBytes, expanded);
    EXPECT_EQ(AssetSettings::maxTableBytes, table);
}

}  // namespace
