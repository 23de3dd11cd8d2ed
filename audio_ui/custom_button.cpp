/*
 * Builds press feedback, a click cool-down and a click sound around the base button's pointer
 * events. Each handler calls the base first, except the click, which must pass the cool-down
 * before the base sees it. Start fixes the rest scale that the press animations work from, and
 * btState and doScale keep one press from springing back twice.
 */
#include "audio_ui/custom_button.h"

#include <cmath>
#include <limits>

#include "audio_ui/audio_helper.h"
#include "audio_ui/press_animation.h"
#include "platform/engine/time.h"
#include "platform/ui/placement.h"

namespace QX4Views::Util {
namespace {

// The engine's approximate float comparison.
bool Approximately(float a, float b) {
    // The tolerance grows with the larger value, and its tiny floor keeps it above zero. Without
    // the floor, comparing 0 with 0 would test 0 < 0 and fail, and Start makes that comparison
    // when CustomScale is 0.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8);
    return std::fabs(b - a) < tolerance;
}

double Now() {
    return platform::Time::unscaledTime();
}

}  // namespace

void CustomButton::Start() {
    if (Approximately(CustomScale, 0)) {
        auto p = platform::ui::Placement::Of(gameObject());
        defScale = p ? p->localScale() : platform::ui::Vector3::One();
    } else {
        defScale = {CustomScale, CustomScale, CustomScale};
    }
}

// Checks the time as well as the flag, because canClick stays false after the cool-down until the
// next click resets it.
bool CustomButton::CanClick() const {
    return canClick || Now() >= coolDownEndsAt;
}

void CustomButton::Press() {
    if (!PlayClickAnim) return;
    PressAnimation::Press(gameObject(), defScale);
    resetTime = 0;
    doScale = true;
}

void CustomButton::Return() {
    if (!PlayClickAnim || !doScale) return;
    doScale = false;
    PressAnimation::Return(gameObject(), defScale);
}

void CustomButton::OnPointerEnter(platform::ui::PointerEventData& e) {
    Button::OnPointerEnter(e);
    if (OnPointerEnterCallback) OnPointerEnterCallback(e);
}

void CustomButton::OnPointerDown(platform::ui::PointerEventData& e) {
    Button::OnPointerDown(e);
    btState = ButtonState::OnDown;
    if (OnPointerDownCallback) OnPointerDownCallback(e);
    Press();
}

void CustomButton::OnPointerUp(platform::ui::PointerEventData& e) {
    Button::OnPointerUp(e);
    // If the pointer left first, OnPointerExit has already sprung the button back.
    if (btState != ButtonState::OnExit) Return();
    btState = ButtonState::OnUp;
    if (OnPointerUpCallback) OnPointerUpCallback(e);
}

void CustomButton::OnPointerExit(platform::ui::PointerEventData& e) {
    Button::OnPointerExit(e);
    if (btState != ButtonState::OnUp) Return();
    btState = ButtonState::OnExit;
}

void CustomButton::OnCancel(platform::ui::BaseEventData&) {
    if (PlayClickAnim) PressAnimation::Reset(gameObject(), defScale);
}

void CustomButton::OnPointerClick(platform::ui::PointerEventData& e) {
    if (HaveClickCD) {
        // Judged here from the accepted click's time stamp: a button hidden
        // meanwhile had no frames to end its cool-down in.
        if (!canClick && Now() >= coolDownEndsAt) canClick = true;
        if (!canClick) return;
        canClick = false;
        // A click accepted at 10.0 blocks one at 10.3; one at 10.5 is accepted again.
        coolDownEndsAt = Now() + ClickCoolDownSeconds;
    }
    Button::OnPointerClick(e);
    if (PlayClickClip) {
        if (auto* audio = QXGameFrameworkHelper::Tool::AudioHelper::GetInstance())
            audio->PlayEffectFromAddressableAsync(
                ClickAudioFileName.empty() ? std::string(DefaultClickAudio) : ClickAudioFileName,
                true, false);
    }
}

}  // namespace QX4Views::Util
