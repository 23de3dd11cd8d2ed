#include "platform/ui/placement.h"

#include <cmath>
#include <numbers>

namespace platform::ui {
namespace {

float Divide(float v, float by) { return by == 0 ? 0.0f : v / by; }

const Placement* PlacementOf(const SceneObject* object) {
    return object ? object->GetComponent<Placement>().get() : nullptr;
}

}  // namespace

Ref<Placement> Placement::Of(const Ref<SceneObject>& object) {
    auto* o = object.get();
    if (!o) return {};
    if (auto existing = o->GetComponent<Placement>()) return existing;
    return o->AddComponent<Placement>();
}

Vector3 Placement::ToParent(Vector3 p) const {
    float rad = localRotationZ_ * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    float x = p.x * localScale_.x, y = p.y * localScale_.y, z = p.z * localScale_.z;
    return {localPosition_.x + c * x - s * y, localPosition_.y + s * x + c * y,
            localPosition_.z + z};
}

Vector3 Placement::FromParent(Vector3 q) const {
    float rad = localRotationZ_ * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    float dx = q.x - localPosition_.x, dy = q.y - localPosition_.y, dz = q.z - localPosition_.z;
    return {Divide(c * dx + s * dy, localScale_.x), Divide(-s * dx + c * dy, localScale_.y),
            Divide(dz, localScale_.z)};
}

Vector3 Placement::TransformPoint(const SceneObject* object, Vector3 p) {
    for (const SceneObject* o = object; o; o = o->parent().get())
        if (const Placement* pl = PlacementOf(o)) p = pl->ToParent(p);
    return p;
}

Vector3 Placement::InverseTransformPoint(const SceneObject* object, Vector3 p) {
    if (!object) return p;
    p = InverseTransformPoint(object->parent().get(), p);
    if (const Placement* pl = PlacementOf(object)) p = pl->FromParent(p);
    return p;
}

Vector3 Placement::TransformPoint(Vector3 local) const {
    return TransformPoint(gameObject().get(), local);
}

Vector3 Placement::InverseTransformPoint(Vector3 world) const {
    return InverseTransformPoint(gameObject().get(), world);
}

Vector3 Placement::position() const {
    const SceneObject* owner = gameObject().get();
    return TransformPoint(owner ? owner->parent().get() : nullptr, localPosition_);
}

void Placement::SetPosition(Vector3 world) {
    const SceneObject* owner = gameObject().get();
    localPosition_ = InverseTransformPoint(owner ? owner->parent().get() : nullptr, world);
}

}  // namespace platform::ui
