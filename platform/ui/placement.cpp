#include "platform/ui/placement.h"

namespace platform::ui {

Ref<Placement> Placement::Of(const Ref<SceneObject>& object) {
    auto* o = object.get();
    if (!o) return {};
    if (auto existing = o->GetComponent<Placement>()) return existing;
    return o->AddComponent<Placement>();
}

}  // namespace platform::ui
