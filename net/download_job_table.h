#pragma once
// DownloadJobTable<V>: one of the download manager's concurrent tables, keyed
// by the DownloadUnit object's identity. Entries keep their insertion order,
// so a pass over a snapshot visits them as they were added. Composite checks
// (add unless a conflicting entry exists) run under the table's one lock.
//
// Threading: every operation may be called from any thread; a snapshot is the
// table's contents at one moment.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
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
        return TryAddUnless(unit, std::move(value), [](const Entry&) { return false; });
    }
    // Adds the entry unless the unit is present or an entry satisfies `conflict`.
    template <class Pred>
    bool TryAddUnless(const DownloadUnitPtr& unit, V value, Pred conflict) {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry.first == unit || conflict(entry)) return false;
        }
        entries_.emplace_back(unit, std::move(value));
        return true;
    }
    // Removes the unit's entry and returns its value, if present.
    std::optional<V> TryRemove(const DownloadUnitPtr& unit) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.first == unit; });
        if (it == entries_.end()) return std::nullopt;
        V value = std::move(it->second);
        entries_.erase(it);
        return value;
    }
    std::optional<V> Find(const DownloadUnitPtr& unit) const {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry.first == unit) return entry.second;
        }
        return std::nullopt;
    }
    bool Contains(const DownloadUnitPtr& unit) const {
        return Any([&](const Entry& e) { return e.first == unit; });
    }
    template <class Pred>
    bool Any(Pred pred) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(), pred);
    }
    std::vector<Entry> Snapshot() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    bool Empty() const { return Size() == 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace QXGameFramework::Download
