// Content updates of the addressable-asset stand-in: catalog checks and
// updates from the content server, download sizes with shared bundles
// counted once, dependency downloads into the archive cache with their
// progress, and the failures of each.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/addressables/addressables.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

using namespace platform;

namespace {

using Keys = std::vector<std::string>;

// Shop and Bag both name the bundle shared, while Logo names none, so the sizes below can be
// worked out by hand. Shop needs 1000 + 500 = 1500, and Shop with Bag needs 1000 + 2000 + 500 =
// 3500. The frames are the player ticks a bundle's download takes.
const char* kCatalog = R"({"entries": [
  {"address": "UI/Shop", "type": "text", "text": "shop v1", "labels": ["ui"],
   "guid": "0123456789abcdef0123456789abcdef", "bundles": ["ui_shop", "shared"]},
  {"address": "UI/Bag", "type": "text", "text": "bag", "labels": ["ui"],
   "bundles": ["ui_bag", "shared"]},
  {"address": "Local/Logo", "type": "text", "text": "logo"}],
 "bundles": {"ui_shop": {"size": 1000, "frames": 2}, "ui_bag": {"size": 2000, "frames": 3},
             "shared": {"size": 500, "frames": 0}}})";

// The state of Addressables sits behind static calls and outlives a test, so it is reset on both
// sides of each test. The player is a member, so it exists before SetUp and is still alive when
// TearDown resets.
class AddressablesContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        Addressables::Reset();
        Addressables::LoadCatalog(kCatalog);
    }
    void TearDown() override { Addressables::Reset(); }

    // Drives the handle by ticking the player, then hands back its result. It does not check the
    // status, because the failure tests use it too, so callers must test Status themselves.
    template <class T>
    const T& Finish(const AsyncOperationHandle<T>& h) {
        // The bound of 50 frames turns an operation that does not finish into a failed expectation
        // instead of a hang. A handle that is already done costs no tick.
        for (int i = 0; i < 50 && !h.IsDone(); ++i) player.Tick(0.1f);
        EXPECT_TRUE(h.IsDone());
        return h.Result();
    }
    std::int64_t Size(const Keys& keys) {
        auto h = Addressables::GetDownloadSizeAsync(keys);
        // Plain auto copies the number out of the reference Finish returns, so it remains valid
        // after the release below.
        auto size = Finish(h);
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
        Addressables::Release(h);
        return size;
    }
    Player player;
};

TEST(AddressableCatalogBundlesTest, RefusesMalformedBundlesAndGuids) {
    // In order: bundles as an array, a bundle without size, a negative size, a fractional size,
    // frames of 1001, an entry naming a bundle that is not declared, an entry's bundles as a
    // string, and a guid that is a number.
    const char* bad[] = {
        R"({"entries": [], "bundles": []})",
        R"({"entries": [], "bundles": {"a": {}}})",
        R"({"entries": [], "bundles": {"a": {"size": -1}}})",
        R"({"entries": [], "bundles": {"a": {"size": 0.5}}})",
        R"({"entries": [], "bundles": {"a": {"size": 1, "frames": 1001}}})",
        R"({"entries": [{"address": "x", "type": "text", "bundles": ["a"]}]})",
        R"({"entries": [{"address": "x", "type": "text", "bundles": "a"}], "bundles": {"a": {"size": 1}}})",
        R"({"entries": [{"address": "x", "type": "text", "guid": 7}]})",
    };
    for (auto* text : bad)
        EXPECT_THROW(AddressableCatalog::Parse(text), std::runtime_error) << text;
}

TEST_F(AddressablesContentTest, SizesCountEachMissingBundleOnceAndDownloadsFillTheCache) {
    EXPECT_EQ(Size({"UI/Shop"}), 1500);
    EXPECT_EQ(Size({"0123456789abcdef0123456789abcdef"}), 1500);  // by guid
    EXPECT_EQ(Size({"UI/Shop", "UI/Bag"}), 3500);
    EXPECT_EQ(Size({"ui"}), 3500);
    // An entry without bundles succeeds with a size of 0, unlike the unknown key below, which
    // fails.
    EXPECT_EQ(Size({"Local/Logo"}), 0);
    auto unknown = Addressables::GetDownloadSizeAsync(std::string("Missing"));
    Finish(unknown);
    EXPECT_EQ(unknown.Status(), AsyncOperationStatus::Failed);
    // The handle carries its error as an exception pointer, so rethrowing it is the way to check
    // the type.
    EXPECT_THROW(std::rethrow_exception(unknown.OperationException()), InvalidKeyException);
    Addressables::Release(unknown);

    // Shop: ui_shop's 2 frames and shared's 0; progress is the share passed.
    auto download = Addressables::DownloadDependenciesAsync("UI/Shop");
    player.Tick(0.1f);
    EXPECT_FALSE(download.IsDone());
    // One of the two frames has passed, hence 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(download.PercentComplete(), 0.5f);
    player.Tick(0.1f);
    ASSERT_TRUE(download.IsDone());
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_TRUE(Addressables::IsBundleCached("ui_shop"));
    // A bundle of zero frames adds nothing to the wait, yet it must be cached like the others.
    EXPECT_TRUE(Addressables::IsBundleCached("shared"));
    Addressables::Release(download);
    EXPECT_EQ(Size({"UI/Shop"}), 0);
    // Of the label's three bundles only ui_bag is still missing, which leaves 2000.
    EXPECT_EQ(Size({"ui"}), 2000);

    // Nothing left to fetch: done on the next frame.
    auto again = Addressables::DownloadDependenciesAsync("UI/Shop");
    player.Tick(0.1f);
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded);
    Addressables::Release(again);
    // Counts the handles taken inside Size as well, so one missing release anywhere above shows up
    // here.
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressablesContentTest, ADownloadFailsForAnUnservedBundleOrAnUnreachableServer) {
    // Only Bag's own bundle is withheld. The shared one is still served, which lets the test tell
    // a failed operation from an empty cache.
    Addressables::SetBundleServed("ui_bag", false);
    auto bag = Addressables::DownloadDependenciesAsync("UI/Bag");
    Finish(bag);
    EXPECT_EQ(bag.Status(), AsyncOperationStatus::Failed);
    EXPECT_FALSE(Addressables::IsBundleCached("ui_bag"));
    EXPECT_TRUE(Addressables::IsBundleCached("shared"));  // what was served is kept

    Addressables::SetContentServerReachable(false);
    auto shop = Addressables::DownloadDependenciesAsync("UI/Shop");
    auto missing = Addressables::DownloadDependenciesAsync("Missing");
    auto check = Addressables::CheckForCatalogUpdates();
    // The three operations are pending together and advance on the same ticks, so a later Finish
    // may find its handle already done.
    Finish(shop);
    Finish(check);
    Finish(missing);
    for (auto s : {shop.Status(), check.Status(), missing.Status()})
        EXPECT_EQ(s, AsyncOperationStatus::Failed);
    EXPECT_FALSE(Addressables::IsBundleCached("ui_shop"));
    // The loop needs handles of one type. The catalog check yields another result type and is
    // released on its own.
    for (auto* h : {&bag, &shop, &missing}) Addressables::Release(*h);
    Addressables::Release(check);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressablesContentTest, UpdatesApplyChangedCatalogsOverTheCurrentOne) {
    // With nothing published, the check succeeds with an empty list; having no update is not a
    // failure.
    auto none = Addressables::CheckForCatalogUpdates();
    EXPECT_TRUE(Finish(none).empty());
    EXPECT_EQ(none.Status(), AsyncOperationStatus::Succeeded);
    Addressables::Release(none);

    // Shop is replaced (its own bundle now), Hud is new; Bag stays.
    Addressables::PublishCatalog("content", R"({"entries": [
      {"address": "UI/Shop", "type": "text", "text": "shop v2", "labels": ["ui"],
       "bundles": ["ui_shop2"]},
      {"address": "UI/Hud", "type": "text", "text": "hud", "labels": ["ui", "hud"]}],
     "bundles": {"ui_shop2": {"size": 4000}}})");
    // Publishing only offers a catalog. Until UpdateCatalogs applies it, the address still gives
    // the old text.
    auto shop = Addressables::LoadAssetAsync<TextAsset>("UI/Shop");
    EXPECT_EQ(shop.WaitForCompletion()->text(), "shop v1");
    // Puts ui_shop and shared into the cache before the update, so that the clean-up checked
    // further down has something to remove and something to keep.
    auto cached = Addressables::DownloadDependenciesAsync("UI/Shop");
    Finish(cached);

    auto check = Addressables::CheckForCatalogUpdates();
    EXPECT_EQ(Finish(check), (Keys{"content"}));
    auto update = Addressables::UpdateCatalogs(check.Result());
    ASSERT_EQ(Finish(update).size(), 1u);
    EXPECT_EQ(update.Result()[0].LocatorId, "content");
    // Addresses and labels come in the order they are first met, each once: Hud also carries ui,
    // but that key is already listed from Shop.
    EXPECT_EQ(update.Result()[0].Keys, (Keys{"UI/Shop", "ui", "UI/Hud", "hud"}));
    auto shop2 = Addressables::LoadAssetAsync<TextAsset>("UI/Shop");
    EXPECT_EQ(shop2.WaitForCompletion()->text(), "shop v2");
    // The label now covers Shop with ui_shop2 (4000), Hud without bundles, and the untouched Bag
    // with ui_bag (2000).
    EXPECT_EQ(Size({"ui"}), 4000 + 2000);  // shared is cached
    // The cache was cleaned of ui_shop, which no entry names any more.
    EXPECT_FALSE(Addressables::IsBundleCached("ui_shop"));
    EXPECT_TRUE(Addressables::IsBundleCached("shared"));

    auto after = Addressables::CheckForCatalogUpdates();
    EXPECT_TRUE(Finish(after).empty());
    for (auto* h : {&check, &after}) Addressables::Release(*h);
    Addressables::Release(update);
    for (auto* h : {&shop, &shop2}) Addressables::Release(*h);
    Addressables::Release(cached);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressablesContentTest, AFailedUpdateAppliesNothing) {
    Addressables::PublishCatalog("good", R"({"entries": [
      {"address": "UI/New", "type": "text", "text": "n"}]})");
    // The entry has no type. Publishing takes it without complaint, and the error appears only
    // when an update asks for this catalog.
    Addressables::PublishCatalog("bad", R"({"entries": [{"address": "UI/Other"}]})");
    struct Case {
        Keys ids;
        const char* why;
    };
    // The good id comes first in both cases, so applying catalogs one by one before checking the
    // rest would leave UI/New loadable and be noticed.
    for (const Case& c : {Case{{"good", "bad"}, "a malformed catalog"},
                          Case{{"good", "unpublished"}, "an unknown id"}}) {
        auto update = Addressables::UpdateCatalogs(c.ids);
        EXPECT_TRUE(Finish(update).empty()) << c.why;
        EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed) << c.why;
        Addressables::Release(update);
        auto load = Addressables::LoadAssetAsync<TextAsset>("UI/New");
        load.WaitForCompletion();
        EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed) << c.why;
        Addressables::Release(load);
    }
    auto check = Addressables::CheckForCatalogUpdates();
    // Both catalogs are still on offer, since a failed update marks none as applied. They are
    // listed in the order of publishing.
    EXPECT_EQ(Finish(check), (Keys{"good", "bad"}));
    Addressables::Release(check);

    // A catalog loaded over everything forgets what updates applied.
    auto update = Addressables::UpdateCatalogs({"good"});
    Finish(update);
    Addressables::Release(update);
    Addressables::LoadCatalog(kCatalog);
    auto again = Addressables::CheckForCatalogUpdates();
    EXPECT_EQ(Finish(again), (Keys{"good", "bad"}));
    Addressables::Release(again);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

}  // namespace
