#pragma once
// Button: the UI toolkit's push button. A click on an interactable button
// raises its click event (every listener, in the order added); a press
// selects it in the current event system. Derived controls override the
// handlers and call the base handling first.
//
// Threading: main thread.

#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/event_system.h"

namespace platform::ui {

class Button : public Component,
               public IPointerClickHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public ISelectHandler,
               public IDeselectHandler {
  public:
    bool interactable = true;

    void AddClickListener(std::function<void()> listener);
    void RemoveAllClickListeners() { onClick_.clear(); }

    void OnPointerClick(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

    bool IsPressed() const { return pressed_; }
    bool IsHovered() const { return hovered_; }
    bool IsSelected() const { return selected_; }

  protected:
    // Raises the click event when the button is active and interactable.
    void Press();

  private:
    std::vector<std::function<void()>> onClick_;
    bool pressed_ = false;
    bool hovered_ = false;
    bool selected_ = false;
};

}  // namespace platform::ui
