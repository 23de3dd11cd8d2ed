/*
 * Tracks pressed, hovered and selected flags from the event handlers and passes clicks to Press,
 * which calls the listeners only while the button is active, enabled and interactable.
 */
#include "platform/ui/button.h"

namespace platform::ui {

void Button::AddClickListener(std::function<void()> listener) {
    if (listener) onClick_.push_back(std::move(listener));
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !interactable) return;
    auto listeners = onClick_;  // a listener may change the list
    for (auto& l : listeners) l();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnPointerDown(PointerEventData&) {
    if (!interactable) return;
    pressed_ = true;
    if (auto* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

// Clears the flag without testing interactable, so a button made non-interactable while held does
// not stay pressed.
void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Button::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Button::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Button::OnSelect(BaseEventData&) { selected_ = true; }
void Button::OnDeselect(BaseEventData&) { selected_ = false; }

}  // namespace platform::ui
