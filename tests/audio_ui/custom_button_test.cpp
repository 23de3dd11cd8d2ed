/*
 * Sends pointer events to a button and checks its click cool-down, click sound, press animation
 * and callbacks. The fixture puts the default click sound in the addressable catalog, and sounds
 * are counted through the audio helper's effect sources. Frames are advanced by hand at 60 a
 * second, so every wait is a frame count set against the 0.5 s cool-down or the length of a scale
 * animation. Tests that are not about sound switch it off.
 */
#include "audio_ui/custom_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets_fixture.h"
#include "audio_ui/audio_helper.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/time.h"
#include "platform/ui/input_script.h"
#include "platform/ui/placement.h"

namespace {

using platform::ui::ExecuteEvents;
using platform::ui::Placement;
using platform::ui::PointerEventData;
using QX4Views::Util::CustomButton;
using QX4Views::Util::CustomButtonToDrag;
using QXGameFrameworkHelper::Tool::AudioHelper;

// The default click sound (1 s long) is in the catalog, one frame to load.
class CustomButtonTest : public qxassets::AssetsTest {
  protected:
    // The catalog has to exist before the first click asks for the sound, so it is loaded ahead of
    // the button. The draggable type is used so that one fixture can serve the drag test too.
    CustomButtonTest() {
        platform::Addressables::Reset();
        platform::Addressables::LoadCatalog(std::string(R"({"entries": [{"address": ")") +
                                            CustomButton::DefaultClickAudio +
                                            R"(", "type": "audio", "frames": 1,
                "audio": {"frequency": 44100, "channels": 1, "samples": 44100}}]})");
        object = platform::SceneObject::Create("Button");
        button = object->AddComponent<CustomButtonToDrag>();
        // Counts only accepted clicks, since a click dropped by the cool-down does not reach the
        // listeners.
        button->AddClickListener([this] { ++clicks; });
        Tick();  // Start fixes the rest scale
    }
    ~CustomButtonTest() override { platform::Addressables::Reset(); }

    void Send(const std::string& kind) {
        PointerEventData e;
        platform::ui::InputScript::Dispatch(object, kind, e);
    }
    float Scale() { return Placement::Of(object)->localScale().x; }
    // Sounds started so far (effect sources live a few frames).
    size_t Sounds() { return AudioHelper::GetInstance()->EffectSources().size(); }

    platform::Ref<platform::SceneObject> object;
    platform::Ref<CustomButtonToDrag> button;
    int clicks = 0;
};

}  // namespace

TEST_F(CustomButtonTest, CoolDownDropsTheSecondClickAndItsSound) {
    button->HaveClickCD = true;
    Send("click");
    Tick(2);  // the click sound loads in a frame
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Sounds(), 1u);
    Send("click");
    Tick(2);
    EXPECT_EQ(clicks, 1);
    // The clip lasts 60 frames, so the first click's source is still counted; a second sound would
    // have made it two.
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_FALSE(button->CanClick());
    // With the four frames above this makes 34, or 0.57 s since the accepted click.
    Tick(30);  // past 0.5 s
    Send("click");
    EXPECT_EQ(clicks, 2);
    Tick(2);
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);
}

TEST_F(CustomButtonTest, CoolDownEndsInAPausedGameToo) {
    button->HaveClickCD = true;
    button->PlayClickClip = false;
    // A time scale of 0 stops scaled time, so the cool-down can only end if it runs on unscaled
    // time: 40 frames are 0.67 s. The scale is global and is set back before the test ends.
    platform::Time::SetTimeScale(0);
    Send("click");
    Tick(40);
    Send("click");
    platform::Time::SetTimeScale(1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CustomButtonTest, HiddenDuringTheCoolDownTakesTheFirstClickOnItsReturn) {
    button->HaveClickCD = true;
    button->PlayClickClip = false;
    Send("click");
    object->SetActive(false);  // no frames of its own while hidden
    Tick(20);                  // 0.33 s: still cooling down when shown again
    object->SetActive(true);
    // This refused click must not restart the cool-down. If it did, only 0.33 s would have passed
    // at the next return and the button would still refuse.
    Send("click");
    EXPECT_EQ(clicks, 1);
    object->SetActive(false);
    Tick(20);  // 0.67 s since the accepted click
    object->SetActive(true);
    EXPECT_TRUE(button->CanClick());
    Send("click");  // in the frame it returns, before any frame of its own
    EXPECT_EQ(clicks, 2);
    Send("click");  // a new cool-down from this click
    EXPECT_EQ(clicks, 2);
}

// The scale is used as a marker: after the return has finished it is set to 0.5, a value no
// animation aims at, so any second return on release would show.
TEST_F(CustomButtonTest, LeavingWhilePressedReturnsOnceNotAgainOnRelease) {
    button->PlayClickClip = false;
    Send("down");
    Tick(12);
    EXPECT_FLOAT_EQ(Scale(), 0.95f);
    Send("exit");
    EXPECT_EQ(button->State(), CustomButton::ButtonState::OnExit);
    Tick(6);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    Placement::Of(object)->SetLocalScale({0.5f, 0.5f, 0.5f});  // no second return would undo this
    Send("up");
    Tick(6);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    EXPECT_EQ(button->State(), CustomButton::ButtonState::OnUp);
}

TEST_F(CustomButtonTest, CustomScaleIsTheRestScale) {
    auto other = platform::SceneObject::Create("Big");
    auto big = other->AddComponent<CustomButton>();
    // Both fields are set before the first frame, because Start takes the rest scale from them
    // then.
    big->CustomScale = 1.2f;
    big->PlayClickClip = false;
    Tick();
    EXPECT_FLOAT_EQ(big->RestScale().x, 1.2f);
    PointerEventData e;
    ExecuteEvents::Execute(other, e, &platform::ui::IPointerDownHandler::OnPointerDown);
    Tick(12);
    // The press takes off a fixed 0.05: 1.2 becomes 1.15, where shrinking to 95 % would give 1.14.
    EXPECT_FLOAT_EQ(Placement::Of(other)->localScale().y, 1.15f);
}

// One shared list records all three callbacks, so the comparison checks their order and that each
// ran once.
TEST_F(CustomButtonTest, CallbacksAndDrags) {
    std::vector<std::string> seen;
    button->OnPointerDownCallback = [&](auto&) { seen.push_back("down"); };
    button->OnPointerUpCallback = [&](auto&) { seen.push_back("up"); };
    button->OnDragCallback = [&](auto&) { seen.push_back("drag"); };
    button->PlayClickClip = false;
    Send("down");
    Send("drag");
    Send("up");
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag", "up"}));
}
