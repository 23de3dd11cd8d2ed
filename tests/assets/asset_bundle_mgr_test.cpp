/*
 * Builds small real archives in a temporary folder, loads them through the bundle manager on a
 * ticking player, and checks who is called back, in what order, and what stays registered. A test
 * writes its files first, then starts a pack load as a coroutine and ticks until that ends. What a
 * load did is read from the names its callback pushed, from the registry of loaded bundles and
 * from the captured log. These outlive a single load, so earlier loads shape later checks, and
 * some tests clear the log or a name list between steps.
 */
#include "assets/asset_bundle_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ab_info.h"
#include "assets/ab_manifest_loader.h"
#include "assets/multi_ab_mgr.h"
#include "assets_fixture.h"
#include "platform/archives/packed_archive.h"
#include "platform/archives/text_asset.h"
#include "platform/resources/resources.h"

namespace {

using namespace QXGameFramework::AssetHelper;
using platform::TextAsset;
using qxassets::Entry;
using Names = std::vector<std::string>;

const std::string kMgr = "QXGameFramework.AssetHelper.AssetBundleMgr";
const std::string kGroup = "QXGameFramework.AssetHelper.MultiABMgr";

// ui/main.ab depends on common/base.ab, which depends on common/font.ab;
// ui/extra.ab depends on nothing.
class AssetBundleMgrTest : public qxassets::AssetsTest {
  protected:
    void WriteBuild(bool withManifest = true) {
        WriteTextArchive("common/font.ab", {{"Font", "ſerif"}});
        WriteTextArchive("common/base.ab", {{"Base", "base"}});
        WriteTextArchive("ui/main.ab", {{"Title", "héllo"}});
        WriteTextArchive("ui/extra.ab", {{"Extra", "extra"}});
        // Entry wants the full list, dependencies first, so ui/main.ab names font.ab as well as
        // base.ab. The expected call orders below follow this list.
        if (withManifest)
            WriteManifest({Entry("ui/main.ab", {"common/font.ab", "common/base.ab"}),
                           Entry("common/base.ab", {"common/font.ab"}), Entry("common/font.ab"),
                           Entry("ui/extra.ab")});
    }

    AssetBundleMgr& Mgr() { return *AssetBundleMgr::GetInstance(); }

    // Starts a pack load on the runner; `done` turns true when it ends.
    void Pack(const std::string& group, const std::string& cell, Names& calls, bool& done,
              bool ex = false) {
        // The callback holds a reference to the caller's vector, and a group keeps its callback
        // for later loads, so the vector must live as long as loads into that group go on.
        DelegateLoadComplete cb = [&calls](const std::string& n) { calls.push_back(n); };
        // The lambda captures nothing: a coroutine lambda's captures live in the lambda object, a
        // temporary gone after this statement, while parameters are kept in the coroutine's frame.
        // The load routine is moved in by value; `done` is kept as a reference and must outlive
        // the routine.
        Runner().StartCoroutine([](platform::Routine r, bool& d) -> platform::Routine {
            co_yield std::move(r);
            d = true;
        }(ex ? Mgr().LoadAssetBundlePackEx(group, cell, cb)
             : Mgr().LoadAssetBundlePack(group, cell, cb),
                                                                 done));
    }
    void PackToEnd(const std::string& group, const std::string& cell, Names& calls,
                   bool ex = false) {
        bool done = false;
        Pack(group, cell, calls, done, ex);
        ASSERT_TRUE(TickUntil([&] { return done; }));
    }

    // Level and full text must both match, unlike log.Count, which also counts lines that merely
    // contain the text.
    bool ErrorLogged(const std::string& text) {
        for (const auto& l : log.Lines())
            if (l.level == platform::LogLevel::Error && l.text == text) return true;
        return false;
    }
    // A failed load gives a marker instead of an empty string, so it cannot be mistaken for an
    // archive that holds an empty text.
    std::string Text(const std::string& group, const std::string& cell, const std::string& name) {
        auto t = Mgr().LoadResource<TextAsset>(group, cell, name, true);
        return t ? t->text() : "<null>";
    }
};

TEST_F(AssetBundleMgrTest, AGroupCallbackHearsOfEveryArchiveDependenciesFirst) {
    WriteBuild();
    Names calls;
    bool done = false;
    // Started in the frame the manager is made: it waits for the manifest.
    Pack("ui", "main.ab", calls, done);
    EXPECT_FALSE(ABManifestLoader::GetInstance()->IsLoadFinish());
    ASSERT_TRUE(TickUntil([&] { return done; }));
    EXPECT_EQ(calls, (Names{"common/font.ab", "common/base.ab", "ui/main.ab"}));
    auto group = Mgr().GetGroup("ui");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->UseGroupHandle());
    EXPECT_EQ(group->Relation("ui/main.ab")->DependenceList(),
              (Names{"common/font.ab", "common/base.ab"}));
    EXPECT_EQ(group->Relation("common/font.ab")->ReferenceList(),
              (Names{"ui/main.ab", "common/base.ab"}));
    EXPECT_EQ(Text("ui", "main.ab", "Title"), "héllo");
    EXPECT_EQ(ABInfo::GetInstance()->AllLoadBundle.size(), 3u);

    // A later pack load into the same group keeps the group's callback.
    Names ignored;
    PackToEnd("ui", "extra.ab", ignored);
    EXPECT_TRUE(ignored.empty());
    EXPECT_EQ(calls.back(), "ui/extra.ab");
}

TEST_F(AssetBundleMgrTest, ThePerArchiveFormCallsOnceForTheArchiveAskedFor) {
    WriteBuild();
    Names calls;
    PackToEnd("ui", "main.ab", calls, /*ex=*/true);
    EXPECT_EQ(calls, Names{"ui/main.ab"});
    EXPECT_FALSE(Mgr().GetGroup("ui")->UseGroupHandle());
    // Every dependency opened all the same.
    EXPECT_EQ(ABInfo::GetInstance()->AllLoadBundle.size(), 3u);
    // A second vector shows that per-archive callbacks are kept apart by archive: loading extra.ab
    // adds nothing to the first list.
    Names other;
    PackToEnd("ui", "extra.ab", other, /*ex=*/true);
    EXPECT_EQ(other, Names{"ui/extra.ab"});
    EXPECT_EQ(calls, Names{"ui/main.ab"});
}

TEST_F(AssetBundleMgrTest, AskingAgainForAnOpenArchiveRunsItsOpenAgainAndCallsNothing) {
    WriteBuild();
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    // Both records are emptied so that the checks below see the second load only; the first one
    // had pushed three names.
    calls.clear();
    log.Clear();
    PackToEnd("ui", "main.ab", calls);
    // The dependencies are handled by the group already; the archive's own
    // open runs again and is refused, as the loader tells, and nobody is
    // told of an archive that did not open now.
    EXPECT_TRUE(calls.empty());
    auto loader = Mgr().GetSingleABLoader("ui", "main.ab");
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(
        ErrorLogged("QXGameFramework.AssetHelper.SingleABLoader/LoadAssetBundleLocal() "
                    "下载出错，请检查！ AssetBundle URL: " +
                    loader->GetDownLoadPath()));
    EXPECT_EQ(log.Count("AssetBundle URL:"), 1u) << "only the archive asked for";
    EXPECT_TRUE(loader->IsOpen());
    EXPECT_EQ(Text("ui", "main.ab", "Title"), "héllo");
}

// A second load of an archive started while the group's first open still
// runs finds the loader and opens the same file again: the engine refuses
// it, the loader logs the refusal, and only the first open is told, through
// a group callback or a per-archive one alike.
TEST_F(AssetBundleMgrTest, ASecondLoadWhileTheFirstOpenRunsIsRefusedAndCallsNothing) {
    WriteBuild();
    // The rounds use different groups because the first load into a group fixes its callback form,
    // and different archives because the first round leaves font.ab open. Neither archive has
    // dependencies, so one open and one refusal are all that happens.
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "per-archive callbacks" : "group callback");
        const std::string group = ex ? "ui" : "common";
        const std::string cell = ex ? "extra.ab" : "font.ab";
        const std::string name = group + "/" + cell;
        Names first, second;
        bool d1 = false, d2 = false;
        Pack(group, cell, first, d1, ex);
        // The loader does not exist until the manifest is in and the group is made, hence the null
        // check. Starting the second load only once the open is under way puts it in the window
        // this test is about.
        ASSERT_TRUE(TickUntil([&] {
            auto loader = Mgr().GetSingleABLoader(group, cell);
            return loader && loader->IsOpening();
        }));
        log.Clear();
        Pack(group, cell, second, d2, ex);
        ASSERT_TRUE(TickUntil([&] { return d1 && d2; }));
        EXPECT_EQ(first, Names{name});
        EXPECT_TRUE(second.empty());
        auto loader = Mgr().GetSingleABLoader(group, cell);
        ASSERT_NE(loader, nullptr);
        EXPECT_TRUE(loader->IsOpen());
        EXPECT_TRUE(
            ErrorLogged("QXGameFramework.AssetHelper.SingleABLoader/LoadAssetBundleLocal() "
                        "下载出错，请检查！ AssetBundle URL: " +
                        loader->GetDownLoadPath()));
        EXPECT_EQ(log.Count("AssetBundle URL:"), 1u);
        EXPECT_EQ(log.Count("cannot be opened because it is already open"), 1u);
        EXPECT_EQ(Mgr().GetGroup(group)->GetSingleABLoaderFromMultiABMgr(name), loader);
    }
    EXPECT_EQ(Text("ui", "extra.ab", "Extra"), "extra");
    EXPECT_EQ(Text("common", "font.ab", "Font"), "ſerif");
}

TEST_F(AssetBundleMgrTest, AnArchiveOfAnotherGroupCreatesAndCallsNothing) {
    WriteBuild();
    Names uiCalls, commonCalls;
    bool uiDone = false, commonDone = false;
    // Started together: ui finds its first dependency being opened by common.
    Pack("common", "font.ab", commonCalls, commonDone);
    // The order of the two starts decides who owns font.ab: common registers it first, so ui skips
    // it and goes on with base.ab and main.ab.
    Pack("ui", "main.ab", uiCalls, uiDone);
    ASSERT_TRUE(TickUntil([&] { return uiDone && commonDone; }));
    EXPECT_EQ(commonCalls, Names{"common/font.ab"});
    // ui is not told of the archive it could not load from.
    EXPECT_EQ(uiCalls, (Names{"common/base.ab", "ui/main.ab"}));
    EXPECT_EQ(Mgr().GetGroup("ui")->GetSingleABLoaderFromMultiABMgr("common/font.ab"), nullptr);
    // An archive already open in another group: a frame, and no call.
    commonDone = false;
    Pack("common", "base.ab", commonCalls, commonDone);
    // Pack is used instead of PackToEnd to look between the start and the first tick: even with
    // nothing to open, the routine does not end at once.
    EXPECT_FALSE(commonDone);
    ASSERT_TRUE(TickUntil([&] { return commonDone; }));
    EXPECT_EQ(commonCalls, Names{"common/font.ab"});
    EXPECT_EQ(Mgr().GetGroup("common")->GetSingleABLoaderFromMultiABMgr("common/base.ab"), nullptr);
    EXPECT_EQ(ABInfo::GetInstance()->AllLoadBundle.size(), 3u);
    // The archive stays ui's: through group common it is not found...
    log.Clear();
    EXPECT_EQ(Text("common", "base.ab", "Base"), "<null>");
    EXPECT_TRUE(ErrorLogged(kGroup + "/LoadAsset()/找不到AsetBunder包，无法加载资源，请检查！ "
                                     "abName=common/base.ab assetName=Base"));
    // ...and without a group of that name the scan over all groups finds it.
    Mgr().DisposeAllAssets("common", false);
    // Disposing common closed font.ab but not base.ab, whose loader belongs to ui; that loader now
    // answers a request under the name common.
    EXPECT_EQ(Text("common", "base.ab", "Base"), "base");
    EXPECT_EQ(Text("ui", "main.ab", "Title"), "héllo");
}

TEST_F(AssetBundleMgrTest, AFailedArchiveLeavesTheRegistryWithItsGroupAndLoadsLater) {
    WriteBuild();
    // Removed after the build, so the manifest still lists the archive and only its open fails.
    std::filesystem::remove(Root() / "ui/extra.ab");
    Names calls;
    PackToEnd("ui", "extra.ab", calls);
    EXPECT_TRUE(calls.empty());
    // A failed open keeps its entry; disposing the group is what takes it out, and a new group
    // then gets a new loader for the restored file.
    EXPECT_TRUE(ABInfo::GetInstance()->AllLoadBundle.contains("ui/extra.ab"));
    Mgr().DisposeAllAssets("ui", true);
    EXPECT_FALSE(ABInfo::GetInstance()->AllLoadBundle.contains("ui/extra.ab"));
    EXPECT_EQ(Mgr().GetGroup("ui"), nullptr);
    WriteTextArchive("ui/extra.ab", {{"Extra", "extra"}});
    PackToEnd("ui", "extra.ab", calls);
    EXPECT_EQ(calls, Names{"ui/extra.ab"});
    EXPECT_EQ(Text("ui", "extra.ab", "Extra"), "extra");
}

TEST_F(AssetBundleMgrTest, AFailedDependencyIsNotLoadedAgainByItsGroup) {
    WriteBuild();
    std::filesystem::remove(Root() / "common/font.ab");
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    // A dependency that fails does not stop the load: the archives after it still open and are
    // told of.
    EXPECT_EQ(calls, (Names{"common/base.ab", "ui/main.ab"}));
    calls.clear();
    WriteTextArchive("common/font.ab", {{"Font", "f"}});
    PackToEnd("ui", "main.ab", calls);
    // Only the open archive's open runs again (and is refused): no call.
    EXPECT_TRUE(calls.empty());
    // The group still has the loader of the failed open, which is why it takes font.ab as handled
    // although the file is back on disk.
    EXPECT_FALSE(Mgr().GetGroup("ui")->GetSingleABLoaderFromMultiABMgr("common/font.ab")->IsOpen());
}

TEST_F(AssetBundleMgrTest, DisposingAGroupReleasesItsArchivesAndSharedDependencies) {
    // The flag decides the fate of assets already loaded: with false the text outlives its
    // archive, with true it is destroyed with it. The archives close in both rounds.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        WriteBuild();
        Names calls;
        PackToEnd("ui", "main.ab", calls);
        auto base = Mgr().LoadResource<TextAsset>("ui", "main.ab", "Title", true);
        // No group is named common here, so the lookup scans all groups and finds ui's loader.
        // Holding it lets the loader be asked after the group is gone.
        auto font = Mgr().GetSingleABLoader("common", "font.ab");
        ASSERT_TRUE(base && font);
        int unloads = platform::Resources::UnloadUnusedAssetsCallCount();
        Mgr().DisposeAllAssets("ui", all);
        EXPECT_EQ(base->IsDestroyed(), all);
        EXPECT_FALSE(font->IsOpen());
        EXPECT_TRUE(ABInfo::GetInstance()->AllLoadBundle.empty());
        EXPECT_TRUE(platform::PackedArchive::GetAllLoadedArchives().size() <= 1u)
            << "only the manifest archive stays open";
        EXPECT_EQ(platform::Resources::UnloadUnusedAssetsCallCount(), unloads + 1);
        EXPECT_EQ(Mgr().GetGroup("ui"), nullptr);
        log.Clear();
        Mgr().DisposeAllAssets("ui", all);
        EXPECT_TRUE(ErrorLogged(
            kMgr + "/DisposeAllAssets()/找不到场景名称，无法释放资源，请检查！fileName=ui"));
    }
}

TEST_F(AssetBundleMgrTest, LookupErrorsNameTheArchive) {
    WriteBuild();
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    EXPECT_EQ(Text("ui", "nope.ab", "Title"), "<null>");
    EXPECT_TRUE(ErrorLogged(kGroup + "/LoadAsset()/找不到AsetBunder包，无法加载资源，请检查！ "
                                     "abName=ui/nope.ab assetName=Title"));
    // ui exists and lacks the archive above, so the group reports it; shop does not exist, so the
    // manager scans, finds nothing and logs twice: once for the lookup and once for the load.
    EXPECT_EQ(Text("shop", "main.ab", "Title"), "<null>");
    EXPECT_TRUE(ErrorLogged(kMgr + "GetSingleABLoader == null, 请检查！shop/main.ab"));
    EXPECT_TRUE(ErrorLogged(kMgr + "/LoadResource，无法加载（AB包中）资源,请检查！fileName=shop"));
}

TEST_F(AssetBundleMgrTest, AMissingManifestEndsWaitingPackLoadsWithAnError) {
    WriteBuild(/*withManifest=*/false);
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ErrorLogged(
        kMgr + "/LoadAssetBundlePack()/_ManifestObj is null ,请先确保加载Manifest清单文件！"));
    EXPECT_EQ(Mgr().GetGroup("ui"), nullptr);
}

TEST_F(AssetBundleMgrTest, AManifestWithoutItsObjectLoadsTheArchiveAlone) {
    WriteBuild(false);
    // The archive takes the manifest's file name and is written unscrambled like it, so it opens,
    // but it holds no manifest object. The same error is logged as with no file, yet here the load
    // goes on; without dependency lists, font.ab and base.ab are left out.
    platform::ArchiveWriter w("ab_local");
    w.AddText("NotAManifest", "x");
    WriteArchive("ab_local", w, false);
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    EXPECT_TRUE(ErrorLogged(
        kMgr + "/LoadAssetBundlePack()/_ManifestObj is null ,请先确保加载Manifest清单文件！"));
    EXPECT_EQ(calls, Names{"ui/main.ab"});
}

TEST_F(AssetBundleMgrTest, AnEmptyGroupNameIsLoggedAndTheLoadGoesOn) {
    WriteBuild();
    Names calls;
    // Group and cell are joined with a slash, so an empty group gives "/main.ab", a file that was
    // not written.
    PackToEnd("", "main.ab", calls);
    EXPECT_TRUE(ErrorLogged(kMgr + "/LoadAssetBundlePack()/fileName Or abName is null ,请检查！"));
    EXPECT_TRUE(calls.empty()) << "archive /main.ab does not exist";
}

TEST_F(AssetBundleMgrTest, ADisposedGroupWhileOpeningEndsQuietly) {
    WriteBuild();
    Names calls;
    bool done = false;
    Pack("ui", "main.ab", calls, done);
    // The group appears only after the manifest, hence the checks for null. The first moment this
    // holds is the open of font.ab, before any archive has been told of.
    ASSERT_TRUE(TickUntil([&] {
        auto g = Mgr().GetGroup("ui");
        return g && g->LastSingleABLoader() && g->LastSingleABLoader()->IsOpening();
    }));
    Mgr().DisposeAllAssets("ui", true);
    ASSERT_TRUE(TickUntil([&] { return done; }));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ABInfo::GetInstance()->AllLoadBundle.empty());
    EXPECT_TRUE(platform::PackedArchive::GetAllLoadedArchives().size() <= 1u);
    // A fresh group loads everything again.
    calls.clear();
    PackToEnd("ui", "main.ab", calls);
    EXPECT_EQ(calls, (Names{"common/font.ab", "common/base.ab", "ui/main.ab"}));
    EXPECT_EQ(Text("ui", "main.ab", "Title"), "héllo");
}

}  // namespace

namespace {

// On Android the archives are entries of the application package, read
// through package URLs ("jar:file://PACKAGE!assets/ab_local/...").
class AndroidGroupTest : public AssetBundleMgrTest {
  protected:
    // The base class has already made a desktop player. It is dropped before the Android one is
    // made, and the runner is created anew because the old one belonged to the old player's scene.
    // The packaged folder stays the same, so WriteBuild writes where this player reads.
    AndroidGroupTest() {
        player.reset();
        platform::PlayerOptions options;
        options.app.platform = platform::RuntimePlatform::Android;
        options.app.packagedDataPath = Packaged();
        player = std::make_unique<platform::Player>(options);
        runner = platform::SceneObject::Create("Runner")->AddComponent<platform::Behaviour>();
    }
};

TEST_F(AndroidGroupTest, GroupsLoadThroughPackageUrls) {
    WriteBuild();
    Names calls;
    PackToEnd("ui", "main.ab", calls);
    EXPECT_EQ(calls, (Names{"common/font.ab", "common/base.ab", "ui/main.ab"}));
    auto loader = Mgr().GetSingleABLoader("ui", "main.ab");
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->GetDownLoadPath().starts_with("jar:file://"));
    EXPECT_EQ(Text("ui", "main.ab", "Title"), "héllo");
    // The synchronous open reads the same location as a file.
    SingleABLoader sync("ui/extra.ab", {});
    sync.LoadAssetBundleLocalSync();
    EXPECT_TRUE(sync.IsOpen());
}

}  // namespace

namespace {

// A per-archive load into a group made with a group callback registers its
// callback for its archive: both the group's and its own are told.
TEST_F(AssetBundleMgrTest, APerArchiveLoadIntoAGroupWithAGroupCallbackIsToldToo) {
    WriteBuild();
    Names group, own;
    PackToEnd("ui", "main.ab", group);
    group.clear();
    PackToEnd("ui", "extra.ab", own, /*ex=*/true);
    EXPECT_EQ(group, Names{"ui/extra.ab"});
    EXPECT_EQ(own, Names{"ui/extra.ab"});
}

}  // namespace
