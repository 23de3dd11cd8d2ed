#pragma once
// QXSDKLoom: the SDK bridge's main-thread queue component, the twin of the
// framework's Loom with its own singleton family (root "QXSDKMonoSingleton")
// and its own queues and id counter. Any thread hands it an action to run on
// the main thread after a delay in scaled seconds or in the next frame; ids of
// both queues come from one atomic counter starting at 1; a cancel takes effect
// at the start of the next frame step; next-frame items run newest first,
// after the frame's delayed items. An action that throws is logged and costs
// only itself: the rest of the step runs and the frame counter advances.
// Reached through QXSDKMonoSingleton<QXSDKLoom>::GetInstance().
//
// Threading: the queue, cancel and RunAsync operations may be called from any
// thread; the frame step is the component's Update on the main thread.
// Destroying the component drops every queued item unrun.

#include <functional>

#include "core/main_thread_queue.h"
#include "sdk/qxsdk_mono_singleton.h"

namespace TOLVANE::QXSDKFramework {

class QXSDKLoom : public QXSDKMonoSingleton<QXSDKLoom>,
                  private QXGameFramework::Core::MainThreadQueue {
  public:
    using DelayedQueueItem = QXGameFramework::Core::MainThreadQueue::DelayedQueueItem;

    QXSDKLoom();

    // Runs the action after dt scaled seconds (dt <= 0: at the first frame
    // step after queueing); returns its id.
    using MainThreadQueue::QueueOnMainThread;
    // Runs the action at the next frame's step; returns its id.
    using MainThreadQueue::QueueOnMainThreadNextFrame;
    // The item is dropped at the start of the next step if still queued then.
    using MainThreadQueue::CancelQueueOnMainThreadByID;
    using MainThreadQueue::CancelQueueOnMainThreadNextFrameByID;
    // The frame counter: the number of frame steps run so far.
    long long curFrameIndex() const { return FrameCounter(); }

    // Starts the action on a background thread and returns at once; an error
    // it throws is logged as unhandled and never reaches the caller.
    void RunAsync(std::function<void()> action);

  protected:
    // The frame step, with the frame's scaled delta time.
    void Update() override;
};

}  // namespace TOLVANE::QXSDKFramework
