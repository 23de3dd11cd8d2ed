#pragma once
// StoreItem: one cached entry of the typed store - its value and two flags,
// the change tag (Update: the value is still to be uploaded) and the persist
// flag (Store: the value is still to be written to the table). Every Set
// makes a new item; Data never changes after creation, only the flags do.
//
// Threading: Data is immutable; the flags are atomics shared by the caller's
// thread and the store's background thread.

#include <atomic>
#include <memory>

#include "storage/data_value.h"

namespace Qx::Utils::DataSync {

struct StoreItem {
    StoreItem(DataValue data, bool update, bool store)
        : Data(std::move(data)), Update(update), Store(store) {}

    const DataValue Data;
    std::atomic<bool> Update;
    std::atomic<bool> Store;
};

using StoreItemPtr = std::shared_ptr<StoreItem>;

}  // namespace Qx::Utils::DataSync
