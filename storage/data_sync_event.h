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

    DataSyncEvent() : handlers_(std::make_shared<const List>()) {}
    DataSyncEvent(const DataSyncEvent&) = delete;
    DataSyncEvent& operator=(const DataSyncEvent&) = delete;

    // Appends the handler; an empty one is ignored (id 0).
    Id Add(Handler handler) {
        if (!handler) return 0;
        Id id = nextId_.fetch_add(1) + 1;
        Replace([&](List& list) { list.push_back({id, handler}); });
        return id;
    }
    // Removes the handler of that id; false when there is none.
    bool Remove(Id id) {
        bool found = false;
        Replace([&](List& list) {
            auto before = list.size();
            std::erase_if(list, [id](const Entry& e) { return e.id == id; });
            found = list.size() != before;
        });
        return found;
    }
    bool HasHandlers() const { return !handlers_.load()->empty(); }
    size_t Count() const { return handlers_.load()->size(); }

    // Calls every handler in order; returns the last one's result (R's
    // default when there is no handler).
    R Raise(Args... args) const {
        auto list = handlers_.load();
        if constexpr (std::is_void_v<R>) {
            for (const auto& entry : *list) entry.handler(args...);
        } else {
            R last{};
            for (const auto& entry : *list) last = entry.handler(args...);
            return last;
        }
    }

  private:
    struct Entry {
        Id id;
        Handler handler;
    };
    using List = std::vector<Entry>;

    template <class Change>
    void Replace(Change&& change) {
        auto old = handlers_.load();
        for (;;) {
            auto next = std::make_shared<List>(*old);
            change(*next);
            std::shared_ptr<const List> desired = std::move(next);
            if (handlers_.compare_exchange_weak(old, desired)) return;
        }
    }

    std::atomic<std::shared_ptr<const List>> handlers_;
    std::atomic<Id> nextId_{0};
};

}  // namespace Qx::Utils::DataSync
