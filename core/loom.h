#pragma once
// Loom: the main-thread queue component. Any thread hands it an action to run
// on the main thread after a delay in scaled seconds or in the next frame; the
// ids of both queues come from one counter, starting at 1, and a cancel takes
// effect at the start of the next frame's step. RunAsync starts an action on
// the background pool. Reached through Loom::GetInstance().
//
// Threading: the queue, cancel and RunAsync operations may be called from any
// thread (GetInstance off the main thread returns the existing Loom only). The
// frame step is the component's Update on the main thread. Destroying the
// component drops every queued item unrun.

#include <functional>

#include "core/main_thread_queue.h"
#include "core/mono_singleton.h"

namespace QXGameFramework::Core {

class Loom : public MonoSingleton<Loom> {
  public:
    using DelayedQueueItem = MainThreadQueue::DelayedQueueItem;

    // Runs the action on the main thread after dt scaled seconds (dt <= 0: at
    // the first frame step after queueing); returns its id.
    int QueueOnMainThread(std::function<void()> action, float dt = 0);
    // Runs the action at the next frame's step; returns its id.
    int QueueOnMainThreadNextFrame(std::function<void()> action);
    // The delayed item is dropped at the next step if still queued then.
    void CancelQueueOnMainThreadByID(int id);
    // The same for a next-frame item.
    void CancelQueueOnMainThreadNextFrameByID(int id);
    // Starts the action on a background thread and returns at once.
    void RunAsync(std::function<void()> action);

  protected:
    // The frame step, with the frame's scaled delta time.
    void Update() override;

  private:
    MainThreadQueue queue_{"Loom"};
};

}  // namespace QXGameFramework::Core
