#include "core/single.h"

#include <mutex>
#include <new>
#include <typeindex>
#include <unordered_map>

namespace QXGameFramework::Core {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> instances;
};

// Never destroyed: an instance released during exit may still use the table.
Table& Instances() {
    alignas(Table) static unsigned char storage[sizeof(Table)];
    static Table* table = ::new (storage) Table();
    return *table;
}

}  // namespace

std::shared_ptr<void> SingleRegistry::GetOrCreate(const std::type_info& type, Factory make) {
    auto& table = Instances();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.instances.find(type);
        if (it != table.instances.end() && it->second) return it->second;
    }
    auto made = make();
    std::lock_guard lock(table.mutex);
    auto& slot = table.instances[type];
    if (!slot) slot = std::move(made);  // another caller may have been first
    return slot;
}

void SingleRegistry::Reset(const std::type_info& type) {
    std::shared_ptr<void> old;  // released after the lock: its destructor may use the table
    auto& table = Instances();
    std::lock_guard lock(table.mutex);
    auto it = table.instances.find(type);
    if (it != table.instances.end()) {
        old = std::move(it->second);
        table.instances.erase(it);
    }
}

}  // namespace QXGameFramework::Core
