#pragma once
// CrossScrollView: sits on a vertical scroll list inside a carousel page and
// hands horizontal drags to the carousel: a drag whose first step moves more
// across than along (ties count as vertical) goes to the carousel and the
// list is switched off until the drag ends; other drags scroll the list.
// Without a carousel every drag stays with the list.
//
// Threading: main thread.

#include "audio_ui/scroll_flow_loop.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"

namespace QX4Views::Util {

class CrossScrollView : public platform::Behaviour,
                        public platform::ui::IBeginDragHandler,
                        public platform::ui::IDragHandler,
                        public platform::ui::IEndDragHandler {
  public:
    platform::Ref<ScrollFlowLoop> parentScrollRect;

    void SetScrollFlowLoop(platform::Ref<ScrollFlowLoop> tmp) { parentScrollRect = std::move(tmp); }

    void OnBeginDrag(platform::ui::PointerEventData& e) override;
    void OnDrag(platform::ui::PointerEventData& e) override;
    void OnEndDrag(platform::ui::PointerEventData& e) override;

  protected:
    void Start() override;

  private:
    bool shouldSendEvent = false;
    platform::Ref<platform::ui::ScrollRect> curScrollRect;
};

}  // namespace QX4Views::Util
