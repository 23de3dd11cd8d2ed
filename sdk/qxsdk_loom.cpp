#include "sdk/qxsdk_loom.h"

#include "core/main_thread_queue_runner.h"
#include "platform/engine/time.h"

namespace TOLVANE::QXSDKFramework {

QXSDKLoom::QXSDKLoom() : MainThreadQueue("QXSDKLoom") {}

void QXSDKLoom::RunAsync(std::function<void()> action) {
    QXGameFramework::Core::MainThreadQueueRunner::Run(std::move(action));
}

void QXSDKLoom::Update() {
    Step(platform::Time::deltaTime());
}

}  // namespace TOLVANE::QXSDKFramework
