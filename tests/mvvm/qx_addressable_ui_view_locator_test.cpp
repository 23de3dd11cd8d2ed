// The addressable view locator: instances under the window container, one
// cleanup component each, the progress it reports, its failures, and the
// addressable handles given back on every path.

#include "mvvm/qx_addressable_ui_view_locator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mvvm/addressable_handle_self_cleanup.h"
#include "mvvm/addressable_instance_self_cleanup.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/mvvm/global_window_manager.h"
#include "platform/mvvm/not_found_exception.h"
#include "platform/ui/placement.h"

using namespace platform;
using namespace platform::mvvm;
using QX4Views::AddressableHandleSelfCleanup;
using QX4Views::AddressableInstanceSelfCleanup;
using QX4Views::Locator::QXAddressableUIViewLocator;

namespace {

// Probe raises this and SetUp sets it back to 0, so a test's count covers only the objects
// destroyed since its own start.
int gDestroyed = 0;

// Counts the destructions of the objects it sits on.
class Probe : public Component {
  protected:
    void OnDestroyed() override { ++gDestroyed; }
};

class MainWindow : public Window {};
class OtherView : public View {};

// The "frames" values decide the tick counts used below: Main needs two ticks to finish and Plain
// one. Plain loads without error but carries no MainWindow, which makes it the case of an instance
// that has to be thrown away.
const char* kCatalog = R"({"entries": [
  {"address": "UI/Main.prefab", "type": "prefab", "frames": 2,
   "prefab": {"name": "Main", "position": [0.1, 0.2, 0.3],
              "components": ["Test.MainWindow", "Test.Probe"]}},
  {"address": "UI/Plain", "type": "prefab", "frames": 1,
   "prefab": {"name": "Plain", "components": ["Test.Probe"], "children": [{"name": "Child"}]}}
]})";

// Rethrowing is the way to read a message out of an exception_ptr. The pointer must not be null,
// and an exception that does not derive from std::exception passes through to the caller.
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

class AddressableLocatorTest : public ::testing::Test {
  protected:
    // The reset comes before the catalog is loaded, so the exact handle and release counts in the
    // tests do not include those of an earlier test.
    void SetUp() override {
        Log::SetConsole(false);
        ComponentRegistry::Register<Probe>("Test.Probe");
        ComponentRegistry::Register<MainWindow>("Test.MainWindow");
        Addressables::Reset();
        Addressables::LoadCatalog(kCatalog);
        gDestroyed = 0;
        container = WindowContainer::Create("Windows");
        // The offset tells local placement from world placement: an instance put at world x 0.1
        // would have a local x of 0.1 - 10 = -9.9, and ExpectInstance would fail.
        ui::Placement::Of(container->gameObject())->SetLocalPosition({10, 0, 0});
        QXAddressableUIViewLocator::windowContainer = container;
    }
    void TearDown() override {
        // The container reference is static and outlives the fixture, so without this the next
        // test would start with this test's container still referenced.
        QXAddressableUIViewLocator::windowContainer.reset();
        Addressables::Reset();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) player.Tick(0.1f);
    }
    // Checks what every instance of the locator looks like.
    void ExpectInstance(const Ref<Component>& view, const Ref<WindowContainer>& parent) {
        // A fatal assertion leaves only this helper, not the test that called it. It still keeps
        // the lines below from using an empty view.
        ASSERT_TRUE(view);
        auto object = view->gameObject();
        EXPECT_EQ(object->parent(), parent->gameObject());
        EXPECT_FALSE(object->activeSelf());
        // The cleanup component is what gives the handle back when the object goes, so each
        // instance needs exactly one of its own.
        EXPECT_EQ(object->GetComponents<AddressableHandleSelfCleanup>().size(), 1u);
        // Made in the container's local space.
        EXPECT_EQ(ui::Placement::Of(object)->localPosition(), (ui::Vector3{0.1f, 0.2f, 0.3f}));
    }

    Player player;
    Ref<WindowContainer> container;
    QXAddressableUIViewLocator locator;
};

TEST_F(AddressableLocatorTest, SyncLoadsMakeDistinctInactiveInstancesUnderTheContainer) {
    // The address keeps its "."; a cut name would not be in the catalog.
    auto a = locator.LoadWindow<MainWindow>("UI/Main.prefab");
    auto b = locator.LoadWindow<MainWindow>("UI/Main.prefab");
    ExpectInstance(a, container);
    ExpectInstance(b, container);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a->WindowManager(), Ref<WindowManagerBase>(container));
    // The same address was loaded twice and counts as two handles: each instance has its own, and
    // destroying one leaves the other's alive.
    EXPECT_EQ(Addressables::LiveHandleCount(), 2);

    // LoadView sets no manager; an explicit container is the parent.
    auto other = WindowContainer::Create("Popups");
    // The view still goes through the static container, and it is a window, yet its manager stays
    // empty because only the LoadWindow forms set one.
    auto v = locator.LoadView<MainWindow>("UI/Main.prefab");
    EXPECT_FALSE(v->WindowManager());
    auto w = locator.LoadWindow<MainWindow>(other, "UI/Main.prefab");
    EXPECT_EQ(w->gameObject()->parent(), other->gameObject());
    EXPECT_EQ(w->WindowManager(), Ref<WindowManagerBase>(other));

    // Destroyed by their owner: each cleanup component gives its handle back.
    for (auto& x : {Ref<Component>(a), Ref<Component>(b), Ref<Component>(v), Ref<Component>(w)})
        Destroy(x->gameObject());
    // Destroy takes effect during a tick, so the counts are read after one. All four instances
    // carry a Probe, hence 4 destructions and 4 releases.
    Ticks(1);
    EXPECT_EQ(gDestroyed, 4);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_EQ(Addressables::ReleaseCount(), 4);
}

TEST_F(AddressableLocatorTest, SyncLoadWithoutTheComponentReleasesTheInstanceOnce) {
    EXPECT_FALSE(locator.LoadView<MainWindow>("UI/Plain"));
    // No tick has run yet, so the unusable instance was destroyed within the call and not left for
    // the next frame.
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
    EXPECT_TRUE(container->gameObject()->Children().empty());
    // Further frames would bring out a second, delayed destruction or release of the same
    // instance; both counts have to stay at 1.
    Ticks(2);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_EQ(Addressables::ReleaseCount(), 1);
}

TEST_F(AddressableLocatorTest, SyncErrorsReachTheCallerAndLeaveNoHandle) {
    // An address that is not in the catalog: the failed load's handle is
    // given back before its error is raised.
    EXPECT_THROW(locator.LoadView<MainWindow>("UI/Missing"), InvalidKeyException);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);

    // A manager that is not a window container, and no manager at all.
    auto global = SceneObject::Create("UI")->AddComponent<GlobalWindowManager>();
    // A GlobalWindowManager is a window manager but cannot be the parent of an instance, so the
    // load is refused although the address is valid.
    EXPECT_THROW(locator.LoadWindow<MainWindow>(global, "UI/Main.prefab"), std::invalid_argument);
    QXAddressableUIViewLocator::windowContainer.reset();
    EXPECT_THROW(locator.LoadView<MainWindow>("UI/Main.prefab"), std::invalid_argument);
    EXPECT_THROW(locator.LoadWindow<MainWindow>("UI/Main.prefab"), std::invalid_argument);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
}

struct Recorded {
    std::vector<float> progress;
    // Starts as false, so a completion callback that never runs fails the test just as a missing
    // manager does.
    bool managerSetAtCompletion = false;
};

TEST_F(AddressableLocatorTest, AsyncLoadReportsZeroThenOneAndSetsTheManagerFirst) {
    Recorded seen;
    auto result = locator.LoadWindowAsync<MainWindow>("UI/Main.prefab");
    // Ran up to its first wait: the instantiation is under way.
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
    result->OnProgress([&](float p) { seen.progress.push_back(p); });
    result->OnCallback([&](auto& r) {
        seen.managerSetAtCompletion = r.Result() && r.Result()->WindowManager() == container;
    });
    // The 0 was reported inside the call, before the handler was added. It is read back from the
    // result here, and the recorded list later holds the final 1 alone.
    EXPECT_FLOAT_EQ(result->Progress(), 0.0f);
    Ticks(1);
    EXPECT_FALSE(result->IsDone());
    Ticks(1);  // the entry's second frame: done, and the wait sees it after the updates
    ASSERT_TRUE(result->IsDone());
    EXPECT_FALSE(result->Exception());
    EXPECT_EQ(seen.progress, std::vector<float>{1.0f});
    EXPECT_TRUE(seen.managerSetAtCompletion);
    ExpectInstance(result->Result(), container);

    // DestroyNow runs the cleanup at once, so the handle is back without a tick.
    DestroyNow(result->Result()->gameObject());
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableLocatorTest, AsyncFailuresFailThePromiseAndGiveEveryHandleBack) {
    // Without the component: not-found naming the address, after progress 0 only.
    auto plain = locator.LoadViewAsync<MainWindow>("UI/Plain");
    std::vector<float> progress;
    plain->OnProgress([&](float p) { progress.push_back(p); });
    // Not in the catalog: the operation's own error.
    auto missing = locator.LoadViewAsync<MainWindow>("UI/Missing");
    Ticks(3);
    ASSERT_TRUE(plain->IsDone());
    EXPECT_THROW(std::rethrow_exception(plain->Exception()), NotFoundException);
    EXPECT_EQ(MessageOf(plain->Exception()), "UI/Plain");
    EXPECT_FALSE(plain->Result());
    // The report of 0 came before this handler was added, and a failed load never reports 1, so
    // nothing is recorded.
    EXPECT_TRUE(progress.empty());
    EXPECT_FLOAT_EQ(plain->Progress(), 0.0f);
    // Plain was instantiated before the component was found missing, so one Probe is destroyed.
    // The missing address never produced an object to count.
    EXPECT_EQ(gDestroyed, 1);
    ASSERT_TRUE(missing->IsDone());
    EXPECT_THROW(std::rethrow_exception(missing->Exception()), InvalidKeyException);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);

    // No window container: the call returns and the result fails after 0.
    QXAddressableUIViewLocator::windowContainer.reset();
    // Declared ahead of the macro so that the result made inside EXPECT_NO_THROW can still be
    // examined after it.
    std::shared_ptr<ViewLocatorBase::TypedResult<MainWindow>> none;
    EXPECT_NO_THROW(none = locator.LoadViewAsync<MainWindow>("UI/Main.prefab"));
    ASSERT_TRUE(none->IsDone());
    EXPECT_FLOAT_EQ(none->Progress(), 0.0f);
    EXPECT_THROW(std::rethrow_exception(none->Exception()), std::invalid_argument);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    // The count stays at the 1 from Plain: the load without a container made no instance that a
    // later frame would have to destroy.
    Ticks(2);
    EXPECT_EQ(gDestroyed, 1);
}

// The coroutine keeps references to both arguments across its waits, so the caller must keep them
// alive until the task is complete. The first wait stands outside the try, so an error there would
// fault the task, while the expected one from the second load is caught and recorded.
platform::mvvm::Task<> OpenTwo(QXAddressableUIViewLocator& locator, std::vector<std::string>& out) {
    auto view = co_await locator.LoadViewTask<MainWindow>("UI/Main.prefab");
    out.push_back(view->gameObject()->name());
    try {
        co_await locator.LoadWindowTask<MainWindow>("UI/Missing");
        out.push_back("no error");
    } catch (const InvalidKeyException&) {
        out.push_back("faulted");
    }
}

TEST_F(AddressableLocatorTest, TasksCompleteWithTheViewOrFaultWithTheOperationsError) {
    std::vector<std::string> out;
    auto task = OpenTwo(locator, out);
    // Two ticks finish the two-frame entry. The second load is asked for only after that, so its
    // error shows up on the third tick.
    Ticks(2);
    EXPECT_EQ(out, std::vector<std::string>{"Main (Clone)"});
    Ticks(1);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_EQ(out, (std::vector<std::string>{"Main (Clone)", "faulted"}));
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);  // the view that was made
    auto views = FindObjectsOfType<MainWindow>(true);
    ASSERT_EQ(views.size(), 1u);
    DestroyNow(views[0]->gameObject());
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
}

TEST_F(AddressableLocatorTest, InstanceCleanupReleasesAGameMadeInstanceOnDestruction) {
    auto handle = Addressables::InstantiateAsync("UI/Plain", {container->gameObject(), false});
    auto instance = handle.WaitForCompletion();
    // The component is added after the instance exists and is given no handle, so its release has
    // to work from the object it sits on.
    instance->AddComponent<AddressableInstanceSelfCleanup>();
    EXPECT_EQ(Addressables::LiveHandleCount(), 1);
    Destroy(instance);
    Ticks(1);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Addressables::LiveHandleCount(), 0);
    EXPECT_EQ(Addressables::ReleaseCount(), 1);
    // Both components are known by their full names.
    EXPECT_TRUE(ComponentRegistry::Find("QX4Views.AddressableHandleSelfCleanup"));
    EXPECT_TRUE(ComponentRegistry::Find("QX4Views.AddressableInstanceSelfCleanup"));
}

TEST(AddressableLocatorNameTest, NamesAreNotNormalisedButNormalizeCutsAtTheFirstDot) {
    struct Open : QXAddressableUIViewLocator {
        using QXAddressableUIViewLocator::Normalize;
    };
    EXPECT_EQ(Open::Normalize("UI/Main.prefab"), "UI/Main");
    // The cut ignores path separators, so a dot in a folder name drops the rest of the path.
    // Passing an address through this would also turn "UI/Main.prefab" into "UI/Main", which the
    // catalog above does not hold.
    EXPECT_EQ(Open::Normalize("UI.v2/Main.prefab"), "UI");
    EXPECT_EQ(Open::Normalize("Main"), "Main");
    EXPECT_EQ(Open::Normalize(""), "");
}

}  // namespace
