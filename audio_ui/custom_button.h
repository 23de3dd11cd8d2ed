#pragma once
// CustomButton: a UI button with the press animation (it shrinks by 0.05 on
// each axis while pressed and springs back to its rest scale), press states,
// pointer callbacks, an optional click cool-down and a click sound played
// through AudioHelper from an addressable clip (ClickAudioFileName, or the
// default click sound when empty). The rest scale is the object's own scale
// at start, or CustomScale on each axis when that is not 0.
//
// With HaveClickCD, a click is dropped entirely (no action, no sound) for
// 0.5 seconds after an accepted one; the cool-down counts unscaled time, so
// a button in a paused game (time scale 0) comes back too. The next click
// is judged against the accepted click's time stamp, so the cool-down ends
// on time also for a button that was hidden meanwhile (and had no frames).
//
// CustomButtonToDrag is a CustomButton that also reports drags.
//
// Threading: main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/vector.h"

namespace QX4Views::Util {

class CustomButton : public platform::ui::Button, public platform::ui::ICancelHandler {
  public:
    enum class ButtonState : std::uint8_t {
        OnNormal = 0,
        OnClick = 1,
        OnDown = 2,
        OnEnter = 3,
        OnExit = 4,
        OnUp = 5,
    };
    using PointerCallback = std::function<void(platform::ui::PointerEventData&)>;

    static constexpr const char* DefaultClickAudio =
        "Assets/GameRes/Local/Audio/Clip/clip_click.ogg";
    static constexpr float ClickCoolDownSeconds = 0.5f;

    bool PlayClickAnim = true;
    bool PlayClickClip = true;
    bool HaveClickCD = false;
    float CustomScale = 0;
    std::string ClickAudioFileName;
    PointerCallback OnPointerEnterCallback;
    PointerCallback OnPointerDownCallback;
    PointerCallback OnPointerUpCallback;

    void OnPointerEnter(platform::ui::PointerEventData& e) override;
    void OnPointerDown(platform::ui::PointerEventData& e) override;
    void OnPointerUp(platform::ui::PointerEventData& e) override;
    void OnPointerExit(platform::ui::PointerEventData& e) override;
    void OnPointerClick(platform::ui::PointerEventData& e) override;
    void OnCancel(platform::ui::BaseEventData& e) override;

    ButtonState State() const { return btState; }
    bool CanClick() const;
    platform::ui::Vector3 RestScale() const { return defScale; }

  protected:
    void Start() override;

  private:
    void Press();
    void Return();

    platform::ui::Vector3 defScale = platform::ui::Vector3::One();
    float resetTime = 0;
    bool doScale = false;
    ButtonState btState = ButtonState::OnNormal;
    bool canClick = true;       // false from an accepted click until coolDownEndsAt
    double coolDownEndsAt = 0;  // unscaled seconds since start-up
};

class CustomButtonToDrag : public CustomButton,
                           public platform::ui::IBeginDragHandler,
                           public platform::ui::IDragHandler,
                           public platform::ui::IEndDragHandler {
  public:
    PointerCallback OnBeginDragCallback;
    PointerCallback OnDragCallback;
    PointerCallback OnEndDragCallback;
    platform::ui::Vector3 offset{};

    void OnBeginDrag(platform::ui::PointerEventData& e) override {
        if (OnBeginDragCallback) OnBeginDragCallback(e);
    }
    void OnDrag(platform::ui::PointerEventData& e) override {
        if (OnDragCallback) OnDragCallback(e);
    }
    void OnEndDrag(platform::ui::PointerEventData& e) override {
        if (OnEndDragCallback) OnEndDragCallback(e);
    }
};

}  // namespace QX4Views::Util
