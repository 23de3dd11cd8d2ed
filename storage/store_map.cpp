#include "storage/store_map.h"

namespace Qx::Utils::DataSync {

StoreMap::Shard& StoreMap::ShardOf(const std::string& key) const {
    return shards_[std::hash<std::string>{}(key) % kShards];
}

void StoreMap::Put(const std::string& key, StoreItemPtr item) {
    auto& shard = ShardOf(key);
    StoreItemPtr old;  // released outside the lock
    std::lock_guard lock(shard.mutex);
    auto& slot = shard.items[key];
    old = std::exchange(slot, std::move(item));
}

StoreItemPtr StoreMap::Find(const std::string& key) const {
    auto& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    auto it = shard.items.find(key);
    return it == shard.items.end() ? nullptr : it->second;
}

void StoreMap::Clear() {
    for (auto& shard : shards_) {
        std::unordered_map<std::string, StoreItemPtr> old;
        {
            std::lock_guard lock(shard.mutex);
            old.swap(shard.items);
        }
    }
}

size_t StoreMap::Size() const {
    size_t n = 0;
    for (auto& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        n += shard.items.size();
    }
    return n;
}

}  // namespace Qx::Utils::DataSync
