#pragma once
// AndroidNotifiTool: local notifications through the SDK's helper class
// `com.tolvane.notification.notificationTools` - a one-time and a repeating
// notification (delays and intervals in milliseconds), cancelling one or all.
// Texts are passed on unchecked. A lazily made singleton whose constructor
// fetches the class handle; off Android a call raises NullReferenceError.
//
// Threading: any thread (the bridge attaches the calling thread).

#include <optional>
#include <string>

#include "sdk/java_helper_handle.h"

namespace TOLVANE::Tools::Wrapper {

class AndroidNotifiTool {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.notification.notificationTools";

    static AndroidNotifiTool* GetInstance();

    void SendOnceNotification(int notificationId, std::optional<std::string> title,
                              std::optional<std::string> content, long long delayMinllsSeconds,
                              bool resend);
    void SendRepeatNotification(int notificationId, std::optional<std::string> title,
                                std::optional<std::string> content, long long intervalMillsSeconds,
                                long long delayMillsSeconds);
    void CancelNotification(int notificationId);
    void CancelAllNotificationss();

  private:
    AndroidNotifiTool();
    JavaHelperHandle javaClass_;
};

}  // namespace TOLVANE::Tools::Wrapper
