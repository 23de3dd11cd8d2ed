/*
 * Searches a scene tree by name and attaches children with a cleared local placement; an empty
 * handle for the parent searched, or for the child attached, ends the call without effect.
 */
#include "assets/scene_object_helper.h"

#include "platform/ui/placement.h"

namespace QXGameFrameworkHelper::Tool {

platform::Ref<platform::SceneObject> SceneObjectHelper::FindTheChildNode(
    const platform::Ref<platform::SceneObject>& goParent, std::string_view chiildName) {
    auto* parent = goParent.get();
    if (!parent) return {};
    if (auto direct = parent->Find(chiildName)) return direct;
    // Reached only when no direct child matched; each child's subtree is then searched in order,
    // and the first hit ends the search.
    for (auto& child : parent->Children())
        if (auto found = FindTheChildNode(child, chiildName)) return found;
    return {};
}

void SceneObjectHelper::AddChildNodeToParentNode(const platform::Ref<platform::SceneObject>& parents,
                                                 const platform::Ref<platform::SceneObject>& child) {
    auto* c = child.get();
    if (!c) return;
    c->SetParent(parents);
    auto placement = platform::ui::Placement::Of(child);
    placement->SetLocalPosition({0, 0, 0});
    placement->SetLocalScale(platform::ui::Vector3::One());
    placement->SetLocalRotationZ(0);
}

}  // namespace QXGameFrameworkHelper::Tool
