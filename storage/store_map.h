#pragma once
// StoreMap: the typed store's concurrent map from key to its current item.
// The keys are spread over shards with a lock each, so that a lookup or a
// replacement waits at most for one shard while the background thread walks
// the map shard by shard.
//
// Threading: every operation may be called from any thread. ForEach sees each
// shard as it is when it locks it; changes to other shards during the walk may
// or may not be seen.

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "storage/store_item.h"

namespace Qx::Utils::DataSync {

class StoreMap {
  public:
    // Puts the item under the key, replacing any item there.
    void Put(const std::string& key, StoreItemPtr item);
    // The key's current item, or nullptr.
    StoreItemPtr Find(const std::string& key) const;
    void Clear();
    size_t Size() const;
    // Calls fn(key, item) for every entry, holding one shard's lock at a time;
    // fn must not call back into the map. A template, so that the walk over
    // every entry of a large store makes no indirect call per entry.
    template <class F>
    void ForEach(F&& fn) const {
        for (auto& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            for (const auto& [key, item] : shard.items) fn(key, item);
        }
    }

  private:
    static constexpr size_t kShards = 64;
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, StoreItemPtr> items;
    };
    Shard& ShardOf(const std::string& key) const;

    mutable std::array<Shard, kShards> shards_;
};

}  // namespace Qx::Utils::DataSync
