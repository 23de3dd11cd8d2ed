#pragma once
// ScrollRect: a scroll list. While enabled it moves its content by each
// drag step along the axes it scrolls (vertical by default); a disabled
// list receives no events from the event system, but its handlers can still
// be called directly.
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/event_system.h"

namespace platform::ui {

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    Ref<SceneObject> content;
    bool horizontal = false;
    bool vertical = true;

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    bool IsDragging() const { return dragging_; }

  private:
    bool dragging_ = false;
};

}  // namespace platform::ui
