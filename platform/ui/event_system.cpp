#include "platform/ui/event_system.h"

namespace platform::ui {

EventSystem* EventSystem::current() {
    EventSystem* found = nullptr;
    ForEachComponentOfType<EventSystem>(false, [&](Ref<EventSystem> r) {
        if (auto* e = r.get(); e && e->enabled()) {
            found = e;
            return false;
        }
        return true;
    });
    return found;
}

void EventSystem::SetSelectedGameObject(const Ref<SceneObject>& object, BaseEventData* data) {
    if (selected_.get() == object.get()) return;
    BaseEventData plain;
    BaseEventData& e = data ? *data : plain;
    auto old = selected_;
    selected_ = object;
    ExecuteEvents::Execute(old, e, &IDeselectHandler::OnDeselect);
    ExecuteEvents::Execute(object, e, &ISelectHandler::OnSelect);
}

void EventSystem::Update() {
    BaseEventData data;
    ExecuteEvents::Execute(selected_, data, &IUpdateSelectedHandler::OnUpdateSelected);
}

}  // namespace platform::ui
