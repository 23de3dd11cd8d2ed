#include "core/main_thread_queue.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "platform/engine/log.h"

namespace QXGameFramework::Core {
namespace {

// Removes every item whose id was cancelled, in one pass over the queue.
void DropCancelled(std::vector<MainThreadQueue::DelayedQueueItem>& queue, std::vector<int>& ids) {
    if (ids.empty()) return;
    if (!queue.empty()) {
        if (ids.size() == 1) {
            int id = ids.front();
            std::erase_if(queue, [id](const auto& item) { return item.id == id; });
        } else {
            std::unordered_set<int> cancelled(ids.begin(), ids.end());
            std::erase_if(queue, [&](const auto& item) { return cancelled.count(item.id) != 0; });
        }
    }
    ids.clear();
}

}  // namespace

MainThreadQueue::MainThreadQueue(std::string logName) : logName_(std::move(logName)) {}

int MainThreadQueue::QueueOnMainThread(Action action, float dt) {
    std::lock_guard lock(delayedMutex_);
    int id = idCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    delayedQueue_.push_back(DelayedQueueItem{id, dt, std::move(action), 0});
    return id;
}

int MainThreadQueue::QueueOnMainThreadNextFrame(Action action) {
    std::lock_guard lock(nextFrameMutex_);
    int id = idCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    nextFrameQueue_.push_back(
        DelayedQueueItem{id, 0, std::move(action), frameCounter_.load(std::memory_order_acquire)});
    return id;
}

void MainThreadQueue::CancelQueueOnMainThreadByID(int id) {
    std::lock_guard lock(delayedMutex_);
    cancelDelayedIds_.push_back(id);
}

void MainThreadQueue::CancelQueueOnMainThreadNextFrameByID(int id) {
    std::lock_guard lock(nextFrameMutex_);
    cancelNextFrameIds_.push_back(id);
}

void MainThreadQueue::Step(float deltaTime) {
    runList_.clear();
    {
        std::lock_guard lock(delayedMutex_);
        DropCancelled(delayedQueue_, cancelDelayedIds_);
        if (!delayedQueue_.empty()) {
            // Due items leave in queue order; the others keep theirs.
            size_t kept = 0;
            for (size_t i = 0; i < delayedQueue_.size(); ++i) {
                auto& item = delayedQueue_[i];
                item.dtime -= deltaTime;
                if (item.dtime <= 0) {
                    runList_.push_back(std::move(item));
                } else {
                    if (kept != i) delayedQueue_[kept] = std::move(item);
                    ++kept;
                }
            }
            delayedQueue_.resize(kept);
        }
    }
    {
        std::lock_guard lock(nextFrameMutex_);
        DropCancelled(nextFrameQueue_, cancelNextFrameIds_);
        long long frame = frameCounter_.load(std::memory_order_relaxed);
        // Newest first: due items are taken from the last to the first (moved
        // out; their frameIndex stays for the erase below).
        for (size_t i = nextFrameQueue_.size(); i-- > 0;) {
            if (nextFrameQueue_[i].frameIndex < frame)
                runList_.push_back(std::move(nextFrameQueue_[i]));
        }
        std::erase_if(nextFrameQueue_,
                      [frame](const auto& item) { return item.frameIndex < frame; });
    }
    // No lock while the actions run: they may queue and cancel. A failing
    // action costs only itself.
    for (auto& item : runList_) {
        try {
            item.func();
        } catch (const std::exception& e) {
            platform::Log::Error(logName_ + ": queued action " + std::to_string(item.id) +
                                 " failed: " + e.what());
        } catch (...) {
            platform::Log::Error(logName_ + ": queued action " + std::to_string(item.id) +
                                 " failed: unknown error");
        }
    }
    runList_.clear();
    frameCounter_.fetch_add(1, std::memory_order_release);
}

}  // namespace QXGameFramework::Core
