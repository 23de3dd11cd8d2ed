/*
 * Checks when the bundle manifest becomes available, what the loader answers before, after and
 * without it, and how disposal and a second load behave. Creating AssetBundleMgr starts the load,
 * and Tick then moves the frames on which its coroutine advances. The tests tell the outcomes
 * apart by the finish flag, the failure flag, the manifest pointer and the logged text. The last
 * part covers the ordered, duplicate-free lists of ABRelation.
 */
#include "assets/ab_manifest_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ab_relation.h"
#include "assets/asset_bundle_mgr.h"
#include "assets_fixture.h"

namespace {

using namespace QXGameFramework::AssetHelper;
using qxassets::Entry;

const std::string kManifest = "QXGameFramework.AssetHelper.ABManifestLoader";

class ABManifestLoaderTest : public qxassets::AssetsTest {
  protected:
    // Matches the whole text and the level, so the same words logged as an error, or inside a
    // longer line, do not count.
    bool InfoLogged(const std::string& text) {
        for (const auto& l : log.Lines())
            if (l.level == platform::LogLevel::Info && l.text == text) return true;
        return false;
    }
};

TEST_F(ABManifestLoaderTest, PathIsTheManifestFileUnderThePackagedDataFolder) {
    EXPECT_EQ(ABManifestLoader::GetInstance()->ManifestPath(),
              (Packaged() / "ab_local" / "ab_local").string());
    // Repeated calls must give the same object, because the tests fetch the loader anew and expect
    // to see the state of the running load.
    EXPECT_EQ(ABManifestLoader::GetInstance(), ABManifestLoader::GetInstance());
}

TEST_F(ABManifestLoaderTest, LoadsAfterExactlyOneFrameAndAnswersFullDependencyLists) {
    WriteManifest({Entry("ui/main.ab", {"common/font.ab", "common/base.ab"}),
                   Entry("common/base.ab", {"common/font.ab"}), Entry("common/font.ab")});
    auto* loader = ABManifestLoader::GetInstance();
    EXPECT_EQ(loader->GetABManifest(), nullptr);
    EXPECT_TRUE(InfoLogged(
        kManifest + "/GetABManifest()/_IsLoadFinish==false , Manifest没有加载完毕，请检查！"));
    EXPECT_TRUE(loader->RetrivalDependce("ui/main.ab").empty()) << "nothing before the load";

    AssetBundleMgr::GetInstance();  // its creation starts the load
    // A probe that waits one frame from the same point sees the flag set.
    bool seen = false;
    // The lambda captures nothing and takes its data as parameters: a coroutine's parameters live
    // in its frame, while the closure is a temporary that is gone before the routine resumes. The
    // reference stays valid because `seen` outlives the ticks.
    Runner().StartCoroutine([](ABManifestLoader* l, bool& out) -> platform::Routine {
        co_yield nullptr;
        out = l->IsLoadFinish();
    }(loader, seen));
    EXPECT_FALSE(loader->IsLoadFinish());
    Tick();
    EXPECT_FALSE(loader->IsLoadFinish()) << "not in the frame it waits in";
    Tick();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(loader->IsLoadFinish());
    ASSERT_NE(loader->GetABManifest(), nullptr);
    EXPECT_EQ(loader->RetrivalDependce("ui/main.ab"),
              (std::vector<std::string>{"common/font.ab", "common/base.ab"}));
    // Empty and unknown names give an empty list even with the manifest loaded, so a caller cannot
    // tell them from a bundle without dependencies.
    EXPECT_TRUE(loader->RetrivalDependce("").empty());
    EXPECT_TRUE(loader->RetrivalDependce("ui/unknown.ab").empty());

    // Disposal unloads the manifest object; the flag stays.
    loader->Dispose();
    // Drops the earlier lines so that the message checked below must come from a call made after
    // the disposal.
    log.Clear();
    // A finished load therefore does not promise a manifest; the pointer has to be checked as
    // well.
    EXPECT_TRUE(loader->IsLoadFinish());
    EXPECT_EQ(loader->GetABManifest(), nullptr);
    EXPECT_TRUE(InfoLogged(kManifest + "/GetABManifest()/_ManifestObj==null ! 请检查"));
    EXPECT_TRUE(loader->RetrivalDependce("ui/main.ab").empty());
}

TEST_F(ABManifestLoaderTest, AMissingManifestLogsAtInformationLevelAndNeverFinishes) {
    AssetBundleMgr::GetInstance();
    Tick(3);
    auto* loader = ABManifestLoader::GetInstance();
    EXPECT_FALSE(loader->IsLoadFinish());
    EXPECT_TRUE(InfoLogged(
        kManifest +
        "/LoadMainifestFileLocal()/下载出错，请检查！ _StrManifestPath=" + loader->ManifestPath()));
    // A missing manifest must not show up as an error anywhere in the log, not just in the
    // loader's own line.
    for (const auto& l : log.Lines()) EXPECT_NE(l.level, platform::LogLevel::Error) << l.text;
    EXPECT_TRUE(loader->IsLoadFailed());
    loader->Dispose();  // nothing was opened: nothing happens

    // Once the file is there, a new attempt is not taken as failed meanwhile.
    WriteManifest({Entry("ui/main.ab")});
    Runner().StartCoroutine(loader->LoadMainifestFileLocal());
    // Checked before any tick: starting the routine already clears the failure left by the first
    // attempt, so someone polling the flag does not give up too early.
    EXPECT_FALSE(loader->IsLoadFailed());
    Tick(2);
    EXPECT_TRUE(loader->IsLoadFinish());
    EXPECT_FALSE(loader->IsLoadFailed());
}

TEST_F(ABManifestLoaderTest, AManifestArchiveWithoutItsObjectFinishesWithoutAManifest) {
    // The archive opens but holds no manifest object, which separates "load finished" from
    // "manifest present".
    platform::ArchiveWriter w("ab_local");
    w.AddText("SomethingElse", "x");
    WriteArchive("ab_local", w, /*scramble=*/false);
    AssetBundleMgr::GetInstance();
    Tick(2);
    auto* loader = ABManifestLoader::GetInstance();
    EXPECT_TRUE(loader->IsLoadFinish());
    EXPECT_EQ(loader->GetABManifest(), nullptr);
    EXPECT_TRUE(InfoLogged(kManifest + "/GetABManifest()/_ManifestObj==null ! 请检查"));
    EXPECT_TRUE(loader->RetrivalDependce("ui/main.ab").empty());
}

TEST(ABRelationTest, ListsKeepTheOrderAddedWithoutRepeats) {
    ABRelation r("ui/main.ab");
    EXPECT_EQ(r.ABName(), "ui/main.ab");
    // The second "b.ab" is dropped and the first keeps its place, giving b, a; the list is not
    // sorted.
    for (const char* n : {"b.ab", "a.ab", "b.ab"}) r.AddDependence(n);
    for (const char* n : {"x.ab", "x.ab"}) r.AddReference(n);
    EXPECT_EQ(r.DependenceList(), (std::vector<std::string>{"b.ab", "a.ab"}));
    EXPECT_EQ(r.ReferenceList(), std::vector<std::string>{"x.ab"});
    EXPECT_EQ(ABRelation("").ABName(), "");
}

}  // namespace

namespace {

TEST_F(ABManifestLoaderTest, ARecreatedArchiveManagerKeepsTheLoadedManifest) {
    WriteManifest({Entry("ui/main.ab", {"common/base.ab"})});
    AssetBundleMgr::GetInstance();
    Tick(2);
    auto* loader = ABManifestLoader::GetInstance();
    ASSERT_TRUE(loader->IsLoadFinish());
    // The loader is not destroyed with the manager, so the second load meets a manifest that is
    // already held. It must end without a download error and leave the dependency answers intact.
    AssetBundleMgr::DestroyInstance();
    Tick();
    AssetBundleMgr::GetInstance();  // starts the load again
    Tick(2);
    EXPECT_FALSE(log.Contains("下载出错"));
    EXPECT_EQ(loader->RetrivalDependce("ui/main.ab"), std::vector<std::string>{"common/base.ab"});
    // The manifest archive is still held, so disposal still unloads it.
    loader->Dispose();
    EXPECT_EQ(loader->GetABManifest(), nullptr);
}

}  // namespace
