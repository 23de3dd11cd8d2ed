#pragma once
// DownloadJobTable<V>: one of the download manager's concurrent tables, keyed
// by the DownloadUnit object's identity. Entries keep their insertion order,
// so a pass over a snapshot visits them as they were added. Composite checks
// (add unless a conflicting entry exists) run under the table's one lock.
// Adding, finding and removing one unit take constant time (an index by
// identity beside the ordered list), so the manager's per-frame passes cost
// O(1) per job; only the conflict scans and snapshots visit every entry.
//
// Threading: every operation may be called from any thread; a snapshot is the
// table's contents at one moment.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/download_unit.h"

namespace QXGameFramework::Download {

template <class V>
class DownloadJobTable {
  public:
    using Entry = std::pair<DownloadUnitPtr, V>;

    // Adds the entry unless the unit is present.
    bool TryAdd(const DownloadUnitPtr& unit, V value) {
        std::lock_guard lock(mutex_);
        return AddLocked(unit, std::move(value));
    }
    // Adds the entry unless the unit is present or an entry satisfies `conflict`.
    template <class Pred>
    bool TryAddUnless(const DownloadUnitPtr& unit, V value, Pred conflict) {
        std::lock_guard lock(mutex_);
        if (index_.count(unit.get()) != 0) return false;
        for (const auto& entry : entries_) {
            if (conflict(entry)) return false;
        }
        return AddLocked(unit, std::move(value));
    }
    // Removes the unit's entry and returns its value, if present.
    std::optional<V> TryRemove(const DownloadUnitPtr& unit) {
        std::lock_guard lock(mutex_);
        auto found = index_.find(unit.get());
        if (found == index_.end()) return std::nullopt;
        V value = std::move(found->second->second);
        entries_.erase(found->second);
        index_.erase(found);
        return value;
    }
    std::optional<V> Find(const DownloadUnitPtr& unit) const {
        std::lock_guard lock(mutex_);
        auto found = index_.find(unit.get());
        if (found == index_.end()) return std::nullopt;
        return found->second->second;
    }
    bool Contains(const DownloadUnitPtr& unit) const {
        std::lock_guard lock(mutex_);
        return index_.count(unit.get()) != 0;
    }
    template <class Pred>
    bool Any(Pred pred) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(), pred);
    }
    std::vector<Entry> Snapshot() const {
        std::lock_guard lock(mutex_);
        return std::vector<Entry>(entries_.begin(), entries_.end());
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    bool Empty() const { return Size() == 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        entries_.clear();
    }

  private:
    bool AddLocked(const DownloadUnitPtr& unit, V value) {
        if (index_.count(unit.get()) != 0) return false;
        entries_.emplace_back(unit, std::move(value));
        index_.emplace(unit.get(), std::prev(entries_.end()));
        return true;
    }

    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_map<const DownloadUnit*, typename std::list<Entry>::iterator> index_;
};

}  // namespace QXGameFramework::Download
