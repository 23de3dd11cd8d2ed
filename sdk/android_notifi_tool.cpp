#include "sdk/android_notifi_tool.h"

#include <utility>

namespace TOLVANE::Tools::Wrapper {

AndroidNotifiTool::AndroidNotifiTool() : javaClass_(kJavaClass) {}

AndroidNotifiTool* AndroidNotifiTool::GetInstance() {
    static AndroidNotifiTool instance;
    return &instance;
}

void AndroidNotifiTool::SendOnceNotification(int notificationId, std::optional<std::string> title,
                                             std::optional<std::string> content,
                                             long long delayMinllsSeconds, bool resend) {
    javaClass_.Class().CallStatic("sendOnceNotification", notificationId, std::move(title),
                                  std::move(content), delayMinllsSeconds, resend);
}

void AndroidNotifiTool::SendRepeatNotification(int notificationId, std::optional<std::string> title,
                                               std::optional<std::string> content,
                                               long long intervalMillsSeconds,
                                               long long delayMillsSeconds) {
    javaClass_.Class().CallStatic("sendRepeatNotification", notificationId, std::move(title),
                                  std::move(content), intervalMillsSeconds, delayMillsSeconds);
}

void AndroidNotifiTool::CancelNotification(int notificationId) {
    javaClass_.Class().CallStatic("cancelNotification", notificationId);
}

void AndroidNotifiTool::CancelAllNotificationss() {
    javaClass_.Class().CallStatic("cancelAllNotifications");
}

}  // namespace TOLVANE::Tools::Wrapper
