/*
 * Checks the static front door of the asset system, where a play mode decides whether a request
 * goes to the archives or is answered at once without them. In UseAssetDatabase mode a load just
 * calls back with the archive's name and asset reads give null; in the other modes tried, calls go
 * on to the bundle manager and finish over later frames. The mode is global, so a test sets it
 * before it loads, and the base fixture puts it back. Stand-alone loaders, which no group owns,
 * are covered at the end.
 */
#include "assets/asset_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ab_info.h"
#include "assets/asset_bundle_mgr.h"
#include "assets_fixture.h"
#include "platform/archives/sprite.h"
#include "platform/archives/sprite_atlas.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"

namespace {

using namespace QXGameFrameworkHelper::AssetHelper;
using platform::Sprite;
using platform::SpriteAtlas;
using platform::TextAsset;
using qxassets::Entry;
using QXGameFramework::AssetHelper::ABInfo;
using QXGameFramework::AssetHelper::AssetBundleMgr;
using Names = std::vector<std::string>;

// ui/main.ab (a text, a sprite sheet and an atlas) depends on common/base.ab.
class AssetManagerTest : public qxassets::AssetsTest {
  protected:
    AssetManagerTest() {
        platform::ArchiveWriter main("ui/main.ab");
        main.AddText("Title", "héllo");
        main.AddTexture("sheet", 32, 32, {{"icon", {0, 0, 16, 16}}});
        main.AddAtlas("atlas", {{"star", {0.1f, 0, 8, 8}}});
        WriteArchive("ui/main.ab", main);
        WriteTextArchive("common/base.ab", {{"Base", "base"}});
        WriteManifest({Entry("ui/main.ab", {"common/base.ab"}), Entry("common/base.ab")});
    }

    // Loads group ui archive main in the current mode and ticks until the
    // main archive's callback (or a bounded number of frames).
    Names LoadMain(bool ex = false) {
        Names calls;
        auto cb = [&calls](const std::string& n) { calls.push_back(n); };
        if (ex)
            AssetManager::LoadAssetBundleEX("ui", "main", cb);
        else
            AssetManager::LoadAssetBundle("ui", "main", cb);
        // The group form tells of dependencies first, so the wait looks at the last name and not
        // at whether the list has one. 400 is a lower bound in frames; TickUntil also waits out
        // its real time.
        TickUntil([&] { return !calls.empty() && calls.back() == "ui/main.ab"; }, 400);
        return calls;
    }
};

TEST_F(AssetManagerTest, TheDatabaseModeLoadsNothingAndCallsBackAtOnce) {
    ASSERT_EQ(AssetManager::CurPlayMode, PlayMode::UseAssetDatabase);
    EXPECT_EQ(sizeof(PlayMode), 1u);
    Names calls;
    AssetManager::LoadAssetBundle("ui", "main", [&](const std::string& n) { calls.push_back(n); });
    AssetManager::LoadAssetBundleEX("ui", "main",
                                    [&](const std::string& n) { calls.push_back(n); });
    EXPECT_EQ(calls, (Names{"ui/main.ab", "ui/main.ab"}));
    // Some frames are run so that a late second call from either form would show in the count.
    Tick(3);
    EXPECT_EQ(calls.size(), 2u);
    // HasInstance asks without making the manager; GetInstance would create it and spoil the
    // check.
    EXPECT_FALSE(AssetBundleMgr::HasInstance()) << "no archive operation ran";
    EXPECT_EQ(AssetManager::LoadObject<TextAsset>("ui", "main", "Title"), nullptr);
    EXPECT_EQ(
        AssetManager::LoadObjectFromAssetBundleSubAssets<Sprite>("ui", "main", "sheet", "icon"),
        nullptr);
    EXPECT_EQ(AssetManager::LoadSpriteFromSpriteAtlas("ui", "main", "atlas", "star"), nullptr);
    AssetManager::DisposeAssetBundle("ui", true);
    EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
    // The flag decides whether the archive name becomes a folder of the path.
    EXPECT_EQ(AssetManager::DatabasePath("ui", "main", "Title", ".txt", true),
              "Assets/GameRes/ui/main/Title.txt");
    EXPECT_EQ(AssetManager::DatabasePath("ui", "main", "Title", ".txt", false),
              "Assets/GameRes/ui/Title.txt");
}

TEST_F(AssetManagerTest, EveryOtherModeLoadsFromTheArchives) {
    for (int mode : {2, 0, 7}) {
        SCOPED_TRACE(mode);
        AssetManager::CurPlayMode = static_cast<PlayMode>(mode);
        EXPECT_EQ(LoadMain(), (Names{"common/base.ab", "ui/main.ab"}));
        // The suffix plays no part: both calls give the cached asset.
        auto a = AssetManager::LoadObject<TextAsset>("ui", "main", "Title", true, ".txt");
        auto b = AssetManager::LoadObject<TextAsset>("ui", "main", "Title", true, ".bytes", true);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a->text(), "héllo");
        auto icon =
            AssetManager::LoadObjectFromAssetBundleSubAssets<Sprite>("ui", "main", "sheet", "icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->textureName(), "sheet");
        auto star = AssetManager::LoadSpriteFromSpriteAtlas("ui", "main", "atlas", "star");
        ASSERT_NE(star, nullptr);
        // 0.1 has no exact binary form; plain equality holds only if the float comes through the
        // archive bit for bit.
        EXPECT_EQ(star->rect().x, 0.1f);
        EXPECT_EQ(AssetManager::LoadSpriteFromSpriteAtlas("ui", "main", "atlas", "none"), nullptr);
        EXPECT_EQ(AssetManager::LoadSpriteFromSpriteAtlas("ui", "main", "noatlas", "star"),
                  nullptr);
        // Each round must end with the group gone: an archive left open would call nobody in the
        // next round and LoadMain would wait in vain.
        AssetManager::DisposeAssetBundle("ui", true);
        EXPECT_TRUE(a->IsDestroyed());
        EXPECT_EQ(AssetBundleMgr::GetInstance()->GetGroup("ui"), nullptr);
        // No loader holds the archive any more: the lookup logs, nothing returns.
        EXPECT_EQ(
            AssetManager::LoadObjectFromAssetBundleSubAssets<Sprite>("ui", "main", "sheet", "icon"),
            nullptr);
        EXPECT_TRUE(log.Contains("GetSingleABLoader == null, 请检查！ui/main.ab"));
    }
}

TEST_F(AssetManagerTest, ThePerArchiveFormCallsBackForTheArchiveOnly) {
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    EXPECT_EQ(LoadMain(/*ex=*/true), Names{"ui/main.ab"});
}

TEST_F(AssetManagerTest, TheAtlasTestLoadReadsTheArchivesWhateverTheMode) {
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    LoadMain();
    // Only the mode changes; the archives opened before stay open. The test load still reads them,
    // while the plain load below obeys the mode and gives null.
    AssetManager::CurPlayMode = PlayMode::UseAssetDatabase;
    auto atlas =
        AssetManager::LoadSpriteFromSpriteAtlasByAssetBundleTest("ui", "main", "atlas", "star");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->spriteCount(), 1u);
    EXPECT_EQ(AssetManager::LoadObject<SpriteAtlas>("ui", "main", "atlas"), nullptr);
}

TEST_F(AssetManagerTest, AStandAloneLoaderBelongsToNoGroup) {
    // Called for its side effect: the registry must exist before it can be seen to stay empty
    // below.
    AssetManager::GetInstance();
    EXPECT_TRUE(ABInfo::HasInstance()) << "the manager makes the registry";
    Names opened;
    // With false the open is done before the call returns, callback included; with true it takes
    // frames. The name is the full path with suffix, where the group calls take "ui" and "main"
    // apart.
    auto sync = AssetManager::LoadSingleABLoader(
        "common/base.ab", [&](const std::string& n) { opened.push_back(n); }, false);
    EXPECT_TRUE(sync->IsOpen());
    EXPECT_EQ(opened, Names{"common/base.ab"});
    sync->Dispose();
    auto async = AssetManager::LoadSingleABLoader(
        "ui/main.ab", [&](const std::string& n) { opened.push_back(n); }, true);
    EXPECT_FALSE(async->IsOpen());
    ASSERT_TRUE(TickUntil([&] { return async->IsOpen(); }));
    EXPECT_EQ(opened.back(), "ui/main.ab");
    // ui/main.ab is open at this point, yet unregistered: the registry lists what groups load.
    EXPECT_TRUE(ABInfo::GetInstance()->AllLoadBundle.empty());
    auto title = async->LoadResource<TextAsset>("Title", true);
    ASSERT_NE(title, nullptr);
    async->DisposeALL();
    EXPECT_TRUE(title->IsDestroyed());
}

}  // namespace

namespace {

TEST_F(AssetManagerTest, DisposingAStandAloneLoaderLeavesTheGroupsEntry) {
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    auto solo = AssetManager::LoadSingleABLoader("ui/main.ab", {}, false);
    ASSERT_TRUE(solo->IsOpen());
    // The group's open of the same archive is refused while solo holds it.
    Names calls;
    AssetManager::LoadAssetBundle("ui", "main", [&](const std::string& n) { calls.push_back(n); });
    // The refusal of main.ab calls nobody, so the log line is the sign to wait for.
    ASSERT_TRUE(TickUntil([&] { return log.Contains("/LoadAssetBundleLocal() 下载出错"); }));
    EXPECT_EQ(calls, Names{"common/base.ab"});
    auto& registry = ABInfo::GetInstance()->AllLoadBundle;
    ASSERT_TRUE(registry.contains("ui/main.ab"));
    // A copy, not a reference: it has to keep the value from before Dispose for the comparison.
    auto groups = registry.at("ui/main.ab");
    solo->Dispose();
    ASSERT_TRUE(registry.contains("ui/main.ab"));
    EXPECT_EQ(registry.at("ui/main.ab"), groups);
}

}  // namespace
