// LocalizationSourceDataProvider over real packed archives: the archive
// localization/default.ab, written scrambled with its manifest into a
// temporary archive root and opened as group "localization" in archive mode.

#include "mvvm/localization_source_data_provider.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_bundle_mgr.h"
#include "assets/asset_manager.h"
#include "assets_fixture.h"
#include "platform/archives/archive_writer.h"
#include "platform/mvvm/localization_source_asset.h"
#include "platform/mvvm/localized_values.h"
#include "platform/resources/resources.h"

using namespace platform;
using namespace platform::mvvm;
using QX4Views::LocalizationSourceDataProvider;
using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

namespace {

using Values = std::vector<LocalizationSourceValue>;

std::string Text(const LocalizedData& d, const std::string& key) {
    auto it = d.find(key);
    if (it == d.end()) return "<none>";
    auto* s = std::any_cast<std::string>(&it->second);
    return s ? *s : "<not text>";
}

class SourceProviderTest : public qxassets::AssetsTest {
  protected:
    // Writes localization/default.ab and opens it as group localization.
    void Open(const ArchiveWriter& w) {
        WriteManifest({qxassets::Entry("localization/default.ab")});
        WriteArchive("localization/default.ab", w);
        AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
        bool opened = false;
        AssetManager::LoadAssetBundle("localization", "default",
                                      [&](const std::string&) { opened = true; });
        ASSERT_TRUE(TickUntil([&] { return opened; }));
    }

    // The archive of the tests below: two sources, one saved without a
    // source, a text (no source asset) and, when asked, one whose typed
    // value does not convert.
    void OpenSources(bool withBroken = false) {
        ArchiveWriter w("localization/default.ab");
        w.AddLocalizationSource("base", Values{{"hello", "Hello"},
                                               {"bye", "Bye"},
                                               {"lives", "3", "int"},
                                               {"speed", "0.1", "float"}});
        w.AddLocalizationSource("draft", std::nullopt);
        w.AddText("texts", "<resources><string name=\"hello\">text</string></resources>");
        w.AddLocalizationSource("override",
                                Values{{"hello", "Grüß dich ✓"}, {"offset", "0.1, -2", "vector2"}});
        if (withBroken)
            w.AddLocalizationSource("broken", Values{{"ok", "fine"}, {"lives", "x", "int"}});
        Open(w);
    }

    std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader> Loader() {
        return QXGameFramework::AssetHelper::AssetBundleMgr::GetInstance()->GetSingleABLoader(
            "localization", "default.ab");
    }
};

TEST_F(SourceProviderTest, LaterSourcesWinAndAssetsWithoutOneAreSkipped) {
    OpenSources();
    LocalizationSourceDataProvider provider({"base", "missing", "draft", "texts", "override"});
    // Every culture reads the same assets.
    for (auto culture : {"en", "de-AT", ""}) {
        log.Clear();
        auto task = provider.Load(CultureInfo(culture));
        ASSERT_TRUE(task.IsCompleted()) << culture;
        ASSERT_FALSE(task.IsFaulted()) << culture;
        auto& d = task.Result();
        EXPECT_EQ(d.size(), 5u);
        EXPECT_EQ(Text(d, "hello"), "Grüß dich ✓");
        EXPECT_EQ(Text(d, "bye"), "Bye");
        EXPECT_EQ(std::any_cast<std::int32_t>(d.at("lives")), 3);
        EXPECT_EQ(std::any_cast<float>(d.at("speed")), 0.1f);
        EXPECT_EQ(std::any_cast<Vector2>(d.at("offset")), (Vector2{0.1f, -2}));
        EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 0u);
        EXPECT_EQ(log.Count("loading localized data"), 0u) << "the loads write no warning";
    }
    // The other order: the base's text wins.
    auto reversed = LocalizationSourceDataProvider({"override", "base"}).Load(CultureInfo("en"));
    EXPECT_EQ(Text(reversed.Result(), "hello"), "Hello");

    // Only an asset without a source: it exists, so an empty table and no
    // error line; only names that are no source assets: the error line.
    log.Clear();
    auto draft = LocalizationSourceDataProvider({"draft"}).Load(CultureInfo("en"));
    EXPECT_TRUE(draft.Result().empty());
    EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 0u);
    auto none = LocalizationSourceDataProvider({"missing", "texts"}).Load(CultureInfo("en"));
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_TRUE(none.Result().empty());
    EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 1u);
}

TEST_F(SourceProviderTest, NothingIsHeldAfterALoadAndItsTableOutlivesTheArchive) {
    OpenSources();
    LocalizationSourceDataProvider provider({"base", "override"});
    auto task = provider.Load(CultureInfo("fr"));
    ASSERT_TRUE(task.IsCompleted());
    // Not cached by the archive's loader, not held by the provider: the
    // engine lets the assets go once unused ones are released.
    auto loader = Loader();
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->GetAssetLoader()->CacheCount(), 0u);
    auto probe = AssetManager::LoadObject<LocalizationSourceAsset>("localization", "default",
                                                                   "base", false, ".asset", true);
    ASSERT_NE(probe, nullptr);
    std::weak_ptr<LocalizationSourceAsset> weak = probe;
    probe.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(weak.expired());
    // The group released with all its objects: the values read stay, a new
    // load finds nothing.
    AssetManager::DisposeAssetBundle("localization", true);
    EXPECT_EQ(Text(task.Result(), "hello"), "Grüß dich ✓");
    EXPECT_EQ(std::any_cast<std::int32_t>(task.Result().at("lives")), 3);
    log.Clear();
    auto after = provider.Load(CultureInfo("fr"));
    ASSERT_TRUE(after.IsCompleted());
    EXPECT_TRUE(after.Result().empty());
    EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 1u);
}

TEST_F(SourceProviderTest, ASourceThatCannotBeReadIsRaisedByLoadItself) {
    OpenSources(true);
    LocalizationSourceDataProvider provider({"base", "broken", "override"});
    for (int attempt = 0; attempt < 2; ++attempt) {
        log.Clear();
        bool raised = false;
        try {
            auto task = provider.Load(CultureInfo("en"));  // no task comes back
            ADD_FAILURE() << "attempt " << attempt << ": Load returned a task, faulted "
                          << task.IsFaulted();
        } catch (const std::runtime_error& e) {
            raised = true;
            EXPECT_STREQ(e.what(), "\"x\" is not a valid int.");
        }
        EXPECT_TRUE(raised) << "attempt " << attempt;
        EXPECT_EQ(log.Count("LocalizationSourceDataProvider err"), 0u);
    }
    // The archive still serves the good sources.
    auto good = LocalizationSourceDataProvider({"base", "override"}).Load(CultureInfo("en"));
    ASSERT_FALSE(good.IsFaulted());
    EXPECT_EQ(Text(good.Result(), "hello"), "Grüß dich ✓");
}

}  // namespace
