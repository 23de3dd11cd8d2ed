#pragma once
// PrefabAsset: an addressable template of scene objects: an ObjectTemplate
// (the same tree of names, active flags, components and children) with the
// position its root is placed at. The catalog describes it in the template's
// text form plus an optional position:
//
//     {"name": "Main", "position": [0, 0, 0],
//      "components": ["GameMain.DemoWindow"], "children": [ ... ]}
//
// Instantiate(parent, inWorldSpace) builds a new tree under parent. In the
// parent's local space the position becomes the instance's local position;
// in world space the instance keeps the position as its world position, so
// its local position is worked out from the placements up the parent chain.
//
// Threading: main thread.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/archives/object_template.h"
#include "platform/ui/vector.h"

namespace platform {

class PrefabAsset : public ObjectTemplate {
  public:
    PrefabAsset(TemplateNode root, std::optional<ui::Vector3> position)
        : ObjectTemplate(std::move(root)), position_(position) {}

    // Reads the catalog's description; a root without a name takes
    // fallbackName. Raises std::runtime_error naming what is malformed.
    static std::shared_ptr<PrefabAsset> FromDescription(const nlohmann::json& description,
                                                        const std::string& fallbackName);

    using ObjectTemplate::Instantiate;
    Ref<SceneObject> Instantiate(const Ref<SceneObject>& parent,
                                 bool instantiateInWorldSpace) const;

    const std::optional<ui::Vector3>& position() const { return position_; }

  private:
    std::optional<ui::Vector3> position_;
};

}  // namespace platform
