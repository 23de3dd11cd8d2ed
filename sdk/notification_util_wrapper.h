#pragma once
// MainUI::Notify::NotificationUtilWrapper: local notifications through the
// SDK's helper class `com.tolvane.notification.NotificationUtil` - a one-time
// and a repeating notification, cancelling one, and the notification
// permission of Android 13. Both senders check the title, then the content: a
// null or empty text raises SdkArgumentError ("“title”不能为 null 或空。",
// parameter "title"; likewise "content") and nothing is sent. The repeating
// form passes the interval before the trigger time. A lazily made singleton
// whose constructor fetches the class handle; off Android a call raises
// NullReferenceError.
//
// Threading: any thread (the bridge attaches the calling thread).

#include <optional>
#include <string>

#include "sdk/java_helper_handle.h"

namespace MainUI::Notify {

class NotificationUtilWrapper {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.notification.NotificationUtil";

    static NotificationUtilWrapper* GetInstance();

    void SetOnceNotify(int id, const std::optional<std::string>& title,
                       const std::optional<std::string>& content, long long triggerTime,
                       bool resendNotify);
    void SetRepeatNotify(int id, const std::optional<std::string>& title,
                         const std::optional<std::string>& content, long long triggerTime,
                         long long intervalTime);
    void DeleteOneNoti(int id);
    void CheckAndroid13AndSetPermission();

  private:
    NotificationUtilWrapper();
    TOLVANE::Tools::Wrapper::JavaHelperHandle javaClass_;
};

}  // namespace MainUI::Notify
