#pragma once
// AndroidToolExpand: the SDK's helper class
// `com.tolvane.gameframework.GameAndroidToolExpand`; it sends the app to the
// background ("switchAppToBackend"). A lazily made singleton whose
// constructor fetches the class handle; off Android the call raises
// NullReferenceError.
//
// Threading: any thread (the bridge attaches the calling thread).

#include "sdk/java_helper_handle.h"

namespace TOLVANE::Tools::Wrapper {

class AndroidToolExpand {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.gameframework.GameAndroidToolExpand";

    static AndroidToolExpand* GetInstance();

    // A static call through the instance's handle.
    static void SwitchAppToBackend();

  private:
    AndroidToolExpand();
    JavaHelperHandle javaClass_;
};

}  // namespace TOLVANE::Tools::Wrapper
