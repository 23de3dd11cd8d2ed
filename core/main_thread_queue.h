#pragma once
// MainThreadQueue: the list-and-lock queue behind Loom (and any other
// component queue of the same behaviour): delayed actions counting down scaled
// seconds, next-frame actions, ids from one counter shared by both queues, and
// cancellation that takes effect at the start of the next frame step.
//
// Threading: the Queue and Cancel operations may be called from any thread.
// Step() runs on the main thread once per frame. The delayed queue and the
// next-frame queue have a lock each; the step never holds both and calls the
// actions with no lock held, so an action may queue or cancel (seen from the
// next step on). An action that throws is logged; the other due actions of
// the step still run and the frame counter still advances.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QXGameFramework::Core {

class MainThreadQueue {
  public:
    using Action = std::function<void()>;

    // One queued action.
    struct DelayedQueueItem {
        int id = 0;
        float dtime = 0;           // seconds left; counts down each frame
        Action func;               // what runs
        long long frameIndex = 0;  // frame counter at queueing (next-frame items)
    };

    // logName starts the error lines of failed actions ("Loom").
    explicit MainThreadQueue(std::string logName);
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Runs the action after dt scaled seconds (dt <= 0: at the next step).
    int QueueOnMainThread(Action action, float dt = 0);
    // Runs the action at the step of the next frame.
    int QueueOnMainThreadNextFrame(Action action);
    // Drops the item at the start of the next step if it is still queued then.
    void CancelQueueOnMainThreadByID(int id);
    void CancelQueueOnMainThreadNextFrameByID(int id);

    // One frame: cancellations, due delayed items in queue order, then due
    // next-frame items newest first; the frame counter + 1. Main thread.
    void Step(float deltaTime);

    long long FrameCounter() const { return frameCounter_.load(std::memory_order_acquire); }

  private:
    const std::string logName_;

    std::mutex delayedMutex_;  // guards delayedQueue_ and cancelDelayedIds_
    std::vector<DelayedQueueItem> delayedQueue_;
    std::vector<int> cancelDelayedIds_;

    std::mutex nextFrameMutex_;  // guards nextFrameQueue_ and cancelNextFrameIds_
    std::vector<DelayedQueueItem> nextFrameQueue_;
    std::vector<int> cancelNextFrameIds_;

    std::vector<DelayedQueueItem> runList_;  // main thread only
    std::atomic<long long> frameCounter_{0};
    std::atomic<int> idCounter_{0};
};

}  // namespace QXGameFramework::Core
