/*
 * Turns pointer and selection events on a scene object into stored callbacks and drives its press
 * animation. Registration finds or adds the listener, stores one callback, then the animation
 * settings that the event handlers read. The last down, up or exit stays in _btTpye, which decides
 * whether an exit must still spring the object back and whether Update counts towards the delayed
 * scale reset.
 */
#include "audio_ui/event_trigger_listener.h"

#include "audio_ui/audio_helper.h"
#include "audio_ui/press_animation.h"
#include "platform/engine/time.h"
#include "platform/ui/placement.h"

namespace QXGameFrameworkHelper::Tool {

using QX4Views::Util::PressAnimation;

platform::Ref<EventTriggerListener> EventTriggerListener::Get(
    const platform::Ref<platform::SceneObject>& go) {
    auto* o = go.get();
    if (!o) return {};
    // Reusing the listener keeps the callbacks already registered on the object.
    if (auto existing = o->GetComponent<EventTriggerListener>()) return existing;
    return o->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::RigisterButtonEvent(const platform::Ref<platform::SceneObject>& bt,
                                               eventFunc delHandle, std::int32_t ifHaveBtAnimTmp,
                                               bool ifPlayClickClip, platform::ui::Vector3 btSc,
                                               EventTriggerType type) {
    if (!bt) return;
    auto listener = Get(bt);
    // Each type has one slot: registering OnClick twice leaves only the second callback, while an
    // earlier OnDown stays.
    switch (type) {
        case EventTriggerType::OnClick: listener->onClick = std::move(delHandle); break;
        case EventTriggerType::OnDown: listener->onDown = std::move(delHandle); break;
        case EventTriggerType::OnEnter: listener->onEnter = std::move(delHandle); break;
        case EventTriggerType::OnExit: listener->onExit = std::move(delHandle); break;
        case EventTriggerType::OnUp: listener->onUp = std::move(delHandle); break;
        case EventTriggerType::OnSelect: listener->onSelect = std::move(delHandle); break;
        case EventTriggerType::OnUpdateSelect: listener->onUpdateSelect = std::move(delHandle); break;
        case EventTriggerType::OnNormal: break;
    }
    listener->SetBtObj(bt, ifHaveBtAnimTmp, ifPlayClickClip, btSc);
}

void EventTriggerListener::SetBtObj(const platform::Ref<platform::SceneObject>& obj,
                                    std::int32_t ifHaveBtAnimTmp, bool ifPlayClickClipTmp,
                                    platform::ui::Vector3 btSctmp) {
    btObj = obj;
    ifHaveBtAnim = ifHaveBtAnimTmp;
    ifPlayClickClip = ifPlayClickClipTmp;
    const float lengthSquared = btSctmp.x * btSctmp.x + btSctmp.y * btSctmp.y + btSctmp.z * btSctmp.z;
    // Compares the squared length, so a scale shorter than about 0.00001 counts as zero: (0, 0, 0)
    // gives 0 and takes the object's own scale, (1, 1, 1) gives 3 and is used as passed.
    if (lengthSquared < 1e-10f) {
        auto p = platform::ui::Placement::Of(obj);
        curSc = p ? p->localScale() : platform::ui::Vector3::One();
    } else {
        curSc = btSctmp;
    }
}

void EventTriggerListener::Press() {
    if (Animated()) PressAnimation::Press(btObj, curSc);
    _resetTime = 0;
}

void EventTriggerListener::Return() {
    if (Animated()) PressAnimation::Return(btObj, curSc);
}

void EventTriggerListener::ResetScale() {
    if (Animated()) PressAnimation::Reset(btObj, curSc);
}

void EventTriggerListener::OnPointerDown(platform::ui::PointerEventData&) {
    _btTpye = EventTriggerType::OnDown;
    Press();
    Call(onDown);
}

void EventTriggerListener::OnPointerUp(platform::ui::PointerEventData&) {
    // onUp runs before the state changes, so LastType() inside it still returns the earlier state;
    // onDown and onExit run after their change.
    Call(onUp);
    _btTpye = EventTriggerType::OnUp;
    if (ifHaveBtAnim == 1) Return();
}

void EventTriggerListener::OnPointerExit(platform::ui::PointerEventData&) {
    // After a release OnPointerUp has already dealt with the spring-back, so only an exit without
    // one starts it here.
    if (_btTpye != EventTriggerType::OnUp) Return();
    _btTpye = EventTriggerType::OnExit;
    Call(onExit);
}

void EventTriggerListener::OnPointerEnter(platform::ui::PointerEventData&) { Call(onEnter); }

void EventTriggerListener::OnPointerClick(platform::ui::PointerEventData&) {
    // Without an onClick callback the click is silent too, because this returns before the sound.
    if (!onClick) return;
    if (ifPlayClickClip)
        if (auto* audio = AudioHelper::GetInstance()) audio->NormalBtClickClip();
    Call(onClick);
}

void EventTriggerListener::OnSelect(platform::ui::BaseEventData&) { Call(onSelect); }
void EventTriggerListener::OnUpdateSelected(platform::ui::BaseEventData&) { Call(onUpdateSelect); }

void EventTriggerListener::OnCancel(platform::ui::BaseEventData&) {
    ResetScale();
    Call(onCancel);
}

void EventTriggerListener::Update() {
    if (_btTpye != EventTriggerType::OnExit || !Animated()) return;
    _resetTime += platform::Time::deltaTime();
    // With frames of 0.2 s the sum goes 0.2, 0.4, 0.6, so the third frame resets; OnNormal then
    // stops the counting until the next exit.
    if (_resetTime > ResetAfterExitSeconds) {
        _resetTime = 0;
        _btTpye = EventTriggerType::OnNormal;
        ResetScale();
    }
}

}  // namespace QXGameFrameworkHelper::Tool
