#pragma once
// The UI toolkit's event system: pointer and selection events delivered to
// the components of a target object that handle them.
//
// A handler is a component that also derives from one of the handler
// interfaces below. ExecuteEvents::Execute calls every enabled handler of
// the wanted kind on the target object, in component order, and answers
// whether any was called; an inactive or destroyed target receives nothing.
// EventSystem is the scene's current event system: it keeps the selected
// object (deselect and select events on a change) and sends the selected
// object an update-selected event every frame. Input drivers (the player's
// input script, tests) fill PointerEventData and call Execute.
//
// Threading: main thread.

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/vector.h"

namespace platform::ui {

struct BaseEventData {
    virtual ~BaseEventData() = default;
};

struct PointerEventData : BaseEventData {
    Vector2 position{};
    Vector2 delta{};             // movement since the last event
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> pointerDrag;  // the object receiving this pointer's drag
    bool dragging = false;
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& e) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& e) = 0;
};
struct IUpdateSelectedHandler {
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};
struct ICancelHandler {
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(BaseEventData& e) = 0;
};

class ExecuteEvents {
  public:
    // Calls (handler->*fn)(data) on every enabled component of target that
    // is a Handler, in component order; true when one was called.
    template <class Handler, class Data>
    static bool Execute(const Ref<SceneObject>& target, Data& data,
                        void (Handler::*fn)(Data&)) {
        auto* object = target.get();
        if (!object || !object->activeInHierarchy() || object->IsMarkedForDestroy()) return false;
        bool called = false;
        for (auto& c : object->Components()) {
            auto component = c.lock();
            if (!component || component->IsDestroyed() || !component->enabled()) continue;
            if (auto* h = dynamic_cast<Handler*>(component.get())) {
                (h->*fn)(data);
                called = true;
            }
        }
        return called;
    }
};

class EventSystem : public Component {
  public:
    // The first enabled event system of the scene, or null.
    static EventSystem* current();

    Ref<SceneObject> currentSelectedGameObject() const { return selected_; }
    // Deselects the old object and selects the new one (empty: none); the
    // events carry data when given (a pointer event when the pointer chose).
    void SetSelectedGameObject(const Ref<SceneObject>& object, BaseEventData* data = nullptr);

  protected:
    void Update() override;

  private:
    Ref<SceneObject> selected_;
};

}  // namespace platform::ui
