#pragma once
// Placement: the local position, rotation and scale of a scene object, kept
// as a component because scene objects themselves carry no geometry. Tweens
// and layout code read and write it; Of() finds or adds it.
//
// World space: an object's point p maps to its parent's space as
// localPosition + Rz(localRotationZ) * (localScale * p), and so on up the
// parents; an ancestor without a Placement counts as the identity. UI
// rotation is about the z axis only, in degrees.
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
    float localRotationZ() const { return localRotationZ_; }
    void SetLocalRotationZ(float degrees) { localRotationZ_ = degrees; }

    // The world position of the object's origin, and setting it (the local
    // position becomes whatever puts the origin there).
    Vector3 position() const;
    void SetPosition(Vector3 world);
    // A point of this object's local space in world space, and back. A zero
    // scale on an axis maps back to 0 on that axis.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // The same for any object, with or without a Placement of its own.
    static Vector3 TransformPoint(const SceneObject* object, Vector3 local);
    static Vector3 InverseTransformPoint(const SceneObject* object, Vector3 world);

  private:
    Vector3 ToParent(Vector3 local) const;
    Vector3 FromParent(Vector3 inParent) const;

    Vector3 localPosition_{};
    Vector3 localScale_ = Vector3::One();
    float localRotationZ_ = 0;
};

}  // namespace platform::ui
