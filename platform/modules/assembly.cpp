#include "platform/modules/assembly.h"

#include <algorithm>

#include "platform/modules/module_load_error.h"

namespace platform {

std::shared_ptr<Assembly> Assembly::FromDescriptor(const ModuleDescriptor& descriptor,
                                                   std::string location) {
    if (descriptor.abiVersion != kModuleAbiVersion) {
        throw ModuleLoadError("module ABI version " + std::to_string(descriptor.abiVersion) +
                              " is not the supported version " + std::to_string(kModuleAbiVersion));
    }
    if (descriptor.name == nullptr || *descriptor.name == '\0') {
        throw ModuleLoadError("module descriptor has no name");
    }
    if (descriptor.typeCount > 0 && descriptor.types == nullptr) {
        throw ModuleLoadError(std::string("module ") + descriptor.name +
                              " lists component types but gives none");
    }
    auto assembly = std::make_shared<Assembly>(Key{});
    assembly->name_ = descriptor.name;
    assembly->build_ = descriptor.build ? descriptor.build : "";
    assembly->location_ = std::move(location);
    for (std::size_t i = 0; i < descriptor.typeCount; ++i) {
        const ModuleComponentType& type = descriptor.types[i];
        if (type.fullName == nullptr || *type.fullName == '\0' || type.factory == nullptr) {
            throw ModuleLoadError("module " + assembly->name_ + ": component type " +
                                  std::to_string(i) + " has no name or no factory");
        }
        if (assembly->GetType(type.fullName)) {
            throw ModuleLoadError("module " + assembly->name_ + " lists the component type " +
                                  type.fullName + " twice");
        }
        assembly->types_.push_back({type.fullName, type.factory});
    }
    return assembly;
}

std::optional<AssemblyType> Assembly::GetType(std::string_view fullName) const {
    auto it = std::find_if(types_.begin(), types_.end(),
                           [&](const AssemblyType& t) { return t.fullName == fullName; });
    if (it == types_.end()) return std::nullopt;
    return *it;
}

}  // namespace platform
