#pragma once
// SdkToolExtra: reaches the Android tool helper class
// `com.tolvane.gameframework.GameAndroidToolExtra` - move the app to the
// background, and the internal storage folder. The class handle is made when
// the component is constructed (on Android) and kept.
//
// Threading: any thread; the getter attaches the calling thread on every call
// and guards the kept handle.

#include <memory>
#include <string>

#include "core/mono_singleton.h"
#include "platform/java/java_class.h"
#include "sdk/java_helper_handle.h"

namespace QXGameFrameworkHelper::SDK {

class SdkToolExtra : public QXGameFramework::Core::MonoSingleton<SdkToolExtra> {
  public:
    static constexpr const char* kToolExtraClass = "com.tolvane.gameframework.GameAndroidToolExtra";

    // Null off Android; on Android the handle, made on first use and kept.
    std::shared_ptr<platform::JavaClass> getAndroidToolExtraJavaClass();

    // "moveTaskToBack": the app goes to the background.
    void MoveTaskToBack();
    // "getInternalPath": the app's internal storage folder.
    std::string GetInternalPath();

  private:
    TOLVANE::Tools::Wrapper::JavaHelperHandle androidToolExtra{kToolExtraClass};
};

}  // namespace QXGameFrameworkHelper::SDK
