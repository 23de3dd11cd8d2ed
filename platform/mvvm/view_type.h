#pragma once
// ViewType: the view type a load asks for, as a value, so that one virtual
// load serves every type: its name and how to find a component of that type
// on an object, and whether a component is one. ViewType::Of<T>() describes
// the component type T.
//
// Threading: a plain value; the find function is main thread only.

#include <functional>
#include <string>

#include "platform/engine/scene_object.h"

namespace platform::mvvm {

struct ViewType {
    std::string name;
    std::function<Ref<Component>(const SceneObject&)> find;
    // True for a component of this type (or derived); a plain function, so
    // that templates can test their stored components with it.
    bool (*is)(const Component&) = nullptr;

    // The component of this type on object, or empty.
    Ref<Component> FindOn(const Ref<SceneObject>& object) const {
        auto o = object.get();
        return o && find ? find(*o) : Ref<Component>();
    }

    template <class T>
    static ViewType Of() {
        return ViewType{DottedTypeName<T>(),
                        [](const SceneObject& o) { return Ref<Component>(o.GetComponent<T>()); },
                        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }};
    }
};

}  // namespace platform::mvvm
