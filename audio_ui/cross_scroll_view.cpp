/*
 * Chooses the receiver once, when a drag begins, and keeps the choice in shouldSendEvent for the
 * drag and end calls that follow.
 */
#include "audio_ui/cross_scroll_view.h"

#include <cmath>

namespace QX4Views::Util {

void CrossScrollView::Start() {
    if (auto* o = gameObject().get()) curScrollRect = o->GetComponent<platform::ui::ScrollRect>();
}

void CrossScrollView::OnBeginDrag(platform::ui::PointerEventData& e) {
    // Signs are ignored: a delta of (-3, 2) is horizontal, as 3 > 2.
    const bool horizontal = std::fabs(e.delta.x) > std::fabs(e.delta.y);
    shouldSendEvent = horizontal && parentScrollRect;
    if (auto* list = curScrollRect.get()) list->SetEnabled(!shouldSendEvent);
    if (shouldSendEvent) parentScrollRect->OnBeginDrag(e);
}

void CrossScrollView::OnDrag(platform::ui::PointerEventData& e) {
    if (shouldSendEvent && parentScrollRect) parentScrollRect->OnDrag(e);
}

void CrossScrollView::OnEndDrag(platform::ui::PointerEventData& e) {
    if (shouldSendEvent && parentScrollRect) parentScrollRect->OnEndDrag(e);
    // A disabled list means the drag was handed over; it is enabled again before it is told of the
    // drag's end.
    if (auto* list = curScrollRect.get(); list && !list->enabled()) {
        list->SetEnabled(true);
        list->OnEndDrag(e);
    }
}

}  // namespace QX4Views::Util
