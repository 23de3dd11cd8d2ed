/*
 * Makes a scene object under the given parent and returns the container component added to it.
 */
#include "platform/mvvm/window_container.h"

namespace platform::mvvm {

Ref<WindowContainer> WindowContainer::Create(std::string name, Ref<SceneObject> parent) {
    auto object = SceneObject::Create(std::move(name), std::move(parent));
    return object->AddComponent<WindowContainer>();
}

}  // namespace platform::mvvm
