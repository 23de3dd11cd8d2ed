#pragma once
// Placement: the local position and scale of a scene object, kept as a
// component because scene objects themselves carry no geometry. Tweens and
// layout code read and write it; Of() finds or adds it.
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/vector.h"

namespace platform::ui {

class Placement : public Component {
  public:
    // The object's Placement, added (position 0, scale 1) when it has none;
    // empty for an empty or destroyed object.
    static Ref<Placement> Of(const Ref<SceneObject>& object);

    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 position) { localPosition_ = position; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale) { localScale_ = scale; }

  private:
    Vector3 localPosition_{};
    Vector3 localScale_ = Vector3::One();
};

}  // namespace platform::ui
