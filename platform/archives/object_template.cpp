/*
 * Converts object trees between JSON and TemplateNode, and builds live scene objects from them.
 * ReadNode, WriteNode and Build each recurse over the children, so stored order is kept
 * throughout. Component types are looked up by name only when a template is instantiated or asked
 * about its components, so reading a template does not need them registered.
 */
#include "platform/archives/object_template.h"

#include <nlohmann/json.hpp>

#include "platform/engine/component_registry.h"
#include "platform/engine/log.h"

namespace platform {

namespace {

using nlohmann::json;

// nodes is shared by the whole recursion and so limits the tree's total size, while depth limits
// one branch. The root is depth 0 and a node at depth 64 is still accepted. Any failure rejects
// the whole tree.
bool ReadNode(const json& in, TemplateNode& out, int depth, size_t& nodes) {
    if (!in.is_object() || depth > ObjectTemplate::kMaxDepth || ++nodes > ObjectTemplate::kMaxNodes)
        return false;
    auto name = in.find("name");
    if (name == in.end() || !name->is_string()) return false;
    out.name = name->get<std::string>();
    if (auto a = in.find("active"); a != in.end()) {
        if (!a->is_boolean()) return false;
        out.active = a->get<bool>();
    }
    if (auto c = in.find("components"); c != in.end()) {
        if (!c->is_array()) return false;
        for (const auto& type : *c) {
            if (!type.is_string()) return false;
            out.components.push_back(type.get<std::string>());
        }
    }
    if (auto ch = in.find("children"); ch != in.end()) {
        if (!ch->is_array()) return false;
        for (const auto& child : *ch) {
            TemplateNode node;
            if (!ReadNode(child, node, depth + 1, nodes)) return false;
            out.children.push_back(std::move(node));
        }
    }
    return true;
}

json WriteNode(const TemplateNode& node) {
    json out = {{"name", node.name}, {"active", node.active}, {"components", node.components}};
    json children = json::array();
    for (const auto& child : node.children) children.push_back(WriteNode(child));
    out["children"] = std::move(children);
    return out;
}

void Build(const TemplateNode& node, const Ref<SceneObject>& object,
           const std::string& templateName) {
    // Inactive first, so that the components of an inactive node are not
    // enabled while it is being built.
    object->SetActive(false);
    for (const auto& typeName : node.components) {
        if (auto type = ComponentRegistry::Find(typeName)) {
            object->AddComponent(*type);
        } else {
            Log::Warning("ObjectTemplate: the component type " + typeName + " of " + templateName +
                         " is not registered; skipped");
        }
    }
    // Each child is created under its still inactive parent and finished before the next one
    // starts.
    for (const auto& child : node.children)
        Build(child, SceneObject::Create(child.name, object), templateName);
    // Set last, once the node's components and whole subtree exist, so activation meets a complete
    // tree.
    object->SetActive(node.active);
}

}  // namespace

// The base is initialised first and copies the name before root is moved from.
ObjectTemplate::ObjectTemplate(TemplateNode root) : Asset(root.name), root_(std::move(root)) {}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string_view text) {
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return nullptr;
    TemplateNode root;
    size_t nodes = 0;
    if (!ReadNode(doc, root, 0, nodes)) return nullptr;
    return std::make_shared<ObjectTemplate>(std::move(root));
}

std::string ObjectTemplate::ToJson(const TemplateNode& root) {
    return WriteNode(root).dump();
}

bool ObjectTemplate::HasComponentWhere(bool (*test)(const Component&)) const {
    if (IsDestroyed()) return false;
    // The prototypes are made once and reused, so a type registered after the first call is not
    // picked up. Unregistered types and failed creations are left out without a warning.
    if (!prototypes_) {
        prototypes_.emplace();
        for (const auto& typeName : root_.components)
            if (auto type = ComponentRegistry::Find(typeName))
                if (auto c = type->create()) prototypes_->push_back(std::move(c));
    }
    for (const auto& c : *prototypes_)
        if (test(*c)) return true;
    return false;
}

Ref<SceneObject> ObjectTemplate::Instantiate(Ref<SceneObject> parent) const {
    if (IsDestroyed()) return {};
    // Only the root is renamed: "Window" becomes "Window (Clone)". Build gets the template's plain
    // name for its warnings.
    auto object = SceneObject::Create(root_.name + " (Clone)", parent);
    Build(root_, object, name());
    return object;
}

}  // namespace platform
