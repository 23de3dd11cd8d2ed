#include <gtest/gtest.h>

#include <string>

#include "platform/modules/metadata_loader.h"

namespace {

using platform::MetadataMode;
using platform::MetadataResult;
using platform::MetadataLoader;
using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class MetadataLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { MetadataLoader::ResetMetadata(); }
    void TearDown() override { MetadataLoader::ResetMetadata(); }
};

TEST_F(MetadataLoaderTest, GoodImagesLoadAndAreRemembered) {
    const Bytes payload = {0, 1, 2, 0xff, '\n'};
    EXPECT_EQ(MetadataLoader::Load(
                  MetadataLoader::MakeMetadataImage("QXGameFramework.dll", payload),
                  MetadataMode::SuperSet),
              MetadataResult::OK);
    EXPECT_EQ(MetadataLoader::Load(MetadataLoader::MakeMetadataImage("mscorlib.dll"),
                                                     MetadataMode::SameImage),
              MetadataResult::OK);
    // Loading one again is harmless and does not list it twice.
    EXPECT_EQ(MetadataLoader::Load(MetadataLoader::MakeMetadataImage("mscorlib.dll"),
                                                     MetadataMode::SuperSet),
              MetadataResult::OK);
    EXPECT_EQ(MetadataLoader::LoadedMetadata(),
              (std::vector<std::string>{"QXGameFramework.dll", "mscorlib.dll"}));
    EXPECT_TRUE(MetadataLoader::HasMetadata("mscorlib.dll"));
    EXPECT_FALSE(MetadataLoader::HasMetadata("System.dll"));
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
        {"a module image", FromText("\x7f"
                                    "ELF\x02\x01\x01")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MetadataLoader::Load(c.image, MetadataMode::SuperSet),
                  MetadataResult::BAD_IMAGE)
            << c.name;
    }
    EXPECT_EQ(MetadataLoader::Load(MetadataLoader::MakeMetadataImage("A.dll"),
                                                     static_cast<MetadataMode>(7)),
              MetadataResult::INVALID_MODE);
    EXPECT_TRUE(MetadataLoader::LoadedMetadata().empty());
    EXPECT_THROW(MetadataLoader::MakeMetadataImage("bad\nname"), std::invalid_argument);
    EXPECT_THROW(MetadataLoader::MakeMetadataImage(""), std::invalid_argument);
}

}  // namespace
