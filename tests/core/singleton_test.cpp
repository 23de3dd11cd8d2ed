#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/base_manager.h"
#include "core/mono_singleton.h"
#include "core/qxgf_helper.h"
#include "core/single.h"
#include "platform/engine/player.h"
#include "support/log_capture.h"

using namespace QXGameFramework::Core;
using platform::Player;
using platform::SceneObject;

namespace {

class Alpha : public MonoSingleton<Alpha> {
  public:
    static inline int inits = 0;
    void Init() override { ++inits; }
};

class Beta : public MonoSingleton<Beta> {};

// A family of its own, with another root, as the SDK bridge has.
struct OtherFamily {
    static constexpr std::string_view RootName = "OtherRoot";
};
class Gamma : public MonoSingletonBase<Gamma, OtherFamily> {};
class GammaTwin : public MonoSingleton<GammaTwin> {};

int CountRoots(const std::string& name) {
    int n = 0;
    for (auto& r : Player::Current().Roots())
        if (!r->IsDestroyed() && r->name() == name) ++n;
    return n;
}

class SingletonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        Alpha::inits = 0;
    }
    Player player;
};

}  // namespace

TEST_F(SingletonTest, GetInstanceTwiceMakesOneObjectUnderThePersistentRoot) {
    EXPECT_FALSE(Alpha::HasInstance());
    Alpha* a = Alpha::GetInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Alpha::GetInstance(), a);
    EXPECT_EQ(Alpha::Instance(), a);
    EXPECT_TRUE(Alpha::HasInstance());
    EXPECT_EQ(Alpha::inits, 1);
    EXPECT_EQ(platform::FindObjectsOfType<Alpha>().size(), 1u);

    auto object = a->gameObject();
    EXPECT_EQ(object->name(), "Alpha");
    ASSERT_TRUE(object->parent());
    EXPECT_EQ(object->parent()->name(), "MonoSingleton");
    EXPECT_TRUE(object->parent()->SurvivesSceneChange());
    player.LoadEmptyScene();
    EXPECT_EQ(Alpha::GetInstance(), a);
}

TEST_F(SingletonTest, LaterSingletonsShareTheRootFoundByName) {
    auto* a = Alpha::GetInstance();
    auto* b = Beta::GetInstance();
    EXPECT_EQ(CountRoots("MonoSingleton"), 1);
    EXPECT_TRUE(a->gameObject()->parent() == b->gameObject()->parent());
}

TEST_F(SingletonTest, AnExistingRootObjectIsUsed) {
    auto root = SceneObject::Create("MonoSingleton");
    auto* b = Beta::GetInstance();
    EXPECT_TRUE(b->gameObject()->parent() == root);
    EXPECT_EQ(CountRoots("MonoSingleton"), 1);
}

TEST_F(SingletonTest, AComponentPlacedByHandRegistersAndIsNotMoved) {
    auto holder = SceneObject::Create("Holder");
    auto hand = SceneObject::Create("ByHand", holder);
    auto placed = hand->AddComponent<Alpha>();
    EXPECT_TRUE(Alpha::HasInstance());  // its creation hook registered it
    EXPECT_EQ(Alpha::GetInstance(), placed.get());
    EXPECT_TRUE(hand->parent() == holder);
    EXPECT_EQ(CountRoots("MonoSingleton"), 0);
    EXPECT_EQ(Alpha::inits, 1);
}

TEST_F(SingletonTest, TheSearchReusesAComponentInTheSceneWithoutMakingTheRoot) {
    auto holder = SceneObject::Create("Holder");
    auto hand = SceneObject::Create("ByHand", holder);
    auto placed = hand->AddComponent<Beta>();
    SingletonRegistry::Reset(SingletonRegistry::SlotFor(typeid(Beta), "MonoSingleton"));
    ASSERT_FALSE(Beta::HasInstance());

    EXPECT_EQ(Beta::GetInstance(), placed.get());
    EXPECT_TRUE(hand->parent() == holder);
    EXPECT_EQ(CountRoots("MonoSingleton"), 0);
    EXPECT_EQ(platform::FindObjectsOfType<Beta>().size(), 1u);
}

TEST_F(SingletonTest, DestroyInstanceForgetsAtOnceAndTheNextGetMakesAFreshObject) {
    auto* first = Alpha::GetInstance();
    auto firstObject = first->gameObject();
    Alpha::DestroyInstance();
    EXPECT_FALSE(Alpha::HasInstance());
    EXPECT_TRUE(firstObject);  // the engine removes it at the end of the frame

    // The dying copy is skipped by the search: a new object, a new Init.
    auto* second = Alpha::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->gameObject() == firstObject);
    EXPECT_EQ(Alpha::inits, 2);
    player.Tick(0.1f);
    EXPECT_FALSE(firstObject);
    EXPECT_EQ(Alpha::GetInstance(), second);

    Alpha::ClearDestroy();
    EXPECT_FALSE(Alpha::HasInstance());
}

TEST_F(SingletonTest, ObjectsDestroyedOtherwiseAndDestroySelfAreForgotten) {
    auto object = Alpha::GetInstance()->gameObject();
    platform::DestroyNow(object);
    EXPECT_FALSE(Alpha::HasInstance());

    auto* again = Alpha::GetInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Alpha::inits, 2);
    auto againObject = again->gameObject();
    again->DestroySelf();
    EXPECT_FALSE(Alpha::HasInstance());
    EXPECT_TRUE(againObject->IsMarkedForDestroy());
}

TEST_F(SingletonTest, ASecondCopyDestroysItsOwnObjectAndRunsInitOnce) {
    auto* first = Alpha::GetInstance();
    auto copy = SceneObject::Create("Copy");
    auto second = copy->AddComponent<Alpha>();
    EXPECT_EQ(Alpha::inits, 2);  // once for each component created
    EXPECT_TRUE(copy->IsMarkedForDestroy());
    EXPECT_EQ(Alpha::GetInstance(), first);
    player.Tick(0.1f);
    EXPECT_FALSE(copy);
    EXPECT_EQ(Alpha::GetInstance(), first);
    EXPECT_EQ(Alpha::inits, 2);

    // While the game is not playing the copy goes at once.
    player.app().isPlaying = false;
    auto copy2 = SceneObject::Create("Copy2");
    copy2->AddComponent<Alpha>();
    EXPECT_FALSE(copy2);
    EXPECT_EQ(Alpha::inits, 3);
    EXPECT_EQ(Alpha::GetInstance(), first);
}

TEST_F(SingletonTest, OffTheMainThreadOnlyAnExistingInstanceIsReturned) {
    qxtest::LogCapture log;
    Beta* seen = reinterpret_cast<Beta*>(1);
    std::thread([&] { seen = Beta::GetInstance(); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(log.Contains("Beta.GetInstance: no instance yet"));
    EXPECT_FALSE(Beta::HasInstance());
    EXPECT_EQ(platform::FindObjectsOfType<Beta>().size(), 0u);

    auto* made = Beta::GetInstance();
    bool has = false;
    std::thread([&] {
        seen = Beta::GetInstance();
        has = Beta::HasInstance();
    }).join();
    EXPECT_EQ(seen, made);
    EXPECT_TRUE(has);
}

TEST_F(SingletonTest, FamiliesWithAnotherRootStandApart) {
    auto* g = Gamma::GetInstance();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameObject()->parent()->name(), "OtherRoot");
    EXPECT_EQ(CountRoots("MonoSingleton"), 0);
    auto* twin = GammaTwin::GetInstance();
    EXPECT_EQ(twin->gameObject()->parent()->name(), "MonoSingleton");
    EXPECT_EQ(CountRoots("OtherRoot"), 1);
    EXPECT_EQ(CountRoots("MonoSingleton"), 1);
}

TEST(SingletonAcrossPlayersTest, InstancesOfAnEndedPlayerReadAsAbsent) {
    platform::Log::SetConsole(false);
    {
        Player first;
        ASSERT_NE(Beta::GetInstance(), nullptr);
    }
    Player second;
    EXPECT_FALSE(Beta::HasInstance());
    auto* fresh = Beta::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->gameObject());
}

TEST_F(SingletonTest, QXGFHelperRunsItsSuccessCallbackOnceAtCreation) {
    int calls = 0;
    QXGFHelper::InitSucCallBack = [&] { ++calls; };
    auto* helper = QXGFHelper::GetInstance();
    QXGFHelper::GetInstance();
    QXGFHelper::InitSucCallBack = nullptr;
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->gameObject()->name(), "QXGFHelper");
    EXPECT_EQ(calls, 1);
}

// ---- Single and BaseManager ----------------------------------------------------

namespace {

struct Plain {
    int value = 0;
};

class CountingManager : public SorrelFramework::Manager::BaseManager<CountingManager> {
  public:
    int initEvents = 0;
    std::optional<int> firstParameter;
    void InitEvent(std::span<const std::any> pParas) override {
        ++initEvents;
        if (!pParas.empty()) firstParameter = std::any_cast<int>(pParas[0]);
    }
};

}  // namespace

TEST(SingleTest, DestroyThenGetMakesANewObjectAndHoldersKeepTheOld) {
    auto first = Single<Plain>::GetInstance();
    first->value = 7;
    EXPECT_EQ(Single<Plain>::GetInstance(), first);
    Single<Plain>::DestroyInstance();
    auto second = Single<Plain>::GetInstance();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->value, 0);
    EXPECT_EQ(first->value, 7);
    Single<Plain>::DestroyInstance();
}

TEST(BaseManagerTest, InitTwiceRunsInitEventOnceAndDestroyForgetsTheManager) {
    auto manager = CountingManager::GetInstance();
    std::vector<std::any> paras{std::any(5)};
    EXPECT_TRUE(manager->Init(paras));
    EXPECT_TRUE(manager->Init({}));
    EXPECT_EQ(manager->initEvents, 1);
    EXPECT_EQ(manager->firstParameter, 5);
    EXPECT_TRUE(manager->CheckIsInit());
    EXPECT_TRUE(manager->Exit());
    EXPECT_EQ(manager->Serialize(), "");

    SorrelFramework::Manager::IManager& asInterface = *manager;
    asInterface.Destroy();
    EXPECT_TRUE(manager->CheckIsInit());  // the old object is not reset
    auto fresh = CountingManager::GetInstance();
    EXPECT_NE(fresh, manager);
    EXPECT_FALSE(fresh->CheckIsInit());
    fresh->Destroy();
}
