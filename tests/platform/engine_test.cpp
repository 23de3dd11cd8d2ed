/*
 * Drives a Player by hand, one Tick per frame, and checks what the engine reports back: lifecycle
 * events, object searches, routines, time and messages. Probe writes its callbacks to the shared
 * gEvents list, while routines write to variables local to a test, so order and frame numbers can
 * be compared. The first Tick is frame 0, and StartCoroutine already runs a routine up to its
 * first yield before any Tick. The Prefs tests need no player: they check what a file in a
 * temporary directory gives back to a newly made Prefs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

std::vector<std::string> gEvents;

class Probe : public Behaviour {
  public:
    std::string tag = "probe";
    int updates = 0;

  protected:
    void OnCreate() override { gEvents.push_back(tag + ".create"); }
    void OnEnabled() override { gEvents.push_back(tag + ".enable"); }
    void Start() override {
        gEvents.push_back(tag + ".start@" + std::to_string(Time::frameCount()));
    }
    void Update() override {
        ++updates;
        gEvents.push_back(tag + ".update@" + std::to_string(Time::frameCount()));
    }
    void OnDisabled() override { gEvents.push_back(tag + ".disable"); }
    void OnDestroyed() override { gEvents.push_back(tag + ".destroy"); }
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        gEvents.clear();
    }
    // A new fixture, and so a new Player, is made for each test. The tests count frames from 0 and
    // two of them leave the time scale at 0, so they depend on time starting afresh with the
    // fixture.
    Player player;
};

}  // namespace

TEST_F(EngineTest, LifecycleRunsCreateInsideAddStartBeforeFirstUpdateAndDeferredDestroy) {
    auto obj = SceneObject::Create("A");
    auto probe = obj->AddComponent<Probe>();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"probe.create", "probe.enable"}));
    player.Tick(0.1f);
    player.Tick(0.1f);
    EXPECT_EQ(probe->updates, 2);
    EXPECT_EQ(gEvents[2], "probe.start@0");
    EXPECT_EQ(gEvents[3], "probe.update@0");

    gEvents.clear();
    Destroy(obj);
    EXPECT_TRUE(obj);  // still there until the frame ends
    EXPECT_TRUE(obj->IsMarkedForDestroy());
    EXPECT_FALSE(FindObject("A"));  // searches skip it
    // This third Tick is frame 2. The marked object still gets its update, then disable and
    // destroy follow at the end of the frame. The handles turn false although the test still holds
    // them, so a handle does not keep its object alive.
    player.Tick(0.1f);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(probe);
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"probe.update@2", "probe.disable", "probe.destroy"}));
}

TEST_F(EngineTest, DestroyNowAndInactiveObjects) {
    auto obj = SceneObject::Create("A");
    auto probe = obj->AddComponent<Probe>();
    obj->SetActive(false);
    player.Tick(0.1f);
    EXPECT_EQ(probe->updates, 0);
    EXPECT_FALSE(FindObject("A"));
    EXPECT_FALSE(FindObjectOfType<Probe>());
    EXPECT_TRUE(FindObjectOfType<Probe>(true));
    obj->SetActive(true);
    player.Tick(0.1f);
    EXPECT_EQ(probe->updates, 1);
    DestroyNow(obj);
    EXPECT_FALSE(obj);
}

TEST_F(EngineTest, FindByNamePathAndTypeAndChildren) {
    auto root = SceneObject::Create("Root");
    auto ui = SceneObject::Create("UIRoot", root);
    auto deep = SceneObject::Create("Deep", ui);
    deep->AddComponent<Probe>();
    EXPECT_EQ(FindObject("Deep"), deep);
    EXPECT_EQ(FindObject("Root/UIRoot/Deep"), deep);
    EXPECT_EQ(root->Find("UIRoot/Deep"), deep);
    EXPECT_EQ(root->Find("UIRoot"), ui);
    // Find on an object starts at its direct children. Deep is a grandchild of Root, so it needs
    // the path "UIRoot/Deep", while the free FindObject above finds it by its bare name.
    EXPECT_FALSE(root->Find("Deep"));
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(root->GetChild(0), ui);
    EXPECT_EQ(deep->Path(), "Root/UIRoot/Deep");
    EXPECT_EQ(FindObjectOfType<Probe>()->gameObject(), deep);

    auto other = SceneObject::Create("Other");
    other->SetParent(ui);
    EXPECT_EQ(ui->ChildCount(), 2u);
    root->SetParent(deep);  // a cycle is refused
    EXPECT_FALSE(root->parent());
}

TEST_F(EngineTest, ComponentsByRegisteredFullName) {
    ComponentRegistry::Register<Probe>("Test.Probe");
    auto obj = SceneObject::Create("A");
    auto c = obj->AddComponent("Test.Probe");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->TypeName(), "Test.Probe");
    EXPECT_TRUE(obj->GetComponent<Probe>());
    qxtest::LogCapture log;
    EXPECT_FALSE(obj->AddComponent("No.Such"));
    EXPECT_TRUE(log.Contains("No.Such"));
}

TEST_F(EngineTest, SceneChangeKeepsMarkedObjects) {
    auto keep = SceneObject::Create("Keep");
    // Child is never marked itself; it survives because it hangs below Keep. Drop is a root
    // without the mark and is gone when LoadEmptyScene returns, with no Tick in between.
    keep->MarkSurviveSceneChange();
    auto child = SceneObject::Create("Child", keep);
    auto drop = SceneObject::Create("Drop");
    player.LoadEmptyScene();
    EXPECT_TRUE(keep);
    EXPECT_TRUE(child);
    EXPECT_TRUE(child->SurvivesSceneChange());
    EXPECT_FALSE(drop);
}

namespace {

class Runner : public Behaviour {};

// The coroutine frame stores the reference and not a copy of the vector, so the vector must still
// exist whenever the routine is resumed. The same holds for the reference parameters of the
// routines below.
Routine Nested(std::vector<std::string>& log) {
    log.push_back("nested.1@" + std::to_string(Time::frameCount()));
    co_yield nullptr;
    log.push_back("nested.2@" + std::to_string(Time::frameCount()));
}

Routine Outer(std::vector<std::string>& log) {
    log.push_back("outer.1@" + std::to_string(Time::frameCount()));
    co_yield nullptr;
    log.push_back("outer.2@" + std::to_string(Time::frameCount()));
    co_yield Nested(log);
    log.push_back("outer.3@" + std::to_string(Time::frameCount()));
    // Yielded in frame 2 with ticks of 0.1: frames 3 and 4 bring the wait to 0.1 and 0.2 seconds,
    // still short of 0.25, and frame 5 brings it to 0.3. That is why the last entry reads
    // "outer.4@5".
    co_yield WaitForSeconds{0.25f};
    log.push_back("outer.4@" + std::to_string(Time::frameCount()));
}

Routine Failing(int& steps) {
    ++steps;
    co_yield nullptr;
    ++steps;
    throw std::runtime_error("boom");
}

struct ManualOp : AsyncOperation {
    bool done = false;
    bool IsDone() const override { return done; }
};

// The value of after names the last wait passed. The operation is a shared_ptr held by value, so
// the routine shares its ownership, while flag and after stay with the test, which changes or
// reads them between ticks.
Routine WaitsOn(std::shared_ptr<ManualOp> op, bool& flag, int& after) {
    WaitUntil until{[&flag] { return flag; }};  // named: see the routine note in routine.h
    co_yield until;
    after = 1;
    co_yield op;
    after = 2;
    co_yield WaitForSecondsRealtime{0.2f};
    after = 3;
}

}  // namespace

TEST_F(EngineTest, RoutinesAdvanceAtOnceAndNestedRunsToItsEnd) {
    auto runner = SceneObject::Create("R")->AddComponent<Runner>();
    std::vector<std::string> log;
    runner->StartCoroutine(Outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer.1@0"}));
    for (int i = 0; i < 6; ++i) player.Tick(0.1f);
    // The nested routine starts in the frame the outer yields it, and the
    // outer goes on in the frame the nested one ends.
    EXPECT_EQ(log, (std::vector<std::string>{"outer.1@0", "outer.2@1", "nested.1@1", "nested.2@2",
                                             "outer.3@2", "outer.4@5"}));
}

TEST_F(EngineTest, RoutineWaitsOnScaledTimeConditionsAndOperations) {
    auto runner = SceneObject::Create("R")->AddComponent<Runner>();
    auto op = std::make_shared<ManualOp>();
    bool flag = false;
    int after = 0;
    runner->StartCoroutine(WaitsOn(op, flag, after));
    player.Tick(0.1f);
    EXPECT_EQ(after, 0);
    flag = true;
    player.Tick(0.1f);
    EXPECT_EQ(after, 1);
    player.Tick(0.1f);
    EXPECT_EQ(after, 1);
    op->done = true;
    player.Tick(0.1f);
    EXPECT_EQ(after, 2);
    // With the scale at 0 scaled time stands still, so a WaitForSeconds would never end here. The
    // realtime wait counts unscaled time, and the two ticks of 0.1 make up its 0.2 seconds.
    Time::SetTimeScale(0);  // unscaled waits still run
    player.Tick(0.1f);
    player.Tick(0.1f);
    EXPECT_EQ(after, 3);
}

TEST_F(EngineTest, RoutineErrorEndsOnlyThatRoutineAndIsLogged) {
    qxtest::LogCapture log;
    auto runner = SceneObject::Create("R")->AddComponent<Runner>();
    int failingSteps = 0;
    std::vector<std::string> other;
    runner->StartCoroutine(Failing(failingSteps));
    runner->StartCoroutine(Outer(other));
    // Six ticks are frames 0 to 5, just enough for Outer to write its sixth entry in frame 5. The
    // failing routine threw back in frame 1 under the same owner, and both are off the running
    // count at the end.
    for (int i = 0; i < 6; ++i) player.Tick(0.1f);
    EXPECT_EQ(failingSteps, 2);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(other.size(), 6u);
    EXPECT_EQ(player.RunningRoutineCount(), 0u);
}

TEST_F(EngineTest, RoutinesEndWithTheirOwnerAndCanBeStopped) {
    auto obj = SceneObject::Create("R");
    auto runner = obj->AddComponent<Runner>();
    std::vector<std::string> a, b;
    auto ca = runner->StartCoroutine(Outer(a));
    runner->StartCoroutine(Outer(b));
    runner->StopCoroutine(ca);
    player.Tick(0.1f);  // frame 0: both yielded in it, nothing is due yet
    // Frame 1 adds outer.2 and nested.1 to b, which with outer.1 makes three. The stopped routine
    // keeps the single entry written inside StartCoroutine. Destroying the owner then leaves
    // nested.2 unwritten, though it was due in the next frame.
    player.Tick(0.1f);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 3u);
    DestroyNow(obj);
    player.Tick(0.1f);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(player.RunningRoutineCount(), 0u);
}

TEST_F(EngineTest, TimeScaleAndFrameCount) {
    player.Tick(0.5f);
    Time::SetTimeScale(0);
    player.Tick(0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.5f);
    // Scaled time took the first 0.5 and nothing from the second tick; unscaled time took both.
    // 0.5 is exact in binary, so the sums carry no rounding. The frame count reads 0 during the
    // first Tick and 2 after the second.
    EXPECT_DOUBLE_EQ(Time::time(), 0.5);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(EngineTest, SendMessageAndPostedWorkRunOnTheMainThread) {
    auto obj = SceneObject::Create("Receiver");
    auto probe = obj->AddComponent<Probe>();
    std::vector<std::string> got;
    probe->RegisterMessage("OnText", [&](std::string_view t) { got.emplace_back(t); });
    EXPECT_TRUE(SendMessage("Receiver", "OnText", "direct"));
    // Joining before the size check makes it meaningful: the post has surely happened, yet the
    // handler has not run, because posted messages wait for the next Tick. SendMessage calls the
    // handler before it returns.
    std::thread([&] { player.PostMessage("Receiver", "OnText", "posted"); }).join();
    EXPECT_EQ(got.size(), 1u);
    player.Tick(0.1f);
    EXPECT_EQ(got, (std::vector<std::string>{"direct", "posted"}));
    qxtest::LogCapture log;
    EXPECT_FALSE(SendMessage("Receiver", "Missing", ""));
    EXPECT_TRUE(log.Contains("Missing"));
}

// A game that asks for the platform's default rate (-1) keeps running at the
// player's rate: 10 frames end well inside the deadline (at 1 per second they
// would not).
TEST_F(EngineTest, ADefaultFrameRateRequestKeepsThePlayersRate) {
    class Asker : public Behaviour {
      public:
        Player* player = nullptr;
        int frames = 0;

      protected:
        void Update() override {
            Application::SetTargetFrameRate(-1);
            if (++frames == 10) player->RequestQuit(0);
        }
    };
    auto asker = SceneObject::Create("Asker")->AddComponent<Asker>();
    asker->player = &player;
    EXPECT_EQ(player.Run(60, 5.0), 0);
    EXPECT_EQ(asker->frames, 10);
}

TEST(Prefs, SaveIsAtomicAndSurvivesReload) {
    qxtest::TempDir dir;
    auto file = dir.path() / "prefs.json";
    {
        Prefs p(file);
        p.SetInt("i", 7);
        p.SetFloat("f", 1.5f);
        p.SetString("s", "GameMain&25&37|");
        p.Save();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.tmp"));
    Prefs q(file);
    EXPECT_EQ(q.GetInt("i"), 7);
    EXPECT_FLOAT_EQ(q.GetFloat("f"), 1.5f);
    EXPECT_EQ(q.GetString("s"), "GameMain&25&37|");
    EXPECT_EQ(q.GetInt("s", -1), -1);  // wrong type reads the default
    EXPECT_FALSE(q.HasKey("none"));
}

TEST(Prefs, AnyTextIsStoredExactlyBesideTheOtherKeys) {
    qxtest::TempDir dir;
    auto file = dir.path() / "prefs.json";
    const std::string bad = "daily\xFF-\xC3(\xE2\x82";  // a stray byte, a cut sequence, a short end
    const std::string badKey = "key\xFE";
    {
        Prefs p(file);
        p.SetInt("GDPR_TCF_HAVE_SEND", 1);
        p.SetString("HotUpdatePercent", "GameMain&25&37|");
        p.SetString("ShortcutScriptMsg", bad);
        p.SetString("name", "Grüß dich ✓");
        p.SetFloat(badKey, 0.1f);
        // Replacing the bad byte in badKey would give this very key. Both entries must stay apart,
        // which the count of 6 in the parsed document and the two different values, 0.1f and 3,
        // confirm.
        p.SetInt("key\xEF\xBF\xBD", 3);  // what badKey reads as once replaced
        EXPECT_NO_THROW(p.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.tmp"));
    Prefs q(file);
    EXPECT_EQ(q.GetInt("GDPR_TCF_HAVE_SEND"), 1);
    EXPECT_EQ(q.GetString("HotUpdatePercent"), "GameMain&25&37|");
    EXPECT_EQ(q.GetString("ShortcutScriptMsg"), bad);
    EXPECT_EQ(q.GetString("name"), "Grüß dich ✓");
    EXPECT_EQ(q.GetFloat(badKey), 0.1f);
    EXPECT_EQ(q.GetInt("key\xEF\xBF\xBD"), 3);

    // A reader of the plain layout ({"type", "value"} per key) sees every
    // entry, each ill-formed sequence as U+FFFD.
    std::ifstream in(file, std::ios::binary);
    auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc.size(), 6u);
    for (auto& [name, v] : doc.items()) EXPECT_TRUE(v.at("type").is_string()) << name;
    EXPECT_EQ(doc["ShortcutScriptMsg"]["type"], "string");
    // FF alone, C3 without its second byte and the unfinished E2 82 each become one U+FFFD, so the
    // two-byte end gives one replacement and not two. GetString above still returns the original
    // bytes, so the file must hold more than this readable text.
    EXPECT_EQ(doc["ShortcutScriptMsg"]["value"], "daily\xEF\xBF\xBD-\xEF\xBF\xBD(\xEF\xBF\xBD");
    EXPECT_EQ(doc["GDPR_TCF_HAVE_SEND"]["value"], 1);
}

TEST(Prefs, AFileOfAnEarlierRunStillReads) {
    qxtest::TempDir dir;
    auto file = dir.path() / "prefs.json";
    qxtest::WriteFile(file, R"({
 "GDPR_TCF_HAVE_SEND": {"type": "int", "value": 1},
 "HotUpdatePercent": {"type": "string", "value": "GameMain&25&37|"},
 "ShortcutScriptMsg": {"type": "string", "value": "daily-奖励"},
 "volume": {"type": "float", "value": 0.1}
})");
    Prefs p(file);
    EXPECT_EQ(p.GetInt("GDPR_TCF_HAVE_SEND"), 1);
    EXPECT_EQ(p.GetString("HotUpdatePercent"), "GameMain&25&37|");
    EXPECT_EQ(p.GetString("ShortcutScriptMsg"), "daily-奖励");
    EXPECT_EQ(p.GetFloat("volume"), 0.1f);
}

TEST(Prefs, AFailedSaveThrowsNothingAndKeepsTheValuesForTheNext) {
    qxtest::TempDir dir;
    auto file = dir.path() / "prefs.json";
    Prefs p(file);
    // Made after the load, which would keep it aside: the rename cannot replace it.
    std::filesystem::create_directories(file / "in-the-way");
    qxtest::LogCapture log;
    p.SetString("ShortcutScriptMsg", "daily\xFF");
    EXPECT_NO_THROW(p.Save());
    EXPECT_TRUE(log.Contains("Prefs: cannot replace"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.tmp"));
    // The failed save leaves no temporary file behind, and p keeps the value in memory. Once the
    // directory is gone, the second Save writes it without a new SetString.
    std::filesystem::remove_all(file);
    p.Save();
    EXPECT_EQ(Prefs(file).GetString("ShortcutScriptMsg"), "daily\xFF");
}

TEST(Prefs, FloatsThatJsonCannotHoldComeBackAsThemselves) {
    qxtest::TempDir dir;
    auto file = dir.path() / "prefs.json";
    {
        Prefs p(file);
        p.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        p.SetFloat("up", std::numeric_limits<float>::infinity());
        p.SetFloat("down", -std::numeric_limits<float>::infinity());
        p.SetFloat("volume", 0.1f);
        p.SetInt("GDPR_TCF_HAVE_SEND", 1);
        p.Save();
    }
    Prefs q(file);
    // NaN is unequal to itself, so it needs isnan, while the infinities can be compared directly.
    // JSON has no number for any of the three.
    EXPECT_TRUE(std::isnan(q.GetFloat("nan")));
    EXPECT_EQ(q.GetFloat("up"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(q.GetFloat("down"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(q.GetFloat("volume"), 0.1f);
    EXPECT_EQ(q.GetInt("GDPR_TCF_HAVE_SEND"), 1);

    // An earlier writer turned a NaN into null; the file still reads whole.
    qxtest::WriteFile(file, R"({"nan": {"type": "float", "value": null},
 "GDPR_TCF_HAVE_SEND": {"type": "int", "value": 1}})");
    Prefs r(file);
    EXPECT_TRUE(std::isnan(r.GetFloat("nan")));
    EXPECT_EQ(r.GetInt("GDPR_TCF_HAVE_SEND"), 1);
}
