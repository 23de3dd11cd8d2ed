#include "sdk/sdk_tool_extra.h"

#include "platform/java/java_bridge.h"
#include "platform/java/null_reference_error.h"

namespace QXGameFrameworkHelper::SDK {

SdkToolExtra::SdkToolExtra() {
    getAndroidToolExtraJavaClass();
}

std::shared_ptr<platform::JavaClass> SdkToolExtra::getAndroidToolExtraJavaClass() {
    if (!platform::JavaBridge::IsAndroid()) return nullptr;
    // GetClass attaches the thread on every call.
    auto handle = platform::JavaBridge::GetClass(kToolExtraClass);
    std::lock_guard lock(mutex_);
    if (!androidToolExtra) androidToolExtra = std::move(handle);
    return androidToolExtra;
}

void SdkToolExtra::MoveTaskToBack() {
    platform::Deref(getAndroidToolExtraJavaClass()).CallStatic("moveTaskToBack");
}

std::string SdkToolExtra::GetInternalPath() {
    return platform::Deref(getAndroidToolExtraJavaClass())
        .CallStatic<std::string>("getInternalPath");
}

}  // namespace QXGameFrameworkHelper::SDK
