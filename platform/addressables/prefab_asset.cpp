#include "platform/addressables/prefab_asset.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/ui/placement.h"

namespace platform {

namespace {

using nlohmann::json;

ui::Vector3 ReadVector(const json& v) {
    if (!v.is_array() || v.size() != 3) throw std::runtime_error("a position is three numbers");
    for (auto& n : v)
        if (!n.is_number()) throw std::runtime_error("a position is three numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// The world position and scale of object from the placements up its chain.
void WorldOf(const Ref<SceneObject>& object, ui::Vector3& position, ui::Vector3& scale) {
    position = {};
    scale = ui::Vector3::One();
    std::vector<Ref<SceneObject>> chain;
    for (auto o = object; o; o = o->parent()) chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto p = (*it)->GetComponent<ui::Placement>();
        if (!p) continue;
        auto lp = p->localPosition();
        auto ls = p->localScale();
        position = {position.x + scale.x * lp.x, position.y + scale.y * lp.y,
                    position.z + scale.z * lp.z};
        scale = {scale.x * ls.x, scale.y * ls.y, scale.z * ls.z};
    }
}

float Divide(float a, float b) {
    return b == 0 ? a : a / b;
}

}  // namespace

std::shared_ptr<PrefabAsset> PrefabAsset::FromDescription(const json& description,
                                                          const std::string& fallbackName) {
    if (!description.is_object()) throw std::runtime_error("a prefab is an object");
    json tree = description;
    std::optional<ui::Vector3> position;
    if (auto p = tree.find("position"); p != tree.end()) {
        position = ReadVector(*p);
        tree.erase(p);
    }
    if (!tree.contains("name")) tree["name"] = fallbackName;
    auto tpl = ObjectTemplate::FromJson(tree.dump());
    if (!tpl) throw std::runtime_error("the prefab " + fallbackName + " is no valid object tree");
    return std::make_shared<PrefabAsset>(tpl->root(), position);
}

Ref<SceneObject> PrefabAsset::Instantiate(const Ref<SceneObject>& parent,
                                          bool instantiateInWorldSpace) const {
    auto instance = ObjectTemplate::Instantiate(parent);
    if (!instance || !position_) return instance;
    ui::Vector3 local = *position_;
    if (instantiateInWorldSpace && parent) {
        ui::Vector3 pp, ps;
        WorldOf(parent, pp, ps);
        local = {Divide(local.x - pp.x, ps.x), Divide(local.y - pp.y, ps.y),
                 Divide(local.z - pp.z, ps.z)};
    }
    ui::Placement::Of(instance)->SetLocalPosition(local);
    return instance;
}

}  // namespace platform
