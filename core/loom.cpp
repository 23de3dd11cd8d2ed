#include "core/loom.h"

#include "core/main_thread_queue_runner.h"
#include "platform/engine/time.h"

namespace QXGameFramework::Core {

int Loom::QueueOnMainThread(std::function<void()> action, float dt) {
    return queue_.QueueOnMainThread(std::move(action), dt);
}

int Loom::QueueOnMainThreadNextFrame(std::function<void()> action) {
    return queue_.QueueOnMainThreadNextFrame(std::move(action));
}

void Loom::CancelQueueOnMainThreadByID(int id) {
    queue_.CancelQueueOnMainThreadByID(id);
}

void Loom::CancelQueueOnMainThreadNextFrameByID(int id) {
    queue_.CancelQueueOnMainThreadNextFrameByID(id);
}

void Loom::RunAsync(std::function<void()> action) {
    MainThreadQueueRunner::Run(std::move(action));
}

void Loom::Update() {
    queue_.Step(platform::Time::deltaTime());
}

}  // namespace QXGameFramework::Core
