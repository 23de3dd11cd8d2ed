#include "platform/ui/scroll_rect.h"

#include "platform/ui/placement.h"

namespace platform::ui {

void ScrollRect::OnBeginDrag(PointerEventData&) { dragging_ = true; }

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_) return;
    auto p = Placement::Of(content);
    if (!p) return;
    Vector3 lp = p->localPosition();
    if (horizontal) lp.x += e.delta.x;
    if (vertical) lp.y += e.delta.y;
    p->SetLocalPosition(lp);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

}  // namespace platform::ui
