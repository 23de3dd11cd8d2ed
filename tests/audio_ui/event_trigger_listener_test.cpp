/*
 * Registers callbacks on a bare scene object through the listener's static entry point, then
 * dispatches pointer events and checks which callbacks ran and how the scale moved. Registration
 * creates one listener per object and fills in its callback slots, rest scale and animation mode.
 * Animations and the delayed state reset advance only while the test's player is ticked, so each
 * check of the scale follows a wait long enough for them, except where the change must be
 * immediate.
 */
#include "audio_ui/event_trigger_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/audio_helper.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_script.h"
#include "platform/ui/placement.h"

using QXGameFrameworkHelper::Tool::AudioHelper;
using QXGameFrameworkHelper::Tool::EventTriggerListener;
using QXGameFrameworkHelper::Tool::EventTriggerType;
using platform::SceneObject;
using platform::ui::ExecuteEvents;
using platform::ui::Placement;
using platform::ui::PointerEventData;
using platform::ui::Vector3;

namespace {

class EventTriggerListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        button = SceneObject::Create("button");
    }
    void Send(const std::string& kind) {
        PointerEventData e;
        platform::ui::InputScript::Dispatch(button, kind, e);
    }
    float Scale() { return Placement::Of(button)->localScale().x; }
    // Steps in frames of 1/60 s until the sum reaches the wanted time. Rounding in the float sum
    // can add a frame, so checks should not sit right on a boundary.
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) player.Tick(1.0f / 60);
    }
    // Registers a recording callback for every type.
    void RegisterAll(int anim) {
        // Each pass registers another type on the same button, and all five callbacks stay active
        // together, since each has a slot of its own.
        for (auto [type, name] : {std::pair{EventTriggerType::OnClick, "click"},
                                  {EventTriggerType::OnDown, "down"},
                                  {EventTriggerType::OnUp, "up"},
                                  {EventTriggerType::OnExit, "exit"},
                                  {EventTriggerType::OnEnter, "enter"}}) {
            // Copied into a string and captured by value, because the callback outlives this pass
            // of the loop.
            std::string n = name;
            EventTriggerListener::RigisterButtonEvent(
                button,
                [this, n](const platform::Ref<SceneObject>& go) {
                    // A wrong object changes the recorded text, so the comparisons of calls also
                    // check which object was passed.
                    calls.push_back(n + (go.get() == button.get() ? "" : " (wrong object)"));
                },
                anim, true, Vector3::One(), type);
        }
    }
    platform::Player player;
    platform::Ref<SceneObject> button;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(EventTriggerListenerTest, RegistrationStoresCallbacksAndRestScale) {
    // Set before registration, because a rest scale of {0, 0, 0} makes the listener take the
    // object's current scale, here {2, 2, 2}.
    Placement::Of(button)->SetLocalScale({2, 2, 2});
    EventTriggerListener::RigisterButtonEvent(button, [](auto&) {}, 1, false, {0, 0, 0},
                                              EventTriggerType::OnNormal);
    auto listener = EventTriggerListener::Get(button);
    EXPECT_EQ(EventTriggerListener::Get(button).get(), listener.get());  // one listener
    EXPECT_EQ(listener->curSc, (Vector3{2, 2, 2}));
    EXPECT_EQ(listener->ifHaveBtAnim, 1);
    EXPECT_FALSE(listener->ifPlayClickClip);
    EXPECT_FALSE(listener->onClick);  // OnNormal registers none
    EXPECT_FALSE(listener->onDown);
    // Registering on an empty reference must return quietly.
    EventTriggerListener::RigisterButtonEvent({}, [](auto&) {}, 1, true, {1, 1, 1},
                                              EventTriggerType::OnClick);
}

TEST_F(EventTriggerListenerTest, PressShrinksAndReleaseReturnsOnlyForAnimationOne) {
    // The rest scale passed is one, so a press ends at 0.95.
    RegisterAll(1);
    Send("down");
    Wait(0.2f);
    EXPECT_FLOAT_EQ(Scale(), 0.95f);
    Send("up");
    Wait(0.1f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up"}));

    calls.clear();
    // Changed directly on the listener, so the callbacks stay registered. In mode 2 the release
    // still calls back but leaves the button shrunk, and only leaving it restores the scale.
    EventTriggerListener::Get(button)->ifHaveBtAnim = 2;
    Send("down");
    Wait(0.2f);
    Send("up");
    Wait(0.1f);
    EXPECT_FLOAT_EQ(Scale(), 0.95f);  // no return on release
    Send("down");
    Send("exit");
    Wait(0.2f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);  // but on exit
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "down", "exit"}));
}

TEST_F(EventTriggerListenerTest, LeavingResetsTheStateHalfASecondLater) {
    RegisterAll(1);
    auto listener = EventTriggerListener::Get(button);
    Send("down");
    Send("exit");
    EXPECT_EQ(listener->LastType(), EventTriggerType::OnExit);
    // With the scale moved to 3, reaching 1 later takes an active write of the rest scale. The two
    // waits bracket the delay: 0.4 s is before it and 0.6 s after.
    Placement::Of(button)->SetLocalScale({3, 3, 3});  // moved by someone else
    Wait(0.4f);
    EXPECT_EQ(listener->LastType(), EventTriggerType::OnExit);
    Wait(0.2f);
    EXPECT_EQ(listener->LastType(), EventTriggerType::OnNormal);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

TEST_F(EventTriggerListenerTest, ClickAndCancel) {
    Send("click");  // no listener yet: nothing
    RegisterAll(1);
    Send("enter");
    Send("click");
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "click"}));
    EXPECT_TRUE(AudioHelper::HasInstance());  // asked for the (silent) click sound

    bool cancelled = false;
    // RegisterAll has no type for cancel, so the slot is filled directly.
    EventTriggerListener::Get(button)->onCancel = [&](auto&) { cancelled = true; };
    Send("down");
    Wait(0.2f);
    Send("cancel");
    EXPECT_TRUE(cancelled);
    // There is no wait after the cancel: the scale has to jump back at once, not through an
    // animation.
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

// Both animations are started and the button is destroyed before any frame runs. They must notice
// that their target is gone and end, leaving no active tween behind.
TEST_F(EventTriggerListenerTest, ADestroyedButtonEndsItsAnimationQuietly) {
    RegisterAll(1);
    Send("down");
    Send("up");
    platform::DestroyNow(button);
    Wait(0.2f);
    EXPECT_EQ(platform::tween::Tween::ActiveCount(), 0u);
}
