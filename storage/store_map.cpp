#include "storage/store_map.h"

#include <functional>
#include <utility>

namespace Qx::Utils::DataSync {

namespace {

// A shard's table holds at most three entries in four slots.
constexpr size_t kMinSlots = 16;
bool Full(size_t used, size_t slots) {
    return (used + 1) * 4 > slots * 3;
}

}  // namespace

std::uint64_t StoreMap::Hash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

// The shard comes from the hash's top bits, the slot from its low bits, so
// that the keys of one shard still spread over all of its slots.
StoreMap::Shard& StoreMap::ShardOf(std::uint64_t hash) const {
    return shards_[hash >> (64 - kShardBits)];
}

StoreMap::Slot& StoreMap::Shard::Locate(std::uint64_t hash, std::string_view key) {
    if (slots.empty() || Full(used, slots.size())) Grow();
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (!slot.entry || (slot.hash == hash && slot.entry->Key == key)) return slot;
    }
}

const StoreMap::Slot* StoreMap::Shard::Lookup(std::uint64_t hash, std::string_view key) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (!slot.entry) return nullptr;
        if (slot.hash == hash && slot.entry->Key == key) return &slot;
    }
}

void StoreMap::Shard::Grow() {
    std::vector<Slot> old(slots.empty() ? kMinSlots : slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (auto& from : old) {
        if (!from.entry) continue;
        size_t i = from.hash & mask;
        while (slots[i].entry) i = (i + 1) & mask;
        slots[i] = std::move(from);
    }
}

void StoreMap::Put(std::string&& key, DataValue&& data, bool update, bool store) {
    const std::uint64_t hash = Hash(key);
    // Made before the lock is taken, and the replaced entry released after it
    // is dropped: the lock is held for the probe alone.
    auto entry = std::make_shared<Entry>(std::move(key), std::move(data), update, store);
    auto& shard = ShardOf(hash);
    EntryPtr old;
    std::lock_guard lock(shard.mutex);
    Slot& slot = shard.Locate(hash, entry->Key);
    if (!slot.entry) {
        slot.hash = hash;
        ++shard.used;
    }
    old = std::exchange(slot.entry, std::move(entry));
}

bool StoreMap::Insert(std::string&& key, DataValue&& data, bool update, bool store) {
    const std::uint64_t hash = Hash(key);
    auto& shard = ShardOf(hash);
    {
        std::lock_guard lock(shard.mutex);
        if (shard.Lookup(hash, key) != nullptr) return false;
    }
    auto entry = std::make_shared<Entry>(std::move(key), std::move(data), update, store);
    std::lock_guard lock(shard.mutex);
    Slot& slot = shard.Locate(hash, entry->Key);
    if (slot.entry) return false;  // put meanwhile
    slot.hash = hash;
    ++shard.used;
    slot.entry = std::move(entry);
    return true;
}

StoreItemPtr StoreMap::Find(std::string_view key) const {
    const std::uint64_t hash = Hash(key);
    auto& shard = ShardOf(hash);
    std::lock_guard lock(shard.mutex);
    const Slot* slot = shard.Lookup(hash, key);
    if (slot == nullptr) return nullptr;
    // The item, sharing the ownership of its entry.
    return StoreItemPtr(slot->entry, &slot->entry->Item);
}

void StoreMap::Clear() {
    for (auto& shard : shards_) {
        std::vector<Slot> old;  // released outside the lock
        std::lock_guard lock(shard.mutex);
        old.swap(shard.slots);
        shard.used = 0;
    }
}

size_t StoreMap::Size() const {
    size_t n = 0;
    for (auto& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        n += shard.used;
    }
    return n;
}

}  // namespace Qx::Utils::DataSync
