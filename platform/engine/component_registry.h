#pragma once
// Component types by full name ("GameMain.Launcher"), so that a component can
// be added by a name found in a loaded module. The registry lives once in the
// shell library; any thread may read or register.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Component;

struct ComponentType {
    std::string fullName;
    std::function<std::shared_ptr<Component>()> create;
};

class ComponentRegistry {
  public:
    static void Register(ComponentType type);
    static std::optional<ComponentType> Find(std::string_view fullName);

    template <class T>
    static void Register(std::string fullName) {
        Register(ComponentType{std::move(fullName), [] { return std::make_shared<T>(); }});
    }
};

}  // namespace platform
