#pragma once
// EventTrigger: a component that receives every pointer, drag and selection
// event of its object; each handler does nothing here and is overridden by
// the components built on it.
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/ui/event_system.h"

namespace platform::ui {

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IUpdateSelectedHandler,
                     public ICancelHandler {
  public:
    void OnPointerEnter(PointerEventData&) override {}
    void OnPointerExit(PointerEventData&) override {}
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
    void OnEndDrag(PointerEventData&) override {}
    void OnSelect(BaseEventData&) override {}
    void OnDeselect(BaseEventData&) override {}
    void OnUpdateSelected(BaseEventData&) override {}
    void OnCancel(BaseEventData&) override {}
};

}  // namespace platform::ui
