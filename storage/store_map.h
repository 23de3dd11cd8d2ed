#pragma once
// StoreMap: the typed store's concurrent map from key to its current item.
// Each entry keeps its key and its item in one allocation, so that a Set makes
// one object and the background thread can hold what it takes (key and value)
// without copying either. The keys are spread over shards with a lock each,
// so that a lookup or a replacement waits at most for one shard while the
// background thread walks the map shard by shard. A shard is an open-
// addressing table of (hash, entry) slots: a lookup probes adjacent slots
// instead of following list nodes, and a new key adds no node of its own.
// Entries are never removed one by one (only Clear empties the map), so the
// table needs no deletion marks.
//
// Threading: every operation may be called from any thread. ForEach sees each
// shard as it is when it locks it; changes to other shards during the walk may
// or may not be seen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "storage/store_item.h"

namespace Qx::Utils::DataSync {

class StoreMap {
  public:
    // One entry: the key and the item put under it. The key never changes;
    // the item is what Find hands out.
    struct Entry {
        Entry(std::string&& key, DataValue&& data, bool update, bool store)
            : Key(std::move(key)), Item(std::move(data), update, store) {}

        const std::string Key;
        StoreItem Item;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    // Puts a new item {data, update, store} under the key, replacing any item
    // there. The entry keeps the key given.
    void Put(std::string&& key, DataValue&& data, bool update, bool store);
    // The same, but only when the key has no item; false (nothing put) when
    // it has one.
    bool Insert(std::string&& key, DataValue&& data, bool update, bool store);
    // The key's current item, or nullptr.
    StoreItemPtr Find(std::string_view key) const;
    void Clear();
    size_t Size() const;
    // Calls fn(entry) for every entry (a const EntryPtr&, which fn may keep),
    // holding one shard's lock at a time; fn must not call back into the map.
    // A template, so that the walk over every entry of a large store makes no
    // indirect call per entry.
    template <class F>
    void ForEach(F&& fn) const {
        for (auto& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            for (const auto& slot : shard.slots)
                if (slot.entry) fn(slot.entry);
        }
    }

  private:
    static constexpr size_t kShardBits = 6;
    static constexpr size_t kShards = size_t{1} << kShardBits;
    struct Slot {
        std::uint64_t hash = 0;
        EntryPtr entry;  // empty: a free slot
    };
    struct Shard {
        mutable std::mutex mutex;
        std::vector<Slot> slots;  // a power of two in size, or empty
        size_t used = 0;

        // The slot of the key: its entry's, or the free slot where it goes.
        Slot& Locate(std::uint64_t hash, std::string_view key);
        const Slot* Lookup(std::uint64_t hash, std::string_view key) const;
        // Doubles the table, keeping every entry.
        void Grow();
    };
    static std::uint64_t Hash(std::string_view key);
    Shard& ShardOf(std::uint64_t hash) const;

    mutable std::array<Shard, kShards> shards_;
};

}  // namespace Qx::Utils::DataSync
