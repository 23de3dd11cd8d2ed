#pragma once
// ViewType: the view type a load asks for, as a value, so that one virtual
// load serves every type: its name and how to find a component of that type
// on an object. ViewType::Of<T>() describes the component type T.
//
// Threading: a plain value; the find function is main thread only.

#include <functional>
#include <string>

#include "platform/engine/scene_object.h"

namespace platform::mvvm {

struct ViewType {
    std::string name;
    std::function<Ref<Component>(const SceneObject&)> find;

    // The component of this type on object, or empty.
    Ref<Component> FindOn(const Ref<SceneObject>& object) const {
        auto o = object.get();
        return o && find ? find(*o) : Ref<Component>();
    }

    template <class T>
    static ViewType Of() {
        return ViewType{DottedTypeName<T>(),
                        [](const SceneObject& o) { return Ref<Component>(o.GetComponent<T>()); }};
    }
};

}  // namespace platform::mvvm
