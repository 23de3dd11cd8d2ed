#pragma once
// DataSyncRunner: the component singleton on which the cloud-save
// synchronisers run their resumable work - the send routine and every
// operation that waits for a reply - so that it all happens on the main
// thread's frame loop. It holds no state of its own; the routines end with
// it (and with the player).
//
// It also keeps the one synchroniser of each record type (Instance), in the
// shell library so that every module that names the same record type reaches
// the same synchroniser. An instance lives for the rest of the process; at
// exit it is destroyed, and its store writes what is pending.
//
// Threading: main thread only (Run, Instance).

#include <functional>
#include <memory>
#include <typeinfo>

#include "core/mono_singleton.h"
#include "platform/engine/routine.h"

namespace Qx::Utils::DataSync {

class DataSyncRunner : public QXGameFramework::Core::MonoSingleton<DataSyncRunner> {
  public:
    // Starts the routine on the runner: it advances at once to its first
    // wait. Raises std::logic_error when no runner can be had (no player,
    // or off the main thread).
    static void Run(platform::Routine&& routine);

    // The instance kept for `type`, made by `make` on the first call.
    static std::shared_ptr<void> Instance(const std::type_info& type,
                                          const std::function<std::shared_ptr<void>()>& make);
};

}  // namespace Qx::Utils::DataSync
