/*
 * Shows a view through its scene object; without one, SetVisible does nothing and Visible returns
 * false.
 */
#include "platform/mvvm/view.h"

#include "platform/engine/scene_object.h"

namespace platform::mvvm {

void View::SetVisible(bool on) {
    if (auto object = gameObject()) object->SetActive(on);
}

bool View::Visible() const {
    auto object = gameObject();
    return object && object->activeInHierarchy();
}

}  // namespace platform::mvvm
