/*
 * Keeps a process-wide map of component types behind one mutex; lookups return copies, so a
 * factory can run after the lock is released.
 */
#include "platform/engine/component_registry.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ComponentType, std::less<>> types;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

}  // namespace

void ComponentRegistry::Register(ComponentType type) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Copied before the move below empties type; registering a name again replaces its earlier
    // entry.
    auto name = type.fullName;
    r.types[name] = std::move(type);
}

std::optional<ComponentType> ComponentRegistry::Find(std::string_view fullName) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(fullName);
    if (it == r.types.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
