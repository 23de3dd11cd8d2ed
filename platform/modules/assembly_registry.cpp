#include "platform/modules/assembly_registry.h"

#include <mutex>

namespace platform {
namespace {

struct RegistryState {
    std::mutex mutex;
    std::vector<std::shared_ptr<Assembly>> assemblies;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

}  // namespace

void AssemblyRegistry::RegisterInProcess(std::shared_ptr<Assembly> assembly) {
    if (!assembly) return;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.assemblies.push_back(std::move(assembly));
}

std::vector<std::shared_ptr<Assembly>> AssemblyRegistry::GetAssemblies() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.assemblies;
}

std::shared_ptr<Assembly> AssemblyRegistry::Find(std::string_view name) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& assembly : s.assemblies) {
        if (assembly->GetName() == name) return assembly;
    }
    return nullptr;
}

void AssemblyRegistry::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.assemblies.clear();
}

}  // namespace platform
