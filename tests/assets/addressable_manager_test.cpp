// The addressable catalog manager on the addressable-asset stand-in: catalog
// keys from an update, the preload over keys of mixed sizes with downloads
// that fail, the failed list across runs, the per-key size queries and
// downloads, and every platform handle given back.

#include "assets/addressable_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/qxgf_helper.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/log_capture.h"

namespace {

using platform::Addressables;
using QXGameFramework::Core::QXGFHelper;
using QXGameFrameworkHelper::AssetHelper::AddressableManager;
using Keys = std::vector<std::string>;

// Shop needs ui_shop + shared (1500 bytes), Bag ui_bag + shared (2500),
// both together 3500 (shared once); Theme 70000; Logo nothing.
const char* kCatalog = R"({"entries": [
  {"address": "UI/Shop", "type": "text", "text": "shop", "labels": ["ui"],
   "bundles": ["ui_shop", "shared"]},
  {"address": "UI/Bag", "type": "text", "text": "bag", "labels": ["ui"],
   "bundles": ["ui_bag", "shared"]},
  {"address": "Audio/Theme", "type": "text", "text": "theme", "bundles": ["audio"]},
  {"address": "Local/Logo", "type": "text", "text": "logo"}],
 "bundles": {"ui_shop": {"size": 1000, "frames": 2}, "ui_bag": {"size": 2000, "frames": 3},
             "shared": {"size": 500}, "audio": {"size": 70000, "frames": 4}}})";

// Runs a routine on a behaviour and tells when it has ended.
platform::Routine Then(platform::Routine routine, std::shared_ptr<bool> done) {
    // Yielding the inner routine suspends this one until that has ended. The flag is shared
    // because the runner may still hold the routine after Run has given up at its frame bound and
    // returned.
    co_yield std::move(routine);
    *done = true;
}

// Gives each test a fresh catalog, a manager whose start-up check is already over, and a separate
// runner object for routines. Frames pass only through Tick, so a test decides how far downloads
// get.
class AddressableManagerTest : public ::testing::Test {
  protected:
    AddressableManagerTest() {
        platform::Log::SetConsole(false);
        Addressables::Reset();
        Addressables::LoadCatalog(kCatalog);
        QXGFHelper::ShowLog = true;  // the preload's lines are what the tests watch
        runner = platform::SceneObject::Create("Runner")->AddComponent<platform::Behaviour>();
        manager = AddressableManager::GetInstance();
        // The start-up check runs on the first frame, on an empty list.
        Tick();
        EXPECT_TRUE(log.Contains("AddressableManager : 指定列表 无更新"));
        log.Clear();
    }
    ~AddressableManagerTest() override {
        QXGFHelper::ShowLog = false;
        Addressables::Reset();
    }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) player.Tick(1.0f / 60.0f);
    }
    // Runs the routine to its end (within a bound of frames).
    void Run(platform::Routine routine) {
        auto done = std::make_shared<bool>(false);
        runner->StartCoroutine(Then(std::move(routine), done));
        // The bound of 200 frames turns a routine that never ends into a failed assertion instead
        // of a hang. ASSERT_TRUE leaves Run only, so the calling test still goes on to its next
        // line.
        for (int i = 0; i < 200 && !*done; ++i) Tick();
        ASSERT_TRUE(*done);
    }
    // Runs the check on the runner, unlike the start-up check or the test that destroys the
    // manager halfway.
    void Preload() { Run(manager->CheckPreload()); }

    struct Finish {
        Keys needed;
        Keys failed;
    };
    // Records every FinishCallback.
    void WatchFinish() {
        finishes.clear();
        // Stores copies of both lists, so each record keeps what its run reported even after the
        // manager's lists change. The number of records shows how often the callback ran.
        manager->FinishCallback = [this](const Keys& needed, const Keys& failed) {
            finishes.push_back({needed, failed});
        };
    }

    // Declared first so that it is built before the other members and captures what the
    // constructor body logs.
    qxtest::LogCapture log;
    platform::Player player;
    platform::Ref<platform::Behaviour> runner;
    AddressableManager* manager = nullptr;
    std::vector<Finish> finishes;
};

TEST_F(AddressableManagerTest, CatalogKeysUnder32CharactersReplaceTheKeysAddedBeforeTheFirstOne) {
    manager->AddCheckAssetKeys({"Early", "Early"});
    EXPECT_EQ(manager->DownLoadKeyList(), (Keys{"Early", "Early"}));  // duplicates stay

    // 31 characters in 35 bytes; 32 characters; 30 characters and one
    // beyond the basic plane, which the game's strings count as two.
    const std::string key31 = std::string(29, 'a') + "界面";
    // Exactly 32 characters, the shortest length that is refused; together with key31 it pins the
    // limit from both sides.
    const std::string key32(32, 'b');
    const std::string keyWide = std::string(30, 'c') + "\xF0\x9F\x8E\xAE";
    // A guid also has 32 characters, so the length rule is what keeps it out of the download list
    // while the address and label of the same entry get in.
    const std::string guid = "0123456789abcdef0123456789abcdef";
    Addressables::PublishCatalog("remote", R"({"entries": [
      {"address": ")" + key31 + R"(", "type": "text", "text": "x", "labels": ["hud"],
       "guid": ")" + guid + R"("},
      {"address": ")" + key32 + R"(", "type": "text", "text": "y"},
      {"address": ")" + keyWide + R"(", "type": "text", "text": "z"}]})");
    Run(manager->CheckForCatalogUpdates());
    // key31 would fail a byte count (35) but passes a character count (31); keyWide has 31
    // characters but 30 + 2 = 32 UTF-16 units and is left out. "Early" is gone because the first
    // catalog key replaced the list.
    EXPECT_EQ(manager->DownLoadKeyList(), (Keys{key31, "hud"}));
    for (auto* line : {"catalog  remote", "download catalog start ", "catalog result remote",
                       "download catalog finish Succeeded"})
        EXPECT_TRUE(log.Contains(line)) << line;
    // Skipped keys are logged too, once each, so the log shows the catalog's full key set and not
    // just the accepted part.
    for (auto& key : {key31, guid, key32, keyWide, std::string("hud")})
        EXPECT_EQ(log.Count("catalog key " + key), 1u) << key;
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);

    // Keys added after the first catalog key stay through later updates;
    // an unchanged catalog is not offered again.
    manager->AddCheckAssetKeys({"Late"});
    Run(manager->CheckForCatalogUpdates());
    EXPECT_TRUE(log.Contains("dont need update catalogs"));
    Addressables::PublishCatalog("second", R"({"entries": [
      {"address": "UI/Extra", "type": "text", "text": "e"}]})");
    Run(manager->CheckForCatalogUpdates());
    // The replacement happens once: the second catalog appends "UI/Extra" behind "Late" instead of
    // clearing the list again.
    EXPECT_EQ(manager->DownLoadKeyList(), (Keys{key31, "hud", "Late", "UI/Extra"}));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, AFailedCheckOrUpdateAddsNothingAndKeepsEarlierKeys) {
    manager->AddCheckAssetKeys({"Early"});
    // A server out of reach: the check fails quietly.
    Addressables::PublishCatalog("remote", R"({"entries": [
      {"address": "UI/New", "type": "text", "text": "n"}]})");
    Addressables::SetContentServerReachable(false);
    Run(manager->CheckForCatalogUpdates());
    // Must be checked before the second run, which does log catalog lines into the same capture.
    EXPECT_FALSE(log.Contains("catalog"));
    // A malformed catalog: the update fails and has no locators.
    Addressables::SetContentServerReachable(true);
    // The entry has an address but no type, so the check finds an update and the failure comes one
    // step later, when the catalog is loaded.
    Addressables::PublishCatalog("remote", R"({"entries": [{"address": "UI/New"}]})");
    Run(manager->CheckForCatalogUpdates());
    EXPECT_TRUE(log.Contains("download catalog finish Failed"));
    EXPECT_FALSE(log.Contains("catalog result"));
    // "Early" survives because the list is replaced only when a first catalog key arrives, and
    // neither attempt delivered one.
    EXPECT_EQ(manager->DownLoadKeyList(), (Keys{"Early"}));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, TheStartUpCheckLeavesTheCatalogAloneAndPreloadsTheAddedKeys) {
    Addressables::PublishCatalog("remote", R"({"entries": [
      {"address": "UI/New", "type": "text", "text": "n"}]})");
    // The fixture's manager has already spent its start-up check, so a new one is needed. The key
    // is added before the next tick, in time for the check on its first frame.
    platform::DestroyNow(manager->gameObject());
    manager = AddressableManager::GetInstance();
    manager->AddCheckAssetKeys({"UI/Shop"});
    WatchFinish();
    for (int i = 0; i < 40 && finishes.empty(); ++i) Tick();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].needed, (Keys{"UI/Shop"}));
    // A catalog is waiting on the server, yet the start-up path does not fetch it; updating takes
    // an explicit CheckForCatalogUpdates.
    EXPECT_FALSE(log.Contains("download catalog start"));
    EXPECT_EQ(manager->DownLoadKeyList(), (Keys{"UI/Shop"}));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, PreloadOfMixedSizesDownloadsTheNeededKeysAndListsTheFailures) {
    // With ui_bag refused, Bag fails although its other bundle, shared, can be downloaded.
    Addressables::SetBundleServed("ui_bag", false);
    manager->AddCheckAssetKeys({"UI/Shop", "UI/Bag", "Audio/Theme", "Local/Logo", "Missing"});
    WatchFinish();
    Preload();

    // Logo needs no bundle and Missing is unknown; both report size 0, which drops them from the
    // needed keys. The size list below runs parallel to this one.
    EXPECT_EQ(manager->NeedDownLoadKeyList(), (Keys{"UI/Shop", "UI/Bag", "Audio/Theme"}));
    EXPECT_EQ(manager->DownLoadSizeList(), (std::vector<std::int64_t>{1500, 2500, 70000}));
    // 1000 + 2000 + 500 + 70000 = 73500, whereas adding up the per-key sizes would give 74000.
    EXPECT_EQ(manager->DownLoadTotalSize(), 73500);  // shared counted once
    // Counts keys that were dealt with, including the failed one, so 3 does not mean three
    // successes.
    EXPECT_EQ(manager->DownLoadCompleteCount(), 3);
    // Shop brings 1500 and Theme 70000; Bag adds nothing, because shared came with Shop and ui_bag
    // failed. That is 73500 less the missing 2000.
    EXPECT_FLOAT_EQ(manager->CurDownLoadSize(), 71500.0f);
    EXPECT_FALSE(manager->IsDownLoading());
    EXPECT_EQ(manager->FailDownLoadKeyList(), (Keys{"UI/Bag"}));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].needed, (Keys{"UI/Shop", "UI/Bag", "Audio/Theme"}));
    EXPECT_EQ(finishes[0].failed, (Keys{"UI/Bag"}));

    for (auto* line :
         {"AddressableManager : CheckPreload 检查指定列表 更新",
          "AddressableManager : Missing 获取下载内容大小：0",
          "AddressableManager : Local/Logo 获取下载内容大小：0",
          "AddressableManager : Audio/Theme 获取下载内容大小：70000",
          "AddressableManager : 获取指定列表 下载内容总大小：73500",
          "AddressableManager : 指定列表 UI/Shop 下载完成",
          "AddressableManager : 指定列表 UI/Bag 下载失败", "AddressableManager : 指定列表 执行完成",
          "AddressableManager : 共 3 个文件，下载到第 1 个文件",
          "AddressableManager : 共 3 个文件，下载到第 3 个文件"})
        EXPECT_TRUE(log.Contains(line)) << line;
    // The progress line must stop at the number of needed keys, not run one past it at the end.
    EXPECT_FALSE(log.Contains("下载到第 4 个文件"));
    EXPECT_TRUE(Addressables::IsBundleCached("shared"));
    EXPECT_FALSE(Addressables::IsBundleCached("ui_bag"));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, AKeyLeavesTheFailedListOnceItsDownloadSucceedsAndCountsStartAgain) {
    // Two failures in the first run; in the second one of them succeeds
    // and the other fails again.
    Addressables::SetBundleServed("ui_shop", false);
    Addressables::SetBundleServed("ui_bag", false);
    manager->AddCheckAssetKeys({"UI/Shop", "UI/Bag", "Audio/Theme"});
    WatchFinish();
    Preload();
    EXPECT_EQ(manager->FailDownLoadKeyList(), (Keys{"UI/Shop", "UI/Bag"}));

    Addressables::SetBundleServed("ui_shop", true);
    log.Clear();
    Preload();
    ASSERT_EQ(finishes.size(), 2u);
    // Theme was cached by the first run and now has size 0, so only the two failed keys are needed
    // again.
    EXPECT_EQ(finishes[1].needed, (Keys{"UI/Shop", "UI/Bag"}));
    EXPECT_EQ(finishes[1].failed, (Keys{"UI/Bag"}));
    // The run counted its own keys and bytes: Shop's 1000 (shared is cached).
    EXPECT_EQ(manager->DownLoadCompleteCount(), 2);
    // Had the counters carried over, Theme's 70000 bytes from the first run would still be
    // included here.
    EXPECT_FLOAT_EQ(manager->CurDownLoadSize(), 1000.0f);
    // Shop's 1000 plus Bag's 2000; shared is no longer part of the total although both keys refer
    // to it.
    EXPECT_EQ(manager->DownLoadTotalSize(), 3000);
    EXPECT_TRUE(log.Contains("共 2 个文件，下载到第 1 个文件"));
    EXPECT_FALSE(log.Contains("下载到第 4 个文件"));

    // The last failure clears too; a run with nothing needed calls nobody.
    Addressables::SetBundleServed("ui_bag", true);
    Preload();
    ASSERT_EQ(finishes.size(), 3u);
    EXPECT_EQ(finishes[2].needed, (Keys{"UI/Bag"}));
    EXPECT_TRUE(finishes[2].failed.empty());
    EXPECT_EQ(manager->DownLoadCompleteCount(), 1);
    log.Clear();
    Preload();
    // Still three records: with nothing needed the callback is skipped, so a caller cannot rely on
    // it to learn that a check has ended.
    EXPECT_EQ(finishes.size(), 3u);
    EXPECT_TRUE(log.Contains("AddressableManager : 指定列表 无更新"));
    EXPECT_TRUE(manager->NeedDownLoadKeyList().empty());
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, CheckAssetsCallsBackPerKeyWithZeroForAFailedQuery) {
    std::map<std::string, std::int64_t> sizes;
    AddressableManager::CheckAssets({"UI/Shop", "ui", "Missing", "Local/Logo"},
                                    [&](const std::string& key, std::int64_t size) {
                                        // Guards against a second call for the same key, which the
                                        // map would otherwise hide by overwriting the value.
                                        EXPECT_FALSE(sizes.contains(key)) << key;
                                        sizes[key] = size;
                                    });
    for (int i = 0; i < 10 && sizes.size() < 4; ++i) Tick();
    // The label "ui" covers Shop and Bag, 1000 + 2000 + 500 = 3500 with shared counted once.
    // Missing and Logo both give 0; only the log line tells the failed query from an asset that
    // needs no download.
    EXPECT_EQ(sizes, (std::map<std::string, std::int64_t>{
                         {"UI/Shop", 1500}, {"ui", 3500}, {"Missing", 0}, {"Local/Logo", 0}}));
    EXPECT_TRUE(log.Contains("AddressableManager : CheckAssets Failed Missing 0"));
    EXPECT_TRUE(log.Contains("AddressableManager : CheckAssets Succeeded ui 3500"));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, UpdateAssetsCallsBackPerKeyWithTheDownloadsOutcome) {
    Addressables::SetBundleServed("audio", false);
    std::map<std::string, bool> outcomes;
    AddressableManager::UpdateAssets({"UI/Bag", "Audio/Theme", "Missing", "Local/Logo"},
                                     [&](const std::string& key, bool ok) { outcomes[key] = ok; });
    for (int i = 0; i < 20 && outcomes.size() < 4; ++i) Tick();
    // Logo succeeds with nothing to download, while the unknown key fails, so here, unlike in the
    // size query, the two can be told apart.
    EXPECT_EQ(
        outcomes,
        (std::map<std::string, bool>{
            {"UI/Bag", true}, {"Audio/Theme", false}, {"Missing", false}, {"Local/Logo", true}}));
    EXPECT_TRUE(log.Contains("AddressableManager : UpdateAssets UI/Bag 下载完成"));
    EXPECT_TRUE(log.Contains("AddressableManager : UpdateAssets Audio/Theme 下载失败"));
    EXPECT_TRUE(Addressables::IsBundleCached("ui_bag"));
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableManagerTest, AManagerDestroyedMidDownloadGivesItsHandlesBack) {
    manager->AddCheckAssetKeys({"Audio/Theme"});
    WatchFinish();
    // Started on the manager itself, so that destroying its object also ends the routine in the
    // middle of the download.
    manager->StartCoroutine(manager->CheckPreload());
    for (int i = 0; i < 20 && !manager->IsDownLoading(); ++i) Tick();
    ASSERT_TRUE(manager->IsDownLoading());
    Tick();
    EXPECT_TRUE(log.Contains("共 1 个文件，下载到第 1 个文件"));
    // Proves that handles are open at this point; without it the zero after the destruction would
    // say little.
    EXPECT_GT(Addressables::LiveHandleCount(), 0);
    platform::DestroyNow(manager->gameObject());
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    // Ten frames outlast the 4 the catalog gives the audio bundle, so a callback surviving the
    // manager would have fired by now.
    Tick(10);
    EXPECT_TRUE(finishes.empty());
}

}  // namespace
