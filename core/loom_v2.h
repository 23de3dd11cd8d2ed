#pragma once
// LoomV2: the main-thread queue component whose cancellations take effect at
// once and report success. Items are kept in id-keyed maps; ids of both
// queues come from one atomic counter, starting at 1. Due items of a step run
// in ascending id order. Reached through LoomV2::GetInstance().
//
// Threading: the queue, cancel and RunAsync operations may be called from any
// thread; each map has its own lock, held only for the map operation or the
// step's pass over it, never while an action runs. The frame step is the
// component's Update on the main thread; an action that throws is logged and
// the step goes on. Destroying the component drops every queued item unrun.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "core/main_thread_queue.h"
#include "core/mono_singleton.h"

namespace QXGameFramework::Core {

class LoomV2 : public MonoSingleton<LoomV2> {
  public:
    using DelayedQueueItem = MainThreadQueue::DelayedQueueItem;

    // Runs the action on the main thread after dt scaled seconds (dt <= 0: at
    // the first frame step after queueing); returns its id.
    int QueueOnMainThread(std::function<void()> action, float dt = 0);
    // Runs the action at the next frame's step; returns its id.
    int QueueOnMainThreadNextFrame(std::function<void()> action);
    // Removes the delayed item at once; true when it was queued.
    bool CancelQueueOnMainThreadByID(int id);
    // Removes the next-frame item at once; true when it was queued.
    bool CancelQueueOnMainThreadNextFrameByID(int id);
    // Starts the action on a background thread and returns at once.
    void RunAsync(std::function<void()> action);

  protected:
    // The frame step, with the frame's scaled delta time.
    void Update() override;

  private:
    std::mutex delayedMutex_;
    std::map<int, DelayedQueueItem> delayedItems;
    std::mutex nextFrameMutex_;
    std::map<int, DelayedQueueItem> nextFrameItems;
    std::map<int, DelayedQueueItem> runItems;  // main thread only
    std::atomic<long long> frameCounter{0};
    std::atomic<int> idCounter{0};
};

}  // namespace QXGameFramework::Core
