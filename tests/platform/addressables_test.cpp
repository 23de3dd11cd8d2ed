// The addressable-asset stand-in: its catalog, instantiation under a parent,
// handles and their completion, and every kind of release.

#include "platform/addressables/addressables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/addressables/prefab_asset.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/ui/placement.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Shared by all tests of the fixture and set back to zero in SetUp.
int gDestroyed = 0;

// Makes the destruction of an instance countable, and gives the tests a type to look up on
// instances.
class Probe : public Component {
  protected:
    void OnDestroyed() override { ++gDestroyed; }
};

// Releases its object when destroyed, as a cleanup component does.
class ReleaseOnDestroy : public Component {
  protected:
    // Runs while the object is already being destroyed, so the release has to cope with being
    // entered again for the same instance.
    void OnDestroyed() override { Addressables::Release(gameObject()); }
};

// Main takes three frames and has its own internal id. Cleanup carries both test components. The
// texts cover inline content, a packaged file, and a file path that climbs out of the packaged
// folder.
const char* kCatalog = R"({"entries": [
  {"address": "UI/Main.prefab", "type": "prefab", "labels": ["ui"], "frames": 3,
   "internalId": "Assets/UI/Main.prefab",
   "prefab": {"name": "Main", "position": [0.1, 0.2, 0.3], "components": ["Test.Probe"],
              "children": [{"name": "Title", "active": false}]}},
  {"address": "UI/Cleanup", "type": "prefab", "labels": ["ui"],
   "prefab": {"name": "Cleanup", "components": ["Test.Probe", "Test.ReleaseOnDestroy"]}},
  {"address": "loc/default/texts.xml", "type": "text", "labels": ["loc"], "text": "größe"},
  {"address": "loc/fr/texts.xml", "type": "text", "labels": ["loc", "fr"], "file": "fr.xml"},
  {"address": "loc/up/texts.xml", "type": "text", "file": "../outside.xml"}
]})";

class AddressablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        // The catalog refers to components by these names, so they must be registered before a
        // prefab is instantiated. SetUp repeats the registration for every test.
        ComponentRegistry::Register<Probe>("Test.Probe");
        ComponentRegistry::Register<ReleaseOnDestroy>("Test.ReleaseOnDestroy");
        Addressables::Reset();
        Addressables::LoadCatalog(kCatalog);
        // Zeroed after the reset, so that nothing destroyed by the reset could count towards the
        // test.
        gDestroyed = 0;
    }
    void TearDown() override { Addressables::Reset(); }
    Player player;
};

TEST(AddressableCatalogTest, RefusesMalformedCatalogs) {
    // In order: text that is no JSON, a missing entries list, an entry without address, one
    // without type, the same address twice, negative frames, and labels given as a string.
    const char* bad[] = {
        "not json",
        R"({"items": []})",
        R"({"entries": [{"type": "text"}]})",
        R"({"entries": [{"address": "a"}]})",
        R"({"entries": [{"address": "a", "type": "text"}, {"address": "a", "type": "text"}]})",
        R"({"entries": [{"address": "a", "type": "text", "frames": -1}]})",
        R"({"entries": [{"address": "a", "type": "text", "labels": "x"}]})",
    };
    for (auto* text : bad)
        EXPECT_THROW(AddressableCatalog::Parse(text), std::runtime_error) << text;
    auto ok = AddressableCatalog::Parse(R"({"entries": [{"address": "a/b", "type": "text"}]})");
    ASSERT_NE(ok.Find("a/b"), nullptr);
    // Without an internalId in the entry, the address takes its place.
    EXPECT_EQ(ok.Find("a/b")->internalId, "a/b");
}

TEST_F(AddressablesTest, InstantiatesUnderTheParentInItsLocalSpaceAfterTheEntrysFrames) {
    auto parent = SceneObject::Create("Windows");
    // Moving the parent off the origin makes local and world positions differ, so a mix-up of the
    // two modes would show.
    ui::Placement::Of(parent)->SetLocalPosition({10, 0, 0});
    auto handle = Addressables::InstantiateAsync("UI/Main.prefab", {parent, false});
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
    // The entry asks for three frames, so the handle must still be pending after the first two
    // ticks.
    for (int i = 0; i < 2; ++i) {
        player.Tick(0.1f);
        EXPECT_FALSE(handle.IsDone()) << i;
    }
    // Two of three frames have passed, about 0.667.
    EXPECT_GT(handle.PercentComplete(), 0.6f);
    player.Tick(0.1f);
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    auto instance = handle.Result();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->name(), "Main (Clone)");  // named as the engine names copies
    EXPECT_EQ(instance->parent(), parent);
    EXPECT_TRUE(instance->GetComponent<Probe>());
    EXPECT_FALSE(instance->Find("Title")->activeSelf());
    // With false as the second argument the template's position is taken as local to the parent
    // and is not changed.
    EXPECT_EQ(ui::Placement::Of(instance)->localPosition(), (ui::Vector3{0.1f, 0.2f, 0.3f}));

    // In world space the template's position is kept in the world instead.
    auto world = Addressables::InstantiateAsync("UI/Main.prefab", {parent, true});
    auto w = world.WaitForCompletion();
    // The parent stands at x = 10, so staying at 0.1 in the world needs a local x of 0.1 - 10 =
    // -9.9. The expectation does the same float subtraction because the comparison is exact.
    EXPECT_EQ(ui::Placement::Of(w)->localPosition(), (ui::Vector3{0.1f - 10, 0.2f, 0.3f}));
    // Under a turned and scaled parent the world position is still the template's.
    auto turned = SceneObject::Create("Turned");
    ui::Placement::Of(turned)->SetLocalPosition({10, 0, 0});
    ui::Placement::Of(turned)->SetLocalRotationZ(90);
    ui::Placement::Of(turned)->SetLocalScale({2, 2, 2});
    // The local position must undo the parent's move, turn and scale together. Along z, for
    // example, the scale of 2 makes the world's 0.3 a local 0.15.
    auto inTurned = Addressables::InstantiateAsync("UI/Main.prefab", {turned, true});
    auto t = ui::Placement::Of(inTurned.WaitForCompletion())->position();
    // Turning and scaling add float rounding, so these checks allow a small tolerance where the
    // earlier ones compare exactly.
    EXPECT_NEAR(t.x, 0.1f, 1e-5f);
    EXPECT_NEAR(t.y, 0.2f, 1e-5f);
    EXPECT_NEAR(t.z, 0.3f, 1e-5f);
    Addressables::Release(handle);
    Addressables::Release(world);
    Addressables::Release(inTurned);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

// A handle released before its operation completed frees the operation, and
// its Completed callback never runs.
TEST_F(AddressablesTest, AHandleReleasedWhilePendingFreesItsOperation) {
    // A weak pointer watches the operation without keeping it alive; a shared one would defeat the
    // test.
    std::weak_ptr<AddressableOperation> state;
    bool called = false;
    {
        // The handle lives in an inner scope so that no local copy of it remains when the expiry
        // is checked.
        auto handle = Addressables::InstantiateAsync("UI/Main.prefab", {});
        handle.Completed([&](const auto&) { called = true; });
        state = handle.OperationState();
        Addressables::Release(handle);
    }
    // Four ticks go past the entry's three frames, so the callback would have had its chance to
    // run.
    for (int i = 0; i < 4; ++i) player.Tick(0.1f);
    EXPECT_TRUE(state.expired());
    EXPECT_FALSE(called);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

// A load by a label takes the frames of the entry it finds, as one by address.
TEST_F(AddressablesTest, ALoadByLabelTakesItsEntrysFrames) {
    // Two entries carry the label ui. The load takes the first in the catalog, Main, with its
    // three frames.
    auto handle = Addressables::InstantiateAsync("ui", {});
    for (int i = 0; i < 2; ++i) {
        player.Tick(0.1f);
        EXPECT_FALSE(handle.IsDone()) << i;
    }
    player.Tick(0.1f);
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(handle.Result()->name(), "Main (Clone)");
    Addressables::Release(handle);
}

TEST_F(AddressablesTest, WaitForCompletionFinishesWithoutAFrame) {
    auto handle = Addressables::InstantiateAsync("UI/Main.prefab", {});
    auto frame = Time::frameCount();
    auto instance = handle.WaitForCompletion();
    EXPECT_TRUE(instance);
    // The entry would need three frames, yet the wait completes the operation without advancing
    // the player's frame counter.
    EXPECT_EQ(Time::frameCount(), frame);
    // Completed once: the frames that follow change nothing.
    for (int i = 0; i < 4; ++i) player.Tick(0.1f);
    EXPECT_EQ(handle.Result(), instance);
    // A second completion on a later tick would have created another instance, and with it a
    // second Probe.
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
}

TEST_F(AddressablesTest, UnknownAddressFailsAndItsHandleStaysLiveUntilReleased) {
    auto handle = Addressables::InstantiateAsync("UI/Missing", {});
    handle.WaitForCompletion();
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    EXPECT_FALSE(handle.Result());
    EXPECT_THROW(std::rethrow_exception(handle.OperationException()), InvalidKeyException);
    // Failing does not give the handle back. It counts as live until the caller releases it, just
    // like one that succeeded.
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
    Addressables::Release(handle);
    Addressables::Release(handle);  // a second release is ignored
    // The release invalidates the caller's own handle, which is how the repeated call can be
    // recognised and left out of the release count.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_EQ(Addressables::ReleaseCount(), 1);
}

TEST_F(AddressablesTest, ReleasingAnInstanceDestroysItOnceWhateverReleasesItAgain) {
    // By object, then again from its destruction (a cleanup component).
    auto h1 = Addressables::InstantiateAsync("UI/Cleanup", {});
    auto a = h1.WaitForCompletion();
    // The release destroys the object at once, without a tick. The cleanup component then calls
    // Release for the same object from within, and the count must stay at one.
    Addressables::Release(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Addressables::ReleaseCount(), 1);

    // Destroyed by the game: the cleanup component's release is the only one.
    auto b = Addressables::InstantiateAsync("UI/Cleanup", {}).WaitForCompletion();
    Destroy(b);
    // The tick lets the engine carry out the requested destruction, during which the cleanup
    // component makes the release.
    player.Tick(0.1f);
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_EQ(Addressables::ReleaseCount(), 2);

    // Release-instance, and objects that are not instances.
    auto c = Addressables::InstantiateAsync("UI/Main.prefab", {}).WaitForCompletion();
    EXPECT_FALSE(Addressables::ReleaseInstance(SceneObject::Create("Plain")));
    EXPECT_TRUE(Addressables::ReleaseInstance(c));
    // The object is no longer a known instance after the first release, so the answer is false and
    // no count moves.
    EXPECT_FALSE(Addressables::ReleaseInstance(c));
    EXPECT_EQ(gDestroyed, 3);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_EQ(Addressables::ReleaseCount(), 3);
}

TEST_F(AddressablesTest, TextAssetsFromTheEntryOrAPackagedFileInsideTheFolder) {
    qxtest::TempDir dir;
    // File entries of the catalog are looked up in this folder.
    player.app().packagedDataPath = dir.path();
    qxtest::WriteFile(dir.path() / "fr.xml", "<resources/>");
    auto inline_ = Addressables::LoadAssetAsync<TextAsset>("loc/default/texts.xml");
    auto file = Addressables::LoadAssetAsync<TextAsset>("loc/fr/texts.xml");
    auto outside = Addressables::LoadAssetAsync<TextAsset>("loc/up/texts.xml");
    // The address exists but holds text, so asking for a prefab fails instead of giving a result
    // of the wrong type.
    auto wrongType = Addressables::LoadAssetAsync<PrefabAsset>("loc/fr/texts.xml");
    player.Tick(0.1f);
    ASSERT_EQ(inline_.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(inline_.Result()->text(), "größe");
    // The asset's name is the last part of its address.
    EXPECT_EQ(inline_.Result()->name(), "texts.xml");
    EXPECT_EQ(file.Result()->text(), "<resources/>");
    EXPECT_EQ(outside.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(wrongType.Status(), AsyncOperationStatus::Failed);

    // Over the budget: refused.
    auto settings = Addressables::Settings();
    // The packaged file holds 12 bytes, so a budget of 5 refuses it.
    settings.maxAssetBytes = 5;
    Addressables::Configure(settings);
    Addressables::Release(file);
    auto big = Addressables::LoadAssetAsync<TextAsset>("loc/fr/texts.xml");
    // The comma operator finishes the load first and only then reads the status.
    EXPECT_EQ((big.WaitForCompletion(), big.Status()), AsyncOperationStatus::Failed);
    // The settings are static, so the defaults are put back before anything else loads.
    Addressables::Configure({});

    // Release by the loaded asset.
    Addressables::Release(std::static_pointer_cast<Asset>(inline_.Result()));
    for (auto* h : {&outside, &big}) Addressables::Release(*h);
    Addressables::Release(wrongType);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressablesTest, LocationsByKeysAndLabelsThenOneBatchLoad) {
    // The results follow the catalog and not the order of the keys: fr is asked for first, but
    // Cleanup stands earlier in the catalog.
    auto union_ = Addressables::LoadResourceLocationsAsync({"fr", "UI/Cleanup"}, MergeMode::Union);
    auto both = Addressables::LoadResourceLocationsAsync({"loc", "fr"}, MergeMode::Intersection);
    // The type filter drops both prefabs that the label ui brings in.
    auto texts = Addressables::LoadResourceLocationsAsync({"ui", "loc"}, MergeMode::Union, "text");
    // The first key matches nothing, so the next one that does supplies the whole result.
    auto first = Addressables::LoadResourceLocationsAsync({"none", "ui"}, MergeMode::UseFirst);
    player.Tick(0.1f);
    auto keys = [](const std::vector<ResourceLocation>& ls) {
        std::vector<std::string> out;
        for (auto& l : ls) out.push_back(l.PrimaryKey);
        return out;
    };
    EXPECT_EQ(keys(union_.Result()), (std::vector<std::string>{"UI/Cleanup", "loc/fr/texts.xml"}));
    EXPECT_EQ(keys(both.Result()), (std::vector<std::string>{"loc/fr/texts.xml"}));
    EXPECT_EQ(keys(texts.Result()),
              (std::vector<std::string>{"loc/default/texts.xml", "loc/fr/texts.xml"}));
    EXPECT_EQ(keys(first.Result()), (std::vector<std::string>{"UI/Main.prefab", "UI/Cleanup"}));
    EXPECT_EQ(first.Result()[0].InternalId, "Assets/UI/Main.prefab");

    auto batch = Addressables::LoadAssetsAsync<TextAsset>({both.Result()[0], texts.Result()[0]});
    // The folder is set up after the batch has started. This works because the file is read when
    // the operation completes, not when it is requested.
    qxtest::TempDir dir;
    player.app().packagedDataPath = dir.path();
    qxtest::WriteFile(dir.path() / "fr.xml", "fr");
    batch.WaitForCompletion();
    ASSERT_EQ(batch.Result().size(), 2u);
    // The batch keeps the order of the locations passed in, even though the catalog lists the
    // default text before the French one.
    EXPECT_EQ(batch.Result()[0]->text(), "fr");
    EXPECT_EQ(batch.Result()[1]->text(), "größe");
    for (auto* h : {&union_, &both, &texts, &first}) Addressables::Release(*h);
    Addressables::Release(batch);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

// Does its own resets because it does not use the fixture, which would load a catalog of its own.
TEST(AddressablesInitTest, InitializeReadsThePackagedCatalogAndReportsABadOne) {
    Log::SetConsole(false);
    qxtest::TempDir dir;
    Player player;
    player.app().packagedDataPath = dir.path();
    Addressables::Reset();
    qxtest::WriteFile(dir.path() / Addressables::Settings().catalogFile,
                      R"({"entries": [{"address": "t", "type": "text", "text": "x"}]})");
    // The status is read straight away: initialising needs no tick.
    EXPECT_EQ(Addressables::InitializeAsync().Status(), AsyncOperationStatus::Succeeded);
    auto t = Addressables::LoadAssetAsync<TextAsset>("t");
    EXPECT_EQ(t.WaitForCompletion()->text(), "x");

    Addressables::Reset();
    qxtest::WriteFile(dir.path() / Addressables::Settings().catalogFile, "{\"entries\": [");
    // A catalog cut off in the middle gives a failed status, not an exception to the caller.
    EXPECT_EQ(Addressables::InitializeAsync().Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);  // the initialisation needs no release
    Addressables::Reset();
}

}  // namespace
