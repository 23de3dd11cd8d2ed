// Demo step of the typed store: a start counter kept in the store's SQLite
// file in the device's internal storage. Each start loads the store, adds one
// to the counter and prints it once the background loop has written it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "demo/GameMain/demo_step.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "sdk/qxsdk.h"
#include "storage/store_utils.h"

namespace GameMain {
namespace {

using Qx::Utils::DataSync::StoreUtils;

// The internal storage folder from the SDK; the app's writable folder when
// the SDK cannot say.
std::filesystem::path StoreFolder() {
    try {
        std::string internal = TOLVANE::Tools::Wrapper::QXSDK::GetInternalPath();
        if (!internal.empty()) return internal;
    } catch (const std::exception& e) {
        platform::Log::Warning(std::string("store demo: no internal path: ") + e.what());
    }
    return platform::Player::Current().app().writableDataPath;
}

platform::Routine CountStart() {
    auto store = std::make_shared<StoreUtils<>>();
    const auto file = StoreFolder() / "store_demo.db";
    // Operands of co_yield are named values, never temporaries: this
    // compiler destroys a temporary there twice.
    const std::string path = file.string();
    auto loaded = store->Init(path, "data_sync");
    co_yield std::move(loaded);
    const std::int32_t starts = store->Get("demo.starts", std::int32_t{0}) + 1;
    store->Set("demo.starts", starts, true);
    // Written by the loop's next whole cycle.
    const auto target = store->CompletedCycles() + 2;
    platform::WaitUntil written{[store, target] { return store->CompletedCycles() >= target; }};
    co_yield written;
    std::printf("Store: start %d counted in %s (%zu keys, %zu to upload)\n", starts,
                file.filename().string().c_str(), store->GetAll().size(),
                store->GetUpdate().size());
    std::fflush(stdout);
    store->Dispose();
}

}  // namespace

QX_DEMO_STEP("70-store",
             [](platform::Behaviour& launcher) { launcher.StartCoroutine(CountStart()); });

}  // namespace GameMain
