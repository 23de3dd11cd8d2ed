/*
 * Splits a JSON prefab description into an object template and an optional position, which is kept
 * out of the tree and applied to each instance after it is made.
 */
#include "platform/addressables/prefab_asset.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/ui/placement.h"

namespace platform {

namespace {

using nlohmann::json;

// Integers pass as well as fractions; [1, 2] or [1, "2", 3] throws before any element is
// converted.
ui::Vector3 ReadVector(const json& v) {
    if (!v.is_array() || v.size() != 3) throw std::runtime_error("a position is three numbers");
    for (auto& n : v)
        if (!n.is_number()) throw std::runtime_error("a position is three numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

}  // namespace

std::shared_ptr<PrefabAsset> PrefabAsset::FromDescription(const json& description,
                                                          const std::string& fallbackName) {
    if (!description.is_object()) throw std::runtime_error("a prefab is an object");
    json tree = description;
    std::optional<ui::Vector3> position;
    if (auto p = tree.find("position"); p != tree.end()) {
        position = ReadVector(*p);
        // The vector is read first because erasing invalidates p.
        tree.erase(p);
    }
    // A name in the description wins: {"position": [1, 2, 3]} with fallback "Door" reaches the
    // template as {"name": "Door"}.
    if (!tree.contains("name")) tree["name"] = fallbackName;
    auto tpl = ObjectTemplate::FromJson(tree.dump());
    if (!tpl) throw std::runtime_error("the prefab " + fallbackName + " is no valid object tree");
    return std::make_shared<PrefabAsset>(tpl->root(), position);
}

Ref<SceneObject> PrefabAsset::Instantiate(const Ref<SceneObject>& parent,
                                          bool instantiateInWorldSpace) const {
    auto instance = ObjectTemplate::Instantiate(parent);
    // An explicit [0, 0, 0] still counts as a position and is applied; only an absent one leaves
    // the instance as the template made it.
    if (!instance || !position_) return instance;
    auto placement = ui::Placement::Of(instance);
    if (instantiateInWorldSpace) {
        placement->SetPosition(*position_);
    } else {
        placement->SetLocalPosition(*position_);
    }
    return instance;
}

}  // namespace platform
