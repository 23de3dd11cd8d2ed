#pragma once
// One loaded game module (or a module linked into the process): its name,
// build text and component types by full name. Immutable once made, so it may
// be read from any thread. A module's library is never unloaded: components
// and factories it made may live until the process ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/module_abi.h"

namespace platform {

// A component type of a module: its full name and the factory that makes one.
struct AssemblyType {
    std::string fullName;
    std::function<std::shared_ptr<Component>()> factory;
};

class Assembly {
  public:
    // An assembly from a descriptor of a module in the process. Raises
    // ModuleLoadError for a wrong ABI version or a malformed descriptor
    // (no name, a type without name or factory, a name given twice).
    static std::shared_ptr<Assembly> FromDescriptor(const ModuleDescriptor& descriptor,
                                                    std::string location = "in-process");

    const std::string& GetName() const { return name_; }
    const std::string& Build() const { return build_; }
    // Where it came from: "in-process" or the path the loader opened.
    const std::string& Location() const { return location_; }

    std::optional<AssemblyType> GetType(std::string_view fullName) const;
    const std::vector<AssemblyType>& Types() const { return types_; }

    // Made only by FromDescriptor (the key keeps others from calling it).
    class Key {
        friend class Assembly;
        Key() = default;
    };
    explicit Assembly(Key) {}

  private:
    std::string name_;
    std::string build_;
    std::string location_;
    std::vector<AssemblyType> types_;
};

}  // namespace platform
