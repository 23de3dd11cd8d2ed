// The resource and archive view locators: the template cache and its names,
// instances, the global window manager lookup, the archive locator's load
// arguments, the progress they report and their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_bundle_mgr.h"
#include "assets/asset_manager.h"
#include "assets_fixture.h"
#include "mvvm/asset_bundle_view_locator.h"
#include "mvvm/resources_view_locator.h"
#include "platform/engine/component_registry.h"
#include "platform/mvvm/global_window_manager.h"
#include "platform/mvvm/not_found_exception.h"
#include "platform/resources/resources.h"
#include "support/temp_dir.h"

using namespace platform;
using namespace platform::mvvm;
using QX4Views::Locator::AssetBundleViewLocator;
using QX4Views::Locator::ResourcesViewLocator;
using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

namespace {

class MainWindow : public Window {};
class PlainView : public View {};
// Names of their own: the other suites of this program register theirs.
const bool kRegistered = [] {
    // Registered while the program's static objects are set up, so the names are known before a
    // fixture writes a template that uses them.
    ComponentRegistry::Register<MainWindow>("Locators.MainWindow");
    ComponentRegistry::Register<PlainView>("Locators.PlainView");
    return true;
}();

// The pointer must hold an exception, since rethrowing a null one is undefined. A type outside
// std::exception would leave this function uncaught.
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

// The root gets one child, "Title", which lets a test see that an instance was made with its
// children and not from the root alone.
std::string TemplateJson(const std::string& name, std::vector<std::string> components) {
    TemplateNode root{name, true, std::move(components), {{"Title", true, {}, {}}}};
    return ObjectTemplate::ToJson(root);
}

// Opens the locators' hooks to the tests.
template <class Base>
struct Open : Base {
    using Base::FindTemplate;
    using Base::Normalize;
    using Base::templates;
};

using Recorded = std::vector<float>;

class ViewLocatorTest : public qxassets::AssetsTest {
  protected:
    // The three templates cover the outcomes of a view search: Main has the window asked for,
    // Plain has a view of another type, and Bare has no view at all. They are written in the
    // constructor, so they also exist for the fixture derived from this one.
    ViewLocatorTest() {
        WriteResource("ui/Main.prefab", TemplateJson("Main", {"Locators.MainWindow"}));
        WriteResource("ui/Plain.prefab", TemplateJson("Plain", {"Locators.PlainView"}));
        WriteResource("ui/Bare.prefab", TemplateJson("Bare", {}));
    }
    void WriteResource(const std::string& path, const std::string& text) {
        qxtest::WriteFile(Packaged() / "Resources" / path, text);
    }
    // Counts components, not scene objects, so the number means something only when compared with
    // an earlier one from the same test.
    size_t ObjectCount() const { return AllComponents().size(); }
    // An asynchronous load into a result made first, so that reports made
    // within the call are seen too.
    std::shared_ptr<ViewLocatorBase::ViewResult> LoadInto(ViewLocatorBase& l,
                                                          const std::string& name,
                                                          Recorded& progress) {
        auto result = ViewLocatorBase::ViewResult::Create();
        // The list is held by reference and must outlive every report the result can still make.
        result->OnProgress([&progress](float p) { progress.push_back(p); });
        // The empty manager leaves the locator to look up the global one, so a test has to create
        // a GlobalWindowManager before it calls this.
        l.LoadWindowAsync(result, ViewType::Of<MainWindow>(), {}, name);
        return result;
    }

    Open<ResourcesViewLocator> locator;
};

// The first dot of the whole name counts, folders included: "ui.v2/Main.prefab" becomes "ui", not
// "ui.v2/Main". A leading dot leaves an empty name, and letters outside ASCII pass through
// unchanged.
TEST(ViewNameTest, NormalizeCutsAtTheFirstDot) {
    struct Case {
        const char* name;
        const char* normalized;
    };
    for (auto c : {Case{"ui/Main", "ui/Main"}, Case{"ui/Main.prefab", "ui/Main"},
                   Case{"ui/Main.v2.prefab", "ui/Main"}, Case{"ui.v2/Main.prefab", "ui"},
                   Case{".hidden", ""}, Case{"", ""}, Case{"ui/Ménü.prefab", "ui/Ménü"}})
        EXPECT_EQ(Open<ResourcesViewLocator>::Normalize(c.name), c.normalized) << c.name;
}

TEST_F(ViewLocatorTest, OneTemplateForANameWithAndWithoutItsExtension) {
    auto a = locator.LoadView<MainWindow>("ui/Main");
    // The file is gone: the second request can only come from the cache.
    std::filesystem::remove(Packaged() / "Resources/ui/Main.prefab");
    // The name is cut to "ui/Main" before the cache is searched, so it meets the entry made by the
    // first load.
    auto b = locator.LoadView<MainWindow>("ui/Main.prefab");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a->gameObject() == b->gameObject());
    for (auto& v : {a, b}) {
        // Instances carry the template's bare name, with no suffix to mark them as copies.
        EXPECT_EQ(v->gameObject()->name(), "Main");
        EXPECT_FALSE(v->gameObject()->activeSelf());
        EXPECT_TRUE(v->gameObject()->Find("Title"));
    }
    // Two spellings and two instances still make one entry.
    EXPECT_EQ(locator.templates.size(), 1u);
    auto tpl = locator.FindTemplate("ui/Main");
    ASSERT_TRUE(tpl);
    EXPECT_FALSE(tpl->activeSelf());
}

TEST_F(ViewLocatorTest, ADestroyedTemplateIsLoadedAgain) {
    ASSERT_TRUE(locator.LoadView<MainWindow>("ui/Main"));
    auto first = locator.FindTemplate("ui/Main");
    // This destroys the template but leaves the locator's cache untouched, so the cache now refers
    // to a dead object.
    Resources::UnloadAsset(first);
    // A dead entry has to count as a miss; otherwise the next load would try to copy a destroyed
    // object.
    EXPECT_FALSE(locator.FindTemplate("ui/Main"));
    auto again = locator.LoadView<MainWindow>("ui/Main.prefab");
    ASSERT_TRUE(again);
    auto second = locator.FindTemplate("ui/Main");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->activeSelf());
    // The reloaded template takes the place of the dead one under the same key, so the cache does
    // not grow with each reload.
    EXPECT_EQ(locator.templates.size(), 1u);
}

TEST_F(ViewLocatorTest, SyncMissesGiveNothingAndLeaveNoObject) {
    auto before = ObjectCount();
    // The three calls miss in different ways: no such file, a template without any view, and a
    // template whose view has the wrong type.
    EXPECT_FALSE(locator.LoadView<MainWindow>("ui/Missing"));
    EXPECT_FALSE(locator.LoadView<MainWindow>("ui/Bare"));
    EXPECT_FALSE(locator.LoadView<MainWindow>("ui/Plain"));
    // No tick has run, so the instances made from Bare and Plain were already destroyed when
    // LoadView returned.
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_TRUE(FindObjectsOfType<PlainView>(true).empty());
}

TEST_F(ViewLocatorTest, GlobalWindowManagerIsLookedUpAgainOnlyAfterItIsDestroyed) {
    try {
        locator.LoadWindow<MainWindow>("ui/Main");
        // Reached only if the load raised nothing; the test then fails here instead of passing
        // with the catch block skipped.
        ADD_FAILURE() << "no error";
    } catch (const NotFoundException& e) {
        EXPECT_STREQ(e.what(), "GlobalWindowManager");
    }
    // The asynchronous form raises before any result exists.
    EXPECT_THROW(locator.LoadWindowAsync<MainWindow>("ui/Main"), NotFoundException);
    EXPECT_TRUE(FindObjectsOfType<MainWindow>(true).empty());

    auto a = SceneObject::Create("A")->AddComponent<GlobalWindowManager>();
    auto w = locator.LoadWindow<MainWindow>("ui/Main");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->WindowManager(), Ref<WindowManagerBase>(a));
    // Kept while it lives, even where a scene query would not find it.
    auto b = SceneObject::Create("B")->AddComponent<GlobalWindowManager>();
    // With A inactive and B active, a fresh search would have reason to pick B. Getting A shows
    // that the locator kept its reference and did not search.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(locator.LoadWindow<MainWindow>("ui/Main")->WindowManager(),
              Ref<WindowManagerBase>(a));
    // Destroying A makes the kept reference dead, which is what sends the next load back to the
    // scene, where B is now the one left.
    DestroyNow(a->gameObject());
    EXPECT_EQ(locator.LoadWindow<MainWindow>("ui/Main")->WindowManager(),
              Ref<WindowManagerBase>(b));
    // A manager given is used as it is; a view that is no window is left alone.
    auto other = SceneObject::Create("C")->AddComponent<WindowManagerBase>();
    // A plain WindowManagerBase is enough here, because this locator only hands the manager to the
    // window and needs no container as a parent.
    EXPECT_EQ(locator.LoadWindow<MainWindow>(other, "ui/Main")->WindowManager(),
              Ref<WindowManagerBase>(other));
    // PlainView is not a Window and has no manager to set. It still has to come back as the
    // result, not be dropped as a miss.
    auto plain = locator.LoadWindow(ViewType::Of<PlainView>(), other, "ui/Plain");
    EXPECT_TRUE(RefCast<PlainView>(plain));
}

TEST_F(ViewLocatorTest, AsyncLoadReportsTheRequestsProgressThenOne) {
    auto manager = SceneObject::Create("UI")->AddComponent<GlobalWindowManager>();
    auto result = locator.LoadWindowAsync<MainWindow>("ui/Main.prefab");
    // The list begins with the progress read from the result, since a report made inside the call
    // is over before a handler can be added.
    Recorded progress{result->Progress()};
    result->OnProgress([&](float p) { progress.push_back(p); });
    bool managerSetFirst = false;
    // The callback runs at completion, so a true value here means the window had its manager
    // before anyone was told it was ready.
    result->OnCallback(
        [&](auto& r) { managerSetFirst = r.Result() && r.Result()->WindowManager() == manager; });
    EXPECT_TRUE(TickUntil([&] { return result->IsDone(); }, 10));
    EXPECT_FALSE(result->Exception());
    // The 0.5 comes from the resource request while it is under way; the 1 follows once it has
    // finished.
    EXPECT_EQ(progress, (Recorded{0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(managerSetFirst);
    EXPECT_EQ(result->Result()->gameObject()->name(), "Main");
    EXPECT_FALSE(result->Result()->gameObject()->activeSelf());

    // A cached template: no request, one report of 1 and the view at once.
    Recorded cachedProgress;
    auto cached = LoadInto(locator, "ui/Main", cachedProgress);
    ASSERT_TRUE(cached->IsDone());
    EXPECT_EQ(cachedProgress, Recorded{1.0f});
    ASSERT_TRUE(RefCast<MainWindow>(cached->Result()));
    // The cache shares the template only, so the second load still makes a view of its own.
    EXPECT_FALSE(cached->Result() == result->Result());
}

TEST_F(ViewLocatorTest, AsyncMissesFailWithTheNormalisedNameAfterProgressOne) {
    struct Case {
        const char* name;
        const char* message;
    };
    for (auto c : {Case{"ui/Missing.prefab", "ui/Missing"}, Case{"ui/Bare.prefab", "ui/Bare"},
                   Case{"ui/Plain", "ui/Plain"}}) {
        auto result = locator.LoadViewAsync<MainWindow>(c.name);
        // Taken while the load is still running, so the comparison at the end shows that an
        // instance made and rejected in between was destroyed.
        auto before = ObjectCount();
        Recorded progress;
        result->OnProgress([&](float p) { progress.push_back(p); });
        EXPECT_TRUE(TickUntil([&] { return result->IsDone(); }, 10)) << c.name;
        ASSERT_TRUE(result->Exception()) << c.name;
        EXPECT_THROW(std::rethrow_exception(result->Exception()), NotFoundException);
        // The error carries the shortened name: a request for "ui/Missing.prefab" is reported as
        // "ui/Missing".
        EXPECT_EQ(MessageOf(result->Exception()), c.message);
        EXPECT_FALSE(result->Result());
        ASSERT_FALSE(progress.empty());
        // Progress measures the request and not its success, so a load that finds nothing ends at
        // 1 as well.
        EXPECT_FLOAT_EQ(progress.back(), 1.0f) << c.name;
        EXPECT_EQ(ObjectCount(), before) << c.name;
    }
}

TEST_F(ViewLocatorTest, AnErrorInsideTheAsyncLoadFailsThePromise) {
    // A view type whose component search fails once the instance exists.
    ViewType broken = ViewType::Of<MainWindow>();
    // The search runs on the finished instance, so its exception comes when there is already an
    // object to dispose of.
    broken.find = [](const SceneObject&) -> Ref<Component> {
        throw std::runtime_error("the view type failed");
    };
    auto result = ViewLocatorBase::ViewResult::Create();
    locator.LoadViewAsync(result, broken, "ui/Main");
    EXPECT_TRUE(TickUntil([&] { return result->IsDone(); }, 10));
    ASSERT_TRUE(result->Exception());
    EXPECT_EQ(MessageOf(result->Exception()), "the view type failed");
    // The instance made before the exception must not stay in the scene, where nobody would hold a
    // reference to destroy it.
    EXPECT_TRUE(FindObjectsOfType<MainWindow>(true).empty());
}

// The archive locator over ui/ui.ab (group "ui") holding the template "Main".
class ArchiveLocatorTest : public ViewLocatorTest {
  protected:
    // The manifest and the archive are written and the play mode is chosen before the bundle is
    // requested, since the load depends on all three. The constructor then ticks until the
    // callback has run, because that callback writes to a local variable and the tests need the
    // archive open.
    ArchiveLocatorTest() {
        WriteManifest({qxassets::Entry("ui/ui.ab")});
        ArchiveWriter w("ui/ui.ab");
        w.AddTemplate("Main", {"Main", true, {"Locators.MainWindow"}, {{"Title", true, {}, {}}}});
        w.AddTemplate("Bare", {"Bare", true, {}, {}});
        WriteArchive("ui/ui.ab", w);
        AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
        bool opened = false;
        AssetManager::LoadAssetBundle("ui", "ui", [&](const std::string&) { opened = true; });
        // A fatal assertion cannot be used in a constructor, so a failure here is recorded and the
        // test body still runs.
        EXPECT_TRUE(TickUntil([&] { return opened; }));
    }
    // The archive's object loads so far, and what its loader caches.
    size_t ArchiveLoads() const { return Loader()->GetAssetLoader()->Archive()->LoadCalls(); }
    size_t Cached() const { return Loader()->GetAssetLoader()->CacheCount(); }
    std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader> Loader() const {
        return QXGameFramework::AssetHelper::AssetBundleMgr::GetInstance()->GetSingleABLoader(
            "ui", "ui.ab");
    }

    Open<AssetBundleViewLocator> archive;
};

TEST_F(ArchiveLocatorTest, LoadsGroupLowerCasedObjectAsGivenWithoutCaching) {
    auto base = ArchiveLoads();
    // Empty parts are dropped, the first part is lower-cased to the group "ui", the second names
    // the object "Main", and the parts after it play no role.
    auto direct = AssetBundleViewLocator::GetOjectFromAssetBundle("UI//Main/ignored/parts");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->name(), "Main");
    EXPECT_EQ(ArchiveLoads(), base + 1);
    // The archive's own loader keeps nothing, so the only thing that saves a second load is the
    // locator's template cache.
    EXPECT_EQ(Cached(), 0u);
    // The object name keeps its case.
    EXPECT_FALSE(AssetBundleViewLocator::GetOjectFromAssetBundle("ui/main"));

    // The cache key keeps the caller's case: two entries, two archive loads.
    base = ArchiveLoads();
    auto a = archive.LoadView<MainWindow>("UI/Main");
    auto b = archive.LoadView<MainWindow>("ui/Main.prefab");
    auto c = archive.LoadView<MainWindow>("ui/Main");
    ASSERT_TRUE(a && b && c);
    // "UI/Main" costs one load and "ui/Main.prefab", cut to "ui/Main", a second. The third call
    // finds that second entry and loads nothing.
    EXPECT_EQ(ArchiveLoads(), base + 2);
    EXPECT_EQ(archive.templates.size(), 2u);
    EXPECT_EQ(a->gameObject()->name(), "Main");
    EXPECT_FALSE(c->gameObject()->activeSelf());
}

TEST_F(ArchiveLocatorTest, OnePartNamesAreTheCallersError) {
    // Cutting at the first dot leaves "ui", which has a group but no object. "/Main/" also comes
    // down to one part once its empty parts are dropped.
    EXPECT_THROW(archive.LoadView<MainWindow>("ui.v2/Main"), std::out_of_range);
    EXPECT_THROW(archive.LoadView<MainWindow>("/Main/"), std::out_of_range);
    // Asynchronously the promise fails naming the normalised name.
    auto result = archive.LoadViewAsync<MainWindow>("ui.v2/Main");
    ASSERT_TRUE(result->IsDone());
    // The type differs from the synchronous form, which raises std::out_of_range; code that
    // handles both has to catch both or their common base, std::logic_error.
    EXPECT_THROW(std::rethrow_exception(result->Exception()), std::invalid_argument);
    // The space after "ui" matters: it shows the message has the shortened name, as "ui.v2/Main"
    // would not match.
    EXPECT_NE(MessageOf(result->Exception()).find("view name ui "), std::string::npos);
}

TEST_F(ArchiveLocatorTest, AsyncReportsOneTwiceAfterAnArchiveLoadAndOnceFromTheCache) {
    // Needed even for the names that fail, because without a manager the call would raise before
    // it could report anything.
    auto manager = SceneObject::Create("UI")->AddComponent<GlobalWindowManager>();
    struct Case {
        const char* name;
        Recorded progress;
        bool found;
    };
    // The order matters. The first case fills the cache, so "ui/Main.prefab" finds the template
    // and reports once. Bare and Missing each go to the archive, report 1 twice and then fail,
    // Bare because its instance has no window.
    for (auto c : {Case{"ui/Main", {1.0f, 1.0f}, true}, Case{"ui/Main.prefab", {1.0f}, true},
                   Case{"ui/Bare", {1.0f, 1.0f}, false}, Case{"ui/Missing", {1.0f, 1.0f}, false}}) {
        Recorded progress;
        auto result = LoadInto(archive, c.name, progress);
        // Finished within the call: nothing waits for a frame.
        ASSERT_TRUE(result->IsDone()) << c.name;
        EXPECT_EQ(progress, c.progress) << c.name;
        if (c.found) {
            auto window = RefCast<MainWindow>(result->Result());
            ASSERT_TRUE(window) << c.name;
            EXPECT_EQ(window->WindowManager(), Ref<WindowManagerBase>(manager));
        } else {
            EXPECT_THROW(std::rethrow_exception(result->Exception()), NotFoundException);
        }
    }
}

}  // namespace
