#include "platform/addressables/prefab_asset.h"

#include <stdexcept>

#include "platform/engine/component_registry.h"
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

void Check(const json& d, int depth) {
    if (depth > 64) throw std::runtime_error("prefab nested too deeply");
    if (!d.is_object()) throw std::runtime_error("a prefab node is an object");
    if (d.contains("name") && !d["name"].is_string())
        throw std::runtime_error("a prefab name is text");
    if (d.contains("active") && !d["active"].is_boolean())
        throw std::runtime_error("\"active\" is true or false");
    if (d.contains("position")) ReadVector(d["position"]);
    if (d.contains("components")) {
        if (!d["components"].is_array()) throw std::runtime_error("components are a list");
        for (auto& c : d["components"]) {
            if (!c.is_string()) throw std::runtime_error("a component is a type name");
            if (!ComponentRegistry::Find(c.get<std::string>()))
                throw std::runtime_error("unknown component type " + c.get<std::string>());
        }
    }
    if (d.contains("children")) {
        if (!d["children"].is_array()) throw std::runtime_error("children are a list");
        for (auto& ch : d["children"]) Check(ch, depth + 1);
    }
}

// Builds the node; out names the new object as soon as it exists, so that a
// caller can remove a tree that failed half-way.
void Build(const json& d, const Ref<SceneObject>& parent, const std::string& fallback,
           Ref<SceneObject>& out) {
    auto object = SceneObject::Create(d.value("name", fallback), parent);
    out = object;
    // Inactive before components are added, so that none is enabled on the way.
    bool active = d.value("active", true);
    if (!active) object->SetActive(false);
    if (d.contains("position"))
        ui::Placement::Of(object)->SetLocalPosition(ReadVector(d["position"]));
    for (auto& c : d.value("components", json::array()))
        if (!object->AddComponent(c.get<std::string>()))
            throw std::runtime_error("unknown component type " + c.get<std::string>());
    for (auto& ch : d.value("children", json::array())) {
        Ref<SceneObject> child;
        Build(ch, object, "Child", child);
    }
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

void PrefabAsset::Validate(const nlohmann::json& description) {
    Check(description, 0);
}

Ref<SceneObject> PrefabAsset::Instantiate(const Ref<SceneObject>& parent,
                                          bool instantiateInWorldSpace) const {
    Check(description, 0);
    Ref<SceneObject> instance;
    try {
        Build(description, parent, name, instance);
    } catch (...) {
        // Built only in part: remove what was made.
        if (instance) DestroyNow(instance);
        throw;
    }
    if (instantiateInWorldSpace && parent && description.contains("position")) {
        ui::Vector3 pp, ps;
        WorldOf(parent, pp, ps);
        auto world = ReadVector(description["position"]);
        ui::Placement::Of(instance)->SetLocalPosition({Divide(world.x - pp.x, ps.x),
                                                       Divide(world.y - pp.y, ps.y),
                                                       Divide(world.z - pp.z, ps.z)});
    }
    return instance;
}

}  // namespace platform
