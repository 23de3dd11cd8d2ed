#pragma once
// SceneObjectHelper: static operations on the scene-object tree for the game
// modules: find a descendant by name (depth-first, a match among a node's
// direct children winning over deeper matches under earlier siblings), get
// or replace a component on it, and attach a child with a reset local
// placement. It has no state.
//
// Threading: main thread, as the scene.

#include <string_view>

#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"

namespace QXGameFrameworkHelper::Tool {

class SceneObjectHelper {
  public:
    // The first descendant of goParent named chiildName (a relative path of
    // names separated by "/" is accepted among the direct children), or an
    // empty handle.
    static platform::Ref<platform::SceneObject> FindTheChildNode(
        const platform::Ref<platform::SceneObject>& goParent, std::string_view chiildName);

    // The T component on that descendant, or an empty handle.
    template <class T>
    static platform::Ref<T> GetTheChildNodeComponetScripts(
        const platform::Ref<platform::SceneObject>& goParent, std::string_view childName) {
        auto node = FindTheChildNode(goParent, childName);
        auto* o = node.get();
        return o ? o->GetComponent<T>() : platform::Ref<T>();
    }

    // Replaces every T on that descendant by one new T (the old ones go at
    // the end of the frame) and returns the new one; empty when not found.
    template <class T>
    static platform::Ref<T> AddChildNodeCompnent(const platform::Ref<platform::SceneObject>& goParent,
                                                 std::string_view childName) {
        auto node = FindTheChildNode(goParent, childName);
        auto* o = node.get();
        if (!o) return {};
        for (auto& old : o->GetComponents<T>()) platform::Destroy(platform::Ref<platform::Component>(old));
        return o->AddComponent<T>();
    }

    // Re-parents child under parents without keeping its world placement,
    // then resets its local position to 0, scale to 1 and rotation to 0.
    static void AddChildNodeToParentNode(const platform::Ref<platform::SceneObject>& parents,
                                         const platform::Ref<platform::SceneObject>& child);
};

}  // namespace QXGameFrameworkHelper::Tool
