/*
 * Follows one archive loader through its life: opening by either route, loading assets with or
 * without the cache, unloading, and disposal. Tests write a scrambled archive below the fixture's
 * root, open it, and check returned objects, callbacks and exact error lines. Asynchronous work
 * runs as coroutines that advance when the fixture ticks, though a coroutine's first step already
 * runs when it is started. The size budgets and the archive registry are shared state, so some
 * tests set them up by hand.
 */
#include "assets/single_ab_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/ab_info.h"
#include "assets/asset_loader.h"
#include "assets/asset_settings.h"
#include "assets_fixture.h"
#include "platform/archives/sprite.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"

namespace {

using namespace QXGameFramework::AssetHelper;
using platform::Asset;
using platform::Sprite;
using platform::TextAsset;
using platform::Texture;

// Error lines begin with the name of the type that logged them, so these two prefixes show whether
// the loader or its inner asset loader reported.
const std::string kLoader = "QXGameFramework.AssetHelper.SingleABLoader";
const std::string kAssetLoader = "QXGameFramework.AssetHelper.AssetLoader";

class SingleABLoaderTest : public qxassets::AssetsTest {
  protected:
    // ui/main.ab: two texts and two sprite sheets that both hold a sprite
    // named "icon" (at different places).
    void WriteMain() {
        platform::ArchiveWriter w("ui/main.ab");
        w.AddText("Hello", "héllo wörld");
        w.AddText("Other", "other");
        w.AddTexture("sheetA", 64, 32, {{"icon", {0, 0, 16, 16}}, {"arrow", {16, 0, 16, 16}}});
        w.AddTexture("sheetB", 64, 32, {{"icon", {0.1f, 16, 8, 8}}});
        WriteArchive("ui/main.ab", w);
    }

    // Writes the archive again and returns a new, open loader with an empty cache. The empty
    // callback shows that an open needs no listener.
    std::shared_ptr<SingleABLoader> OpenMain() {
        WriteMain();
        auto loader = std::make_shared<SingleABLoader>("ui/main.ab", DelegateLoadComplete{});
        loader->LoadAssetBundleLocalSync();
        return loader;
    }

    // Counts the loads that reached the archive itself, which is how tests tell a cache hit from a
    // miss. Call it on an open loader, because the count is reached through the inner asset
    // loader.
    size_t ArchiveLoads(const SingleABLoader& loader) {
        return loader.GetAssetLoader()->Archive()->LoadCalls();
    }

    // Needs the whole text at error level to match, unlike the log's own Contains, which accepts a
    // part of a line.
    bool ErrorLogged(const std::string& text) {
        for (const auto& l : log.Lines())
            if (l.level == platform::LogLevel::Error && l.text == text) return true;
        return false;
    }

    // Neither the synchronous nor the asynchronous open opens the archive;
    // each logs its own line.
    void ExpectOpenFailsBothWays(const std::shared_ptr<SingleABLoader>& loader) {
        // The synchronous failure is logged and not thrown. Its text names
        // LoadAssetBundleLocalSyncByInternal and the asynchronous one LoadAssetBundleLocal, so the
        // first line cannot satisfy the second check.
        loader->LoadAssetBundleLocalSync();
        EXPECT_FALSE(loader->IsOpen());
        EXPECT_TRUE(ErrorLogged(kLoader +
                                "/LoadAssetBundleLocalSyncByInternal() 下载出错，请检查！ "
                                "AssetBundle URL: " +
                                loader->GetDownLoadPath()));
        Runner().StartCoroutine(loader->LoadAssetBundleLocalAsync());
        std::string text = kLoader +
                           "/LoadAssetBundleLocal() 下载出错，请检查！ AssetBundle URL: " +
                           loader->GetDownLoadPath();
        // Waits for the log line because a failed open makes no callback that could be waited for.
        EXPECT_TRUE(TickUntil([&] { return ErrorLogged(text); }));
        EXPECT_FALSE(loader->IsOpen());
    }
};

TEST_F(SingleABLoaderTest, AsyncOpenReadsThroughTheRequestAndCallsBack) {
    WriteMain();
    std::vector<std::string> opened;
    auto loader = std::make_shared<SingleABLoader>(
        "ui/main.ab", [&](const std::string& name) { opened.push_back(name); });
    EXPECT_EQ(loader->GetDownLoadPath(), "file://" + (Root() / "ui/main.ab").string());
    Runner().StartCoroutine(loader->LoadAssetBundleLocalAsync());
    ASSERT_TRUE(TickUntil([&] { return loader->IsOpen(); }));
    // Exactly one call, and with the archive's relative name, not its full location.
    EXPECT_EQ(opened, std::vector<std::string>{"ui/main.ab"});
    auto hello = loader->LoadResource<TextAsset>("Hello", true);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text(), "héllo wörld");
    EXPECT_TRUE(loader->Contains("Other"));
    // The listing holds the two sheets but not the sprites inside them, which are reached through
    // the sub-asset calls.
    EXPECT_EQ(loader->RetrivalAllAssetName(),
              (std::vector<std::string>{"Hello", "Other", "sheetA", "sheetB"}));
}

TEST_F(SingleABLoaderTest, AsyncOpenOfAMissingFileLogsTheRequestErrorThenThePath) {
    auto loader = std::make_shared<SingleABLoader>("ui/none.ab", DelegateLoadComplete{});
    bool ended = false;
    // Takes the loader and the flag as parameters and captures nothing. Parameters are kept in the
    // coroutine's frame, while captures would sit in this temporary lambda, which is gone before
    // later steps run. The flag is a reference to a local that outlives the ticking below.
    Runner().StartCoroutine([](std::shared_ptr<SingleABLoader> l, bool& done) -> platform::Routine {
        // Runs the open as a nested routine, so the flag is set once it has ended, even though it
        // ended in failure.
        co_yield l->LoadAssetBundleLocalAsync();
        done = true;
    }(loader, ended));
    ASSERT_TRUE(TickUntil([&] { return ended; }));
    EXPECT_FALSE(loader->IsOpen());
    // The request's own error text, then the location, with no type name.
    bool found = false;
    for (const auto& l : log.Lines()) {
        // Passes over unrelated lines; the one wanted is an error that ends with the location.
        if (l.level != platform::LogLevel::Error || !l.text.ends_with(loader->GetDownLoadPath()))
            continue;
        found = true;
        EXPECT_FALSE(l.text.starts_with("QXGameFramework")) << l.text;
        EXPECT_NE(l.text.find("not found"), std::string::npos) << l.text;
    }
    EXPECT_TRUE(found);
}

TEST_F(SingleABLoaderTest, AFileNotDescrambledFailsToOpenBothWays) {
    platform::ArchiveWriter w("ui/plain.ab");
    w.AddText("Hello", "hi");
    // Stores the image in plain form. The open descrambles whatever it reads, which here turns
    // good bytes into bad ones.
    WriteArchive("ui/plain.ab", w, /*scramble=*/false);
    bool called = false;
    auto loader =
        std::make_shared<SingleABLoader>("ui/plain.ab", [&](const std::string&) { called = true; });
    ExpectOpenFailsBothWays(loader);
    EXPECT_FALSE(called);
}

// An archive past the size budget opens neither way, each with its line.
TEST_F(SingleABLoaderTest, AnArchivePastTheBudgetFailsToOpenBothWays) {
    WriteMain();
    const auto saved = AssetSettings::maxArchiveBytes;
    // One byte below the size of the file on disk. The setting is static, so the old value is kept
    // and put back after the check.
    AssetSettings::maxArchiveBytes = std::filesystem::file_size(Root() / "ui/main.ab") - 1;
    auto loader = std::make_shared<SingleABLoader>("ui/main.ab", DelegateLoadComplete{});
    ExpectOpenFailsBothWays(loader);
    AssetSettings::maxArchiveBytes = saved;
}

// What the archive's entries expand to in all is held to the loader's own
// budget: past it the archive opens neither way, with the open's line, and
// calls nothing.
TEST_F(SingleABLoaderTest, AnArchiveExpandingPastItsBudgetFailsToOpenBothWays) {
    platform::ArchiveWriter w("ui/two.ab");
    w.AddText("A", "12345");
    w.AddText("B", "6789");
    WriteArchive("ui/two.ab", w);
    // The two payloads expand to 5 + 4 = 9 bytes, so 8 is one too few although each entry alone
    // would fit.
    AssetSettings::maxExpandedBytes = 8;
    bool called = false;
    auto loader =
        std::make_shared<SingleABLoader>("ui/two.ab", [&](const std::string&) { called = true; });
    ExpectOpenFailsBothWays(loader);
    EXPECT_FALSE(called);
    // With nothing open the call returns an empty list.
    EXPECT_EQ(loader->LoadAllAssets().size(), 0u);

    AssetSettings::maxExpandedBytes = 9;  // exactly the two payloads
    // The same loader object is used again: a failed open leaves it able to open later.
    loader->LoadAssetBundleLocalSync();
    ASSERT_TRUE(loader->IsOpen());
    EXPECT_TRUE(called);
    EXPECT_EQ(loader->LoadAllAssets().size(), 2u);
}

TEST_F(SingleABLoaderTest, SyncOpenTakesOffTheFileUrlPrefix) {
    WriteMain();
    std::string opened;
    SingleABLoader loader("ui/main.ab", [&](const std::string& name) { opened = name; });
    // Makes sure that there is a prefix to remove; without one the open below would prove nothing
    // about it.
    ASSERT_TRUE(loader.GetDownLoadPath().starts_with("file://"));
    EXPECT_NO_THROW(loader.LoadAssetBundleLocalSync());
    EXPECT_TRUE(loader.IsOpen());
    EXPECT_EQ(opened, "ui/main.ab");
}

TEST_F(SingleABLoaderTest, SyncOpenOfAMissingFileRaisesTheFileError) {
    SingleABLoader loader("ui/none.ab", {});
    // A missing file throws from the synchronous open, whereas a file that is there but cannot be
    // opened as an archive is logged. The asynchronous open logs in both cases.
    EXPECT_THROW(loader.LoadAssetBundleLocalSync(), std::filesystem::filesystem_error);
    EXPECT_FALSE(loader.IsOpen());
}

TEST_F(SingleABLoaderTest, CacheHitsByIsATypeWithoutAskingTheArchive) {
    auto loader = OpenMain();
    auto hello = loader->LoadResource<TextAsset>("Hello", true);
    ASSERT_NE(hello, nullptr);
    // Taken after the first load, so what follows is measured against an archive that has already
    // been asked for "Hello".
    size_t loads = ArchiveLoads(*loader);
    // A base type of the cached entry hits; an unrelated type misses; neither
    // reaches the archive.
    EXPECT_EQ(loader->LoadResource<Asset>("Hello", true), hello);
    // The cached entry decides: it is not a Sprite, so the answer is null and the archive is not
    // asked for another object of that name.
    EXPECT_EQ(loader->LoadResource<Sprite>("Hello", true), nullptr);
    EXPECT_EQ(ArchiveLoads(*loader), loads);
    // Not cached: every call goes to the archive and the cache stays empty.
    auto before = loader->GetAssetLoader()->CacheCount();
    for (int i = 0; i < 3; ++i) EXPECT_NE(loader->LoadResource<TextAsset>("Other", false), nullptr);
    // Three calls raise the count by three. With the flag false, no result is kept for the next
    // call.
    EXPECT_EQ(ArchiveLoads(*loader), loads + 3);
    EXPECT_EQ(loader->GetAssetLoader()->CacheCount(), before);
}

TEST_F(SingleABLoaderTest, AMissingAssetLogsItsName) {
    auto loader = OpenMain();
    EXPECT_EQ(loader->LoadResource<TextAsset>("Nope", true), nullptr);
    EXPECT_TRUE(
        ErrorLogged(kAssetLoader + "/LoadResource<T>()/参数 tmpTResources==null, 请检查！Nope"));
}

TEST_F(SingleABLoaderTest, AnUnloadedCacheEntryIsAMiss) {
    auto loader = OpenMain();
    auto hello = loader->LoadResource<TextAsset>("Hello", true);
    ASSERT_NE(hello, nullptr);
    // Unloading destroys the object the caller still holds. The pointer stays valid, but the asset
    // is marked as destroyed.
    EXPECT_TRUE(loader->UnLoadAsset(hello));
    EXPECT_TRUE(hello->IsDestroyed());
    // The destroyed object must not be handed out again, so this load returns a fresh one with the
    // same text.
    auto again = loader->LoadResource<TextAsset>("Hello", true);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDestroyed());
    EXPECT_EQ(again->text(), "héllo wörld");
}

TEST_F(SingleABLoaderTest, SubAssetsMatchTheExactTypeAndAreKeyedByTheirSheet) {
    auto loader = OpenMain();
    // The first name is the sheet and the second the sprite in it. Both are needed because "icon"
    // is in each sheet.
    auto a = loader->LoadResourceFromAssetBundleSubAsset<Sprite>("sheetA", "icon", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->textureName(), "sheetA");
    // The same sprite name on the other sheet is that sheet's sprite.
    auto b = loader->LoadResourceFromAssetBundleSubAsset<Sprite>("sheetB", "icon", true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->textureName(), "sheetB");
    EXPECT_EQ(b->rect(), (platform::SpriteRect{0.1f, 16, 8, 8}));
    // Asking again gives the same object, and the load from sheetB in between has not replaced it.
    EXPECT_EQ(loader->LoadResourceFromAssetBundleSubAsset<Sprite>("sheetA", "icon", true), a);
    // A base type does not match a sub-asset by exact type.
    log.Clear();
    // The arrow is a Sprite. LoadResource accepts a base type for a cached entry, but the search
    // among sub-assets wants the exact type and finds none. The sheet did have objects, so just
    // the "null 2" line appears.
    EXPECT_EQ(loader->LoadResourceFromAssetBundleSubAsset<Asset>("sheetA", "arrow", true), nullptr);
    EXPECT_TRUE(ErrorLogged(kAssetLoader + "/LoadResourceFromSubAsset null 2, 请检查: arrow"));
    EXPECT_FALSE(log.Contains("null 1"));
    // The sheet itself is the first object.
    EXPECT_NE(loader->LoadResourceFromAssetBundleSubAsset<Texture>("sheetA", "sheetA", false),
              nullptr);
}

TEST_F(SingleABLoaderTest, ASubAssetLoadOfANameWithoutObjectsLogsBothTexts) {
    auto loader = OpenMain();
    // An unknown sheet gives two lines: "null 1" with the sheet's name because it has no objects,
    // then "null 2" with the sprite's name because nothing matched.
    EXPECT_EQ(loader->LoadResourceFromAssetBundleSubAsset<Sprite>("nosheet", "icon", true),
              nullptr);
    EXPECT_TRUE(ErrorLogged(kAssetLoader + "/LoadResourceFromSubAsset null 1, 请检查: nosheet"));
    EXPECT_TRUE(ErrorLogged(kAssetLoader + "/LoadResourceFromSubAsset null 2, 请检查: icon"));
}

TEST_F(SingleABLoaderTest, AsyncLoadsHitTheCacheAtOnceAndMissOnALaterFrame) {
    auto loader = OpenMain();
    std::vector<std::string> got;
    // Records a placeholder for null, so a callback without an asset can be told from no callback.
    auto record = [&](std::shared_ptr<TextAsset> t) { got.push_back(t ? t->text() : "<null>"); };
    Runner().StartCoroutine(loader->LoadResourceAsync<TextAsset>("Hello", true, record));
    EXPECT_TRUE(got.empty()) << "a miss waits for the archive's load";
    Tick(2);
    ASSERT_EQ(got, std::vector<std::string>{"héllo wörld"});
    Runner().StartCoroutine(loader->LoadResourceAsync<TextAsset>("Hello", true, record));
    // No tick has passed since the start, so the second entry can only come from the coroutine's
    // first step.
    EXPECT_EQ(got.size(), 2u) << "a hit calls back within the first step";
    // A cached name of the wrong type also answers at once, with null, as in the synchronous load.
    Runner().StartCoroutine(loader->LoadResourceAsync<Sprite>(
        "Hello", true, [&](std::shared_ptr<Sprite> s) { got.push_back(s ? "sprite" : "<null>"); }));
    EXPECT_EQ(got.back(), "<null>");
    // A missing asset still calls back, with null, after the archive's load has ended.
    Runner().StartCoroutine(loader->LoadResourceAsync<TextAsset>("Nope", true, record));
    Tick(2);
    EXPECT_EQ(got.back(), "<null>");
    EXPECT_TRUE(ErrorLogged(kAssetLoader +
                            "/LoadResourceAsync<T>()/参数 tmpTResources == null, 请检查！Nope"));
    // Sub-assets: a match calls back, no match does not.
    int subCalls = 0;
    Runner().StartCoroutine(loader->LoadResourceFromAssetBundleSubAssetAsync<Sprite>(
        "sheetB", "icon", true, [&](std::shared_ptr<Sprite> s) {
            ++subCalls;
            EXPECT_EQ(s->textureName(), "sheetB");
        }));
    // Without a match the callback is not made, unlike the plain asynchronous load, which passes
    // null. Code that waits for this callback would wait on.
    Runner().StartCoroutine(loader->LoadResourceFromAssetBundleSubAssetAsync<Sprite>(
        "sheetB", "nope", true, [&](std::shared_ptr<Sprite>) { ++subCalls; }));
    Tick(2);
    EXPECT_EQ(subCalls, 1);
    EXPECT_TRUE(ErrorLogged(kAssetLoader + "/LoadResourceFromSubAssetAsync null 2, 请检查: nope"));
}

TEST_F(SingleABLoaderTest, CallsOnAClosedArchiveLogAndReturnNothing) {
    SingleABLoader loader("ui/main.ab", {});
    // Puts a null entry in the registry under the archive's name, to see below whether disposal
    // touches it.
    ABInfo::GetInstance()->AllLoadBundle["ui/main.ab"] = nullptr;
    EXPECT_EQ(loader.LoadResource<TextAsset>("Hello", true), nullptr);
    bool called = false;
    // The check for a closed archive ends the request without a callback, yet the caller still
    // gets a routine it can run.
    auto routine = loader.LoadResourceAsync<TextAsset>(
        "Hello", true, [&](std::shared_ptr<TextAsset>) { called = true; });
    // The routine has already finished (it can be started or nested).
    EXPECT_FALSE(routine.MoveNext());
    // An empty callback is accepted here too.
    Runner().StartCoroutine(loader.LoadResourceAsync<TextAsset>("Hello", true, {}));
    // The asset passed in is valid, so the refusal is due to the closed archive.
    EXPECT_FALSE(loader.UnLoadAsset(std::make_shared<TextAsset>("x", "y")));
    EXPECT_FALSE(loader.Contains("Hello"));
    EXPECT_TRUE(loader.RetrivalAllAssetName().empty());
    loader.Dispose();
    loader.DisposeALL();
    Tick(2);
    EXPECT_FALSE(called);
    // Disposal of a loader that never opened leaves its registry entry.
    EXPECT_TRUE(ABInfo::GetInstance()->AllLoadBundle.contains("ui/main.ab"));
    // These are compared as whole lines after the loader's prefix, so the spacing and the
    // differing "null" and "Null" have to stay as they are.
    const std::vector<std::string> texts = {
        "/LoadResource()/ 参数_AssetLoader==null  ,请检查！Hello",
        "/LoadResourceAsync()/ 参数_AssetLoader==null  ,请检查！Hello",
        "/UnLoadAsset()/参数 _AssetLoader==Null , 请检查！",
        "/Contains()/参数 _AssetLoader == Null , 请检查！",
        "/RetrivalAllAssetName()/参数 _AssetLoader==Null , 请检查！",
        "/Dispose()/参数 _AssetLoader==Null , 请检查！",
        "/DisposeALL()/参数 _AssetLoader==Null , 请检查！",
    };
    for (const auto& t : texts) EXPECT_TRUE(ErrorLogged(kLoader + t)) << t;
}

TEST_F(SingleABLoaderTest, UnLoadAssetWithoutAnAssetLogs) {
    auto loader = OpenMain();
    EXPECT_FALSE(loader->UnLoadAsset(nullptr));
    // The archive is open here, so the call gets as far as the inner asset loader, whose prefix
    // the line carries.
    EXPECT_TRUE(ErrorLogged(kAssetLoader + "/UnLoadAsset()/参数 asset==null ,请检查！"));
}

TEST_F(SingleABLoaderTest, DisposeKeepsLoadedAssetsAndDisposeAllDestroysThem) {
    // Runs the same steps twice, first with Dispose and then with DisposeALL, each round on a
    // newly written archive and loader.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        auto loader = OpenMain();
        // Registered by hand so that disposal has an entry to remove; both forms must take it out.
        ABInfo::GetInstance()->AllLoadBundle["ui/main.ab"] = loader;
        auto hello = loader->LoadResource<TextAsset>("Hello", true);
        auto icon = loader->LoadResourceFromAssetBundleSubAsset<Sprite>("sheetA", "icon", true);
        ASSERT_TRUE(hello && icon);
        if (all)
            loader->DisposeALL();
        else
            loader->Dispose();
        EXPECT_FALSE(loader->IsOpen());
        EXPECT_FALSE(ABInfo::GetInstance()->AllLoadBundle.contains("ui/main.ab"));
        // The flag doubles as the expected value: assets survive Dispose and are destroyed by
        // DisposeALL, the cached sub-asset included.
        EXPECT_EQ(hello->IsDestroyed(), all);
        EXPECT_EQ(icon->IsDestroyed(), all);
        if (!all) {
            EXPECT_EQ(hello->text(), "héllo wörld");
        }
        // Closed now: the archive can be opened again.
        loader->LoadAssetBundleLocalSync();
        EXPECT_TRUE(loader->IsOpen());
        loader->DisposeALL();
    }
}

TEST_F(SingleABLoaderTest, ASecondOpenOfAnOpenArchiveFailsAndKeepsTheCache) {
    auto loader = OpenMain();
    auto hello = loader->LoadResource<TextAsset>("Hello", true);
    // Opening twice is reported with the same line as a failed open, so that line does not mean
    // that the loader is closed.
    Runner().StartCoroutine(loader->LoadAssetBundleLocalAsync());
    std::string text = kLoader + "/LoadAssetBundleLocal() 下载出错，请检查！ AssetBundle URL: " +
                       loader->GetDownLoadPath();
    ASSERT_TRUE(TickUntil([&] { return ErrorLogged(text); }));
    EXPECT_TRUE(loader->IsOpen());
    // The same pointer comes back, so the failed second open has neither replaced the inner asset
    // loader's cache nor destroyed what it holds.
    EXPECT_EQ(loader->LoadResource<TextAsset>("Hello", true), hello);
}

}  // namespace
