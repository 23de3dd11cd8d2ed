#include "core/loom_v2.h"

#include <exception>
#include <string>

#include "core/main_thread_queue_runner.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace QXGameFramework::Core {

int LoomV2::QueueOnMainThread(std::function<void()> action, float dt) {
    int id = idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard lock(delayedMutex_);
    delayedItems.emplace_hint(delayedItems.end(), id,
                              DelayedQueueItem{id, dt, std::move(action), 0});
    return id;
}

int LoomV2::QueueOnMainThreadNextFrame(std::function<void()> action) {
    int id = idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    DelayedQueueItem item{id, 0, std::move(action), frameCounter.load(std::memory_order_acquire)};
    std::lock_guard lock(nextFrameMutex_);
    nextFrameItems.emplace_hint(nextFrameItems.end(), id, std::move(item));
    return id;
}

bool LoomV2::CancelQueueOnMainThreadByID(int id) {
    std::lock_guard lock(delayedMutex_);
    return delayedItems.erase(id) != 0;
}

bool LoomV2::CancelQueueOnMainThreadNextFrameByID(int id) {
    std::lock_guard lock(nextFrameMutex_);
    return nextFrameItems.erase(id) != 0;
}

void LoomV2::RunAsync(std::function<void()> action) {
    MainThreadQueueRunner::Run(std::move(action));
}

void LoomV2::Update() {
    const float dt = platform::Time::deltaTime();
    runItems.clear();
    {
        // One pass in ascending id order; a cancel from another thread comes
        // either before the pass (the item is gone) or after it.
        std::lock_guard lock(delayedMutex_);
        for (auto it = delayedItems.begin(); it != delayedItems.end();) {
            it->second.dtime -= dt;
            if (it->second.dtime <= 0) {
                runItems.insert(delayedItems.extract(it++));
            } else {
                ++it;
            }
        }
    }
    {
        std::lock_guard lock(nextFrameMutex_);
        long long frame = frameCounter.load(std::memory_order_relaxed);
        for (auto it = nextFrameItems.begin(); it != nextFrameItems.end();) {
            if (it->second.frameIndex < frame) {
                runItems.insert(nextFrameItems.extract(it++));
            } else {
                ++it;
            }
        }
    }
    for (auto& [id, item] : runItems) {
        try {
            item.func();
        } catch (const std::exception& e) {
            platform::Log::Error("LoomV2: queued action " + std::to_string(id) +
                                 " failed: " + e.what());
        } catch (...) {
            platform::Log::Error("LoomV2: queued action " + std::to_string(id) +
                                 " failed: unknown error");
        }
    }
    runItems.clear();
    frameCounter.fetch_add(1, std::memory_order_release);
}

}  // namespace QXGameFramework::Core
