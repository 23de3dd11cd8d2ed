/*
 * Both Java calls ask the getter for the handle each time and pass it through Deref, so off
 * Android, where it is null, they raise NullReferenceError.
 */
#include "sdk/sdk_tool_extra.h"

#include "platform/java/null_reference_error.h"

namespace QXGameFrameworkHelper::SDK {

std::shared_ptr<platform::JavaClass> SdkToolExtra::getAndroidToolExtraJavaClass() {
    return androidToolExtra.Get();
}

void SdkToolExtra::MoveTaskToBack() {
    platform::Deref(getAndroidToolExtraJavaClass()).CallStatic("moveTaskToBack");
}

std::string SdkToolExtra::GetInternalPath() {
    return platform::Deref(getAndroidToolExtraJavaClass())
        .CallStatic<std::string>("getInternalPath");
}

}  // namespace QXGameFrameworkHelper::SDK
