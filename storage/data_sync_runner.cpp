#include "storage/data_sync_runner.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <typeindex>

namespace Qx::Utils::DataSync {

void DataSyncRunner::Run(platform::Routine&& routine) {
    auto* runner = GetInstance();
    if (runner == nullptr) throw std::logic_error("DataSync: no runner for its routines");
    runner->StartCoroutine(std::move(routine));
}

std::shared_ptr<void> DataSyncRunner::Instance(const std::type_info& type,
                                               const std::function<std::shared_ptr<void>()>& make) {
    static std::mutex mutex;
    // Destroyed at exit (modules stay loaded until then), so that each
    // store writes what is still pending and stops its thread.
    static std::map<std::type_index, std::shared_ptr<void>> instances;
    std::lock_guard lock(mutex);
    auto& slot = instances[std::type_index(type)];
    if (!slot) slot = make();
    return slot;
}

}  // namespace Qx::Utils::DataSync
