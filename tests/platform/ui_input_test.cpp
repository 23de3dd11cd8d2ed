#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/input_script.h"

using platform::SceneObject;
using namespace platform::ui;

namespace {

// Records the events it receives, tagged with its name.
struct Recorder : EventTrigger {
    std::string tag;
    std::vector<std::string>* log = nullptr;
    void Note(const std::string& what) { log->push_back(tag + " " + what); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnDrag(PointerEventData& e) override { Note("drag " + std::to_string(int(e.delta.x))); }
    void OnSelect(BaseEventData&) override { Note("select"); }
    void OnDeselect(BaseEventData&) override { Note("deselect"); }
    void OnUpdateSelected(BaseEventData&) override { Note("update"); }
};

class UiInputTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    platform::Ref<Recorder> Add(const platform::Ref<SceneObject>& o, const char* tag) {
        auto r = o->AddComponent<Recorder>();
        r->tag = tag;
        r->log = &log;
        return r;
    }
    platform::Player player;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(UiInputTest, EventsReachEveryEnabledHandlerInComponentOrder) {
    auto o = SceneObject::Create("o");
    Add(o, "a");
    auto b = Add(o, "b");
    Add(o, "c");
    b->SetEnabled(false);
    PointerEventData e;
    EXPECT_TRUE(ExecuteEvents::Execute(o, e, &IPointerDownHandler::OnPointerDown));
    EXPECT_EQ(log, (std::vector<std::string>{"a down", "c down"}));

    o->SetActive(false);
    EXPECT_FALSE(ExecuteEvents::Execute(o, e, &IPointerDownHandler::OnPointerDown));
    auto empty = SceneObject::Create("empty");
    EXPECT_FALSE(ExecuteEvents::Execute(empty, e, &IPointerDownHandler::OnPointerDown));
}

TEST_F(UiInputTest, ButtonRaisesClicksOnlyWhileInteractableAndSelectsOnPress) {
    auto es = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto o = SceneObject::Create("button");
    auto button = o->AddComponent<Button>();
    int clicks = 0;
    button->AddClickListener([&] { ++clicks; });
    PointerEventData e;
    ExecuteEvents::Execute(o, e, &IPointerDownHandler::OnPointerDown);
    EXPECT_EQ(es->currentSelectedGameObject().get(), o.get());
    EXPECT_TRUE(button->IsSelected());
    ExecuteEvents::Execute(o, e, &IPointerClickHandler::OnPointerClick);
    button->interactable = false;
    ExecuteEvents::Execute(o, e, &IPointerClickHandler::OnPointerClick);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, ScriptDeliversEachFramesLinesAndReportsBadOnes) {
    auto root = SceneObject::Create("Root");
    auto pad = SceneObject::Create("Pad", root);
    Add(pad, "pad");
    std::vector<std::string> reports;
    auto script = SceneObject::Create("Input")->AddComponent<InputScript>();
    script->SetReport([&](const std::string& r) { reports.push_back(r); });
    script->SetLines(InputScript::Parse("# a comment\n"
                                        "2 drag Root/Pad -12.5 3\r\n"
                                        "1 down Root/Pad\n"
                                        "\n"
                                        "1 click Root/Pad\n"
                                        "3 select Root/Pad\n"
                                        "3 hop Root/Pad\n"
                                        "3 click Root/Nope\n"
                                        "x click Root/Pad\n",
                                        [&](const std::string& r) { reports.push_back(r); }));
    ASSERT_EQ(reports.size(), 1u);  // the line without a frame number
    EXPECT_NE(reports[0].find("line 9"), std::string::npos);

    while (!script->Finished()) player.Tick(0.016f);
    player.Tick(0.016f);  // one update-selected pass
    EXPECT_EQ(log, (std::vector<std::string>{"pad down", "pad click", "pad drag -12", "pad select",
                                             "pad update"}));
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports[1], "frame 1 down Root/Pad");
    EXPECT_EQ(reports[5], "frame 3 hop Root/Pad: unknown kind");
    EXPECT_EQ(reports[6], "frame 3 click Root/Nope: no such object");
}
