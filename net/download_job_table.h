#pragma once
// DownloadJobTable<V>: one of the download manager's concurrent tables, keyed
// by the DownloadUnit object's identity. Entries keep their insertion order,
// so a pass over a snapshot visits them as they were added. Composite checks
// (add unless a conflicting entry exists) run under the table's one lock.
// Adding, finding and removing one unit take constant time (an index by
// identity beside the ordered list), and so does asking whether an entry
// saves to a given path (a count of entries per savePath, taken when each
// entry was added), so submitting n jobs costs O(n) in all; only predicate
// scans and snapshots visit every entry.
//
// Threading: every operation may be called from any thread; a snapshot is the
// table's contents at one moment.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <string>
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
    // Adds the entry unless the unit is present or an entry saves to the
    // unit's savePath.
    bool TryAddUniquePath(const DownloadUnitPtr& unit, V value) {
        std::lock_guard lock(mutex_);
        if (paths_.count(unit->savePath) != 0) return false;
        return AddLocked(unit, std::move(value));
    }
    // Whether the unit is present or an entry saves to `savePath`.
    bool ContainsOrPath(const DownloadUnitPtr& unit, const std::string& savePath) const {
        std::lock_guard lock(mutex_);
        return index_.count(unit.get()) != 0 || paths_.count(savePath) != 0;
    }
    // Removes the unit's entry and returns its value, if present.
    std::optional<V> TryRemove(const DownloadUnitPtr& unit) {
        std::lock_guard lock(mutex_);
        auto found = index_.find(unit.get());
        if (found == index_.end()) return std::nullopt;
        V value = std::move(found->second.entry->second);
        EraseLocked(found);
        return value;
    }
    // Removes every entry that satisfies `pred` and returns their units.
    template <class Pred>
    std::vector<DownloadUnitPtr> RemoveIf(Pred pred) {
        std::vector<DownloadUnitPtr> removed;
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto entry = it++;
            if (!pred(*entry)) continue;
            removed.push_back(entry->first);
            EraseLocked(index_.find(entry->first.get()));
        }
        return removed;
    }
    std::optional<V> Find(const DownloadUnitPtr& unit) const {
        std::lock_guard lock(mutex_);
        auto found = index_.find(unit.get());
        if (found == index_.end()) return std::nullopt;
        return found->second.entry->second;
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
        paths_.clear();
        entries_.clear();
    }

  private:
    // Where a unit's entry is, and the savePath it was counted under (the
    // caller may change the unit's path later; the count follows the entry).
    struct Slot {
        typename std::list<Entry>::iterator entry;
        std::string savePath;
    };
    using Index = std::unordered_map<const DownloadUnit*, Slot>;

    bool AddLocked(const DownloadUnitPtr& unit, V value) {
        if (index_.count(unit.get()) != 0) return false;
        entries_.emplace_back(unit, std::move(value));
        index_.emplace(unit.get(), Slot{std::prev(entries_.end()), unit->savePath});
        ++paths_[unit->savePath];
        return true;
    }
    void EraseLocked(typename Index::iterator found) {
        auto path = paths_.find(found->second.savePath);
        if (path != paths_.end() && --path->second == 0) paths_.erase(path);
        entries_.erase(found->second.entry);
        index_.erase(found);
    }

    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    Index index_;
    std::unordered_map<std::string, std::size_t> paths_;
};

}  // namespace QXGameFramework::Download
