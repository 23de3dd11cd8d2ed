#pragma once
// CsvKeyIndex<Iterator>: the key index of a CSV table - record key to the
// record's place in the table's list. Open addressing with linear probing in
// one flat array (the hash beside each slot), so adding a record costs one
// probe into memory rather than a node allocation and a chain walk; removal
// shifts the following slots back, so no tombstones build up. The keys are
// read through the iterators (`it->first`), which must stay valid while
// indexed.
//
// Threading: none; owned and used by one table at a time.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace QXGameFramework::CSV {

template <class Iterator>
class CsvKeyIndex {
  public:
    // Room for `count` keys without growing.
    void reserve(size_t count) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity > slots_.size()) Rehash(capacity);
    }

    // The iterator stored under `key`, or null.
    const Iterator* find(std::string_view key) const {
        if (slots_.empty()) return nullptr;
        const size_t hash = Hash(key);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.full()) return nullptr;
            if (slot.hash == hash && slot.it->first == key) return &slot.it;
        }
    }
    size_t count(std::string_view key) const { return find(key) != nullptr ? 1 : 0; }

    // Starts loading the slot where `key` would go, so that a find or an
    // emplace of it a little later does not wait for memory.
    void prefetch(std::string_view key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[Hash(key) & mask_]);
    }

    // Stores `it` under its key unless the key is present; true when stored.
    bool emplace(std::string_view key, Iterator it) {
        if ((size_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const size_t hash = Hash(key);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.full()) {
                slot = {hash, it};
                ++size_;
                return true;
            }
            if (slot.hash == hash && slot.it->first == key) return false;
        }
    }

    // Removes `key` when present.
    void erase(std::string_view key) {
        if (slots_.empty()) return;
        const size_t hash = Hash(key);
        size_t i = hash & mask_;
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].full()) return;
            if (slots_[i].hash == hash && slots_[i].it->first == key) break;
        }
        // Shift back each following slot whose home lies at or before the gap.
        for (size_t j = (i + 1) & mask_; slots_[j].full(); j = (j + 1) & mask_) {
            const size_t home = slots_[j].hash & mask_;
            const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
            if (movable) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].hash = 0;
        --size_;
    }

    void clear() {
        slots_.clear();
        size_ = 0;
        mask_ = 0;
    }

  private:
    // A slot is full when its hash is not 0: stored hashes have their lowest
    // bit set.
    struct Slot {
        size_t hash = 0;
        Iterator it{};
        bool full() const { return hash != 0; }
    };

    static size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key) | 1; }

    void Rehash(size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (const Slot& slot : old) {
            if (!slot.full()) continue;
            size_t i = slot.hash & mask_;
            while (slots_[i].full()) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
    size_t mask_ = 0;
};

}  // namespace QXGameFramework::CSV
