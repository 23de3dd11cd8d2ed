/*
 * Gives values to a localized image component, ticks a player, and checks which sprite the image
 * on the same object shows and how many addressable handles stay alive. Values come either
 * straight through SetValue or from the localization table through SetKey and Refresh. The
 * catalog's two flags differ in loading time and in their x position on the texture, so an x of 0
 * means the slow English one and 64 the quick French one. Handle counts are checked beside the
 * picture, because a replaced, overtaken or cut short load must also give its handle back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mvvm/qx_localized_image_in_addressable.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/mvvm/localization.h"
#include "platform/ui/image.h"
#include "support/log_capture.h"

namespace {

using platform::Addressables;
using QX4Views::Localizations::QXLocalizedImageInAddressable;

// One data provider with a fixed table.
struct FixedProvider : platform::mvvm::IDataProvider {
    platform::mvvm::LocalizedData data;
    platform::mvvm::Task<platform::mvvm::LocalizedData> Load(
        const platform::mvvm::CultureInfo&) override {
        // The task is already complete when returned, so the table itself costs no frame. A test
        // changes the data and then calls Refresh to have it read again.
        return platform::mvvm::Task<platform::mvvm::LocalizedData>::FromResult(data);
    }
};

// "img/en/flag" takes three frames to load, "img/fr/flag" one.
class LocalizedImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        Addressables::Reset();
        Addressables::LoadCatalog(R"({"entries": [
            {"address": "img/en/flag", "type": "sprite", "frames": 3,
             "sprite": {"texture": "flags", "x": 0, "y": 0, "width": 64, "height": 32}},
            {"address": "img/fr/flag", "type": "sprite", "frames": 1,
             "sprite": {"texture": "flags", "x": 64, "y": 0, "width": 64, "height": 32}}]})");
        object = platform::SceneObject::Create("Flag");
        image = object->AddComponent<platform::ui::Image>();
        localized = object->AddComponent<QXLocalizedImageInAddressable>();
    }
    void TearDown() override { Addressables::Reset(); }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) player.Tick(1.0f / 60);
    }
    std::string Shown() { return image->sprite() ? image->sprite()->name() : "none"; }

    platform::Player player;
    platform::Ref<platform::SceneObject> object;
    platform::Ref<platform::ui::Image> image;
    platform::Ref<QXLocalizedImageInAddressable> localized;
    qxtest::LogCapture log;
};

}  // namespace

TEST_F(LocalizedImageTest, AnImageValueIsShownWithoutALoad) {
    auto sprite =
        std::make_shared<platform::Sprite>("star", "atlas", platform::SpriteRect{0, 0, 8, 8});
    localized->SetValue(sprite);
    // No tick is needed and no handle is taken: a value that is already a sprite goes straight to
    // the image.
    EXPECT_EQ(image->sprite(), sprite);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(LocalizedImageTest, AnAddressIsLoadedAndItsHandleHeldWhileShown) {
    localized->SetValue(std::string("img/fr/flag"));
    // Even the one-frame picture is not shown within the call, so the image stays empty until a
    // tick.
    EXPECT_EQ(Shown(), "none");
    Tick(3);
    EXPECT_EQ(Shown(), "flag");
    EXPECT_EQ(image->sprite()->rect().x, 64);
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);  // the shown picture

    localized->SetValue(std::string("img/en/flag"));
    Tick(5);
    EXPECT_EQ(image->sprite()->rect().x, 0);
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);  // the old one was released

    platform::DestroyNow(object);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(LocalizedImageTest, OnlyTheLatestValueIsApplied) {
    localized->SetValue(std::string("img/en/flag"));  // slow
    localized->SetValue(std::string("img/fr/flag"));  // fast, asked for last
    // The French flag arrives after one frame and the English one after three. Six ticks let the
    // overtaken load finish too, and it must neither replace the picture nor keep its handle.
    Tick(6);
    EXPECT_EQ(image->sprite()->rect().x, 64);
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
}

TEST_F(LocalizedImageTest, MissingAddressesAndOtherValues) {
    localized->SetValue(std::string("img/fr/flag"));
    Tick(3);
    localized->SetValue(std::string("img/de/flag"));
    Tick(3);
    // A failed load leaves the earlier picture in place together with its handle.
    EXPECT_EQ(image->sprite()->rect().x, 64);  // unchanged
    // Checked before the invalid values below, which do write such a line to the log.
    EXPECT_FALSE(log.Contains("localized image"));

    localized->SetValue(42);
    EXPECT_TRUE(log.Contains("invalid value int 42 for the localized image on Flag"));
    // The message names the value's type, and a 64-bit integer is spelled "long" there.
    localized->SetValue(std::int64_t{7});
    EXPECT_TRUE(log.Contains("invalid value long 7 for the localized image on Flag"));
    EXPECT_EQ(image->sprite()->rect().x, 64);
    // An empty value changes nothing: the picture and its one handle stay as they were.
    localized->SetValue(std::any());
    EXPECT_EQ(image->sprite()->rect().x, 64);
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
}

TEST_F(LocalizedImageTest, TheKeyFollowsTheLocalizationTable) {
    auto provider = std::make_shared<FixedProvider>();
    provider->data = {{"flag", std::string("img/fr/flag")}};
    platform::mvvm::Localization::Current().AddDataProvider(provider);
    // The shared service must not keep this test's provider for later tests.
    struct Remove {
        std::shared_ptr<FixedProvider> provider;
        // Being a destructor, this also runs when the test is left early by an exception.
        ~Remove() { platform::mvvm::Localization::Current().RemoveDataProvider(provider); }
    } remove{provider};
    platform::mvvm::Localization::Current().Refresh();
    localized->SetKey("flag");
    Tick(3);
    EXPECT_EQ(image->sprite()->rect().x, 64);

    provider->data = {{"flag", std::string("img/en/flag")}};
    platform::mvvm::Localization::Current().Refresh();
    Tick(5);
    EXPECT_EQ(image->sprite()->rect().x, 0);

    // A load cut short by the component's end gives its handle back.
    provider->data = {{"flag", std::string("img/fr/flag")}};
    platform::mvvm::Localization::Current().Refresh();
    // No tick follows the refresh, so the French load is still under way while the English flag is
    // shown. Ending the component has to return the handles of both.
    platform::DestroyNow(object);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}
