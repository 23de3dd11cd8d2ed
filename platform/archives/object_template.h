#pragma once
// ObjectTemplate: a stored tree of scene objects (a prefab): names, active
// flags, the components of each node by registered full type name, and the
// children. Instantiate() builds a fresh tree in the scene from it; the
// components are made through the component registry (ComponentRegistry),
// so types of a loaded game module work as well as the shell's. A type that
// nothing registered is skipped with a warning.
//
// The template's own active flag is the root's: SetActive(false) on a
// template makes every later instance start inactive.
//
// Text form (JSON), as archives and the resources folder store it:
//   {"name": "Window", "active": true, "components": ["GameMain.View"],
//    "children": [{"name": "Title", "components": ["GameMain.Label"]}]}
//
// Threading: main thread.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/asset.h"
#include "platform/engine/scene.h"

namespace platform {

struct TemplateNode {
    std::string name;
    bool active = true;
    std::vector<std::string> components;  // full type names, in order
    std::vector<TemplateNode> children;
};

class ObjectTemplate : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "template";

    explicit ObjectTemplate(TemplateNode root);
    std::string_view TypeTag() const override { return kTypeTag; }

    // Reads the text form; nothing when it is not a valid tree (or is deeper
    // or larger than the budgets below). The asset is named after the root.
    static std::shared_ptr<ObjectTemplate> FromJson(std::string_view text);
    static std::string ToJson(const TemplateNode& root);
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxNodes = 100000;

    const TemplateNode& root() const { return root_; }
    bool activeSelf() const { return root_.active; }
    void SetActive(bool on) { root_.active = on; }

    // True when the root node carries a component of type T (or derived).
    template <class T>
    bool HasComponent() const {
        return HasComponentWhere(
            [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    bool HasComponentWhere(bool (*test)(const Component&)) const;

    // A new tree in the current scene under parent (a root when empty). The
    // instance's root is named after the template with " (Clone)" appended,
    // as the engine names copies; its descendants keep their names. Empty
    // once the template is destroyed.
    Ref<SceneObject> Instantiate(Ref<SceneObject> parent = {}) const;

  private:
    TemplateNode root_;
    // One unattached component per root component type, made on first need
    // for HasComponent (never enabled, never updated).
    mutable std::optional<std::vector<std::shared_ptr<Component>>> prototypes_;
};

}  // namespace platform
