#pragma once
// PrefabAsset: an addressable template of scene objects, described in the
// catalog as a tree:
//
//     {"name": "Main", "active": true, "position": [0, 0, 0],
//      "components": ["GameMain.DemoWindow"], "children": [ ... ]}
//
// Components are named by their registered full type name. Instantiate builds
// a new tree from the description, under parent when given. In the parent's
// local space the description's position becomes the instance's local
// position; in world space the instance keeps the description's position as
// its world position, so its local position is worked out from the parent's
// placements.
//
// Threading: main thread.

#include <nlohmann/json.hpp>

#include "platform/addressables/addressable_asset.h"
#include "platform/engine/scene_object.h"

namespace platform {

class PrefabAsset : public AddressableAsset {
  public:
    nlohmann::json description;

    // Raises std::runtime_error for a component type nobody registered or a
    // malformed description; nothing is left behind then.
    Ref<SceneObject> Instantiate(const Ref<SceneObject>& parent,
                                 bool instantiateInWorldSpace) const;
    // Checks the description without building it.
    static void Validate(const nlohmann::json& description);
};

}  // namespace platform
