#pragma once
// EventTriggerListener: added to any scene object at run time, it turns the
// UI toolkit's pointer events into callbacks that receive the object, and
// gives the object `btObj` a press animation: it shrinks by 0.05 on each
// axis while pressed and springs back to its rest scale `curSc`. The
// animation is off when ifHaveBtAnim is 0; the press, exit and cancel paths
// animate for any other value, the release path only for exactly 1. After
// the pointer leaves, the scale resets and the state returns to OnNormal
// 0.5 seconds later. A click plays the normal click sound (which is none)
// when ifPlayClickClip is set, then calls onClick.
//
// Threading: main thread.

#include <cstdint>
#include <functional>

#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/vector.h"

namespace QXGameFrameworkHelper::Tool {

enum class EventTriggerType : std::uint8_t {
    OnNormal = 0,
    OnClick = 1,
    OnDown = 2,
    OnEnter = 3,
    OnExit = 4,
    OnUp = 5,
    OnSelect = 6,
    OnUpdateSelect = 7,
};

class EventTriggerListener : public platform::ui::EventTrigger {
  public:
    using eventFunc = std::function<void(const platform::Ref<platform::SceneObject>& go)>;

    eventFunc onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onCancel;
    platform::Ref<platform::SceneObject> btObj;
    std::int32_t ifHaveBtAnim = 0;
    bool ifPlayClickClip = true;
    platform::ui::Vector3 curSc = platform::ui::Vector3::One();

    static constexpr float ResetAfterExitSeconds = 0.5f;

    // The listener on go, added first when there is none; empty for no go.
    static platform::Ref<EventTriggerListener> Get(const platform::Ref<platform::SceneObject>& go);
    // Stores delHandle in the callback that type names (OnNormal stores
    // none), then the animation settings; nothing when bt is missing.
    static void RigisterButtonEvent(const platform::Ref<platform::SceneObject>& bt,
                                    eventFunc delHandle, std::int32_t ifHaveBtAnimTmp,
                                    bool ifPlayClickClip, platform::ui::Vector3 btSc,
                                    EventTriggerType type);
    // A zero btSctmp makes the object's current local scale the rest scale.
    void SetBtObj(const platform::Ref<platform::SceneObject>& obj, std::int32_t ifHaveBtAnimTmp,
                  bool ifPlayClickClipTmp, platform::ui::Vector3 btSctmp);
    void SetBtClickClip(bool play) { ifPlayClickClip = play; }

    EventTriggerType LastType() const { return _btTpye; }

    void OnPointerDown(platform::ui::PointerEventData& e) override;
    void OnPointerUp(platform::ui::PointerEventData& e) override;
    void OnPointerExit(platform::ui::PointerEventData& e) override;
    void OnPointerEnter(platform::ui::PointerEventData& e) override;
    void OnPointerClick(platform::ui::PointerEventData& e) override;
    void OnSelect(platform::ui::BaseEventData& e) override;
    void OnUpdateSelected(platform::ui::BaseEventData& e) override;
    void OnCancel(platform::ui::BaseEventData& e) override;

  protected:
    void Update() override;

  private:
    bool Animated() const { return ifHaveBtAnim != 0; }
    void Call(const eventFunc& f) {
        if (f) f(gameObject());
    }
    void Press();
    void Return();
    void ResetScale();

    EventTriggerType _btTpye = EventTriggerType::OnNormal;
    float _resetTime = 0;
};

}  // namespace QXGameFrameworkHelper::Tool
