#pragma once
// DataSyncEvent<R(Args...)>: an event of the cloud-save synchroniser - a list
// of handlers that Raise calls in the order they were added. Add returns an
// id that Remove takes; adding and removing replace the whole list by
// compare-and-swap, so they are atomic and may race with each other and with
// a Raise, which calls the list as it was when it started. For handlers that
// return a value (the crash events return a task to wait for), Raise returns
// what the last handler returned. A handler's error leaves Raise at once;
// later handlers are not called.
//
// Threading: Add, Remove and HasHandlers from any thread; Raise where the
// owner raises it (the main thread for the synchroniser).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qx::Utils::DataSync {

template <class Signature>
class DataSyncEvent;

template <class R, class... Args>
class DataSyncEvent<R(Args...)> {
  public:
    using Handler = std::function<R(Args...)>;
    using Id = std::uint64_t;

    DataSyncEvent() : current_(std::make_unique<List>().release()) {}
    ~DataSyncEvent() {
        std::unique_ptr<const List> list(current_.load());
        for (const List* r = retired_.load(); r != nullptr;) {
            std::unique_ptr<const List> gone(r);
            r = r->nextRetired;
        }
    }
    DataSyncEvent(const DataSyncEvent&) = delete;
    DataSyncEvent& operator=(const DataSyncEvent&) = delete;

    // Appends the handler; an empty one is ignored (id 0).
    Id Add(Handler handler) {
        if (!handler) return 0;
        Id id = nextId_.fetch_add(1) + 1;
        Replace([&](std::vector<Entry>& list) { list.push_back({id, handler}); });
        return id;
    }
    // Removes the handler of that id; false when there is none.
    bool Remove(Id id) {
        bool found = false;
        Replace([&](std::vector<Entry>& list) {
            auto before = list.size();
            std::erase_if(list, [id](const Entry& e) { return e.id == id; });
            found = list.size() != before;
        });
        return found;
    }
    bool HasHandlers() const { return !current_.load(std::memory_order_acquire)->entries.empty(); }
    size_t Count() const { return current_.load(std::memory_order_acquire)->entries.size(); }

    // Calls every handler in order; returns the last one's result (R's
    // default when there is no handler).
    R Raise(Args... args) const {
        const List* list = current_.load(std::memory_order_acquire);
        if constexpr (std::is_void_v<R>) {
            for (const auto& entry : list->entries) entry.handler(args...);
        } else {
            R last{};
            for (const auto& entry : list->entries) last = entry.handler(args...);
            return last;
        }
    }

  private:
    struct Entry {
        Id id;
        Handler handler;
    };
    // A list never changes once published. A replaced list may still be
    // walked by a Raise that began before the swap, so it is kept (linked
    // through nextRetired) until the event goes; handlers change rarely.
    struct List {
        std::vector<Entry> entries;
        const List* nextRetired = nullptr;
    };

    template <class Change>
    void Replace(Change&& change) {
        const List* old = current_.load(std::memory_order_acquire);
        for (;;) {
            auto next = std::make_unique<List>();
            next->entries = old->entries;
            change(next->entries);
            if (current_.compare_exchange_weak(old, next.get(), std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
                next.release();
                Retire(old);
                return;
            }
        }
    }
    // Only the swap that replaced `list` retires it, so its link is ours to set.
    void Retire(const List* list) {
        auto* owned = const_cast<List*>(list);
        owned->nextRetired = retired_.load(std::memory_order_relaxed);
        while (!retired_.compare_exchange_weak(owned->nextRetired, list, std::memory_order_release,
                                               std::memory_order_relaxed)) {
        }
    }

    std::atomic<const List*> current_;
    std::atomic<const List*> retired_{nullptr};
    std::atomic<Id> nextId_{0};
};

}  // namespace Qx::Utils::DataSync
