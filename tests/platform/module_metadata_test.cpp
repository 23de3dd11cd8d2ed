#include <gtest/gtest.h>

#include <string>

#include "platform/modules/runtime_api.h"

namespace {

using platform::HomologousImageMode;
using platform::LoadImageErrorCode;
using platform::RuntimeApi;
using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

class MetadataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { RuntimeApi::ResetMetadata(); }
    void TearDown() override { RuntimeApi::ResetMetadata(); }
};

TEST_F(MetadataLoaderTest, GoodImagesLoadAndAreRemembered) {
    const Bytes payload = {0, 1, 2, 0xff, '\n'};
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(
                  RuntimeApi::MakeMetadataImage("QXGameFramework.dll", payload),
                  HomologousImageMode::SuperSet),
              LoadImageErrorCode::OK);
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(RuntimeApi::MakeMetadataImage("mscorlib.dll"),
                                                     HomologousImageMode::Consistent),
              LoadImageErrorCode::OK);
    // Loading one again is harmless and does not list it twice.
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(RuntimeApi::MakeMetadataImage("mscorlib.dll"),
                                                     HomologousImageMode::SuperSet),
              LoadImageErrorCode::OK);
    EXPECT_EQ(RuntimeApi::LoadedMetadata(),
              (std::vector<std::string>{"QXGameFramework.dll", "mscorlib.dll"}));
    EXPECT_TRUE(RuntimeApi::HasMetadata("mscorlib.dll"));
    EXPECT_FALSE(RuntimeApi::HasMetadata("System.dll"));
}

TEST_F(MetadataLoaderTest, EmptyOrMalformedImagesGiveBadImage) {
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", FromText("QXMETA2\nName.dll\n")},
        {"magic only", FromText("QXMETA1\n")},
        {"name without end of line", FromText("QXMETA1\nName.dll")},
        {"empty name", FromText("QXMETA1\n\n")},
        {"control character in name", FromText("QXMETA1\nNa\tme.dll\n")},
        {"name too long", FromText("QXMETA1\n" + std::string(300, 'a') + "\n")},
        {"a module image", FromText("\x7f" "ELF\x02\x01\x01")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(c.image, HomologousImageMode::SuperSet),
                  LoadImageErrorCode::BAD_IMAGE)
            << c.name;
    }
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(RuntimeApi::MakeMetadataImage("A.dll"),
                                                     static_cast<HomologousImageMode>(7)),
              LoadImageErrorCode::INVALID_MODE);
    EXPECT_TRUE(RuntimeApi::LoadedMetadata().empty());
    EXPECT_THROW(RuntimeApi::MakeMetadataImage("bad\nname"), std::invalid_argument);
    EXPECT_THROW(RuntimeApi::MakeMetadataImage(""), std::invalid_argument);
}

}  // namespace
