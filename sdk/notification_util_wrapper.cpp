/*
 * Passes notification requests to the Java helper class through one kept class handle. Both
 * senders run CheckTexts first, which makes it valid to dereference the optional texts afterwards;
 * cancelling and the permission request need no check.
 */
#include "sdk/notification_util_wrapper.h"

#include "sdk/sdk_argument_error.h"

namespace MainUI::Notify {
namespace {

using TOLVANE::Tools::Wrapper::SdkArgumentError;

// Works by raising: a normal return means both texts are present and not empty. When both are
// missing, the error names the title.
void CheckTexts(const std::optional<std::string>& title,
                const std::optional<std::string>& content) {
    if (!title || title->empty()) throw SdkArgumentError("“title”不能为 null 或空。", "title");
    if (!content || content->empty())
        throw SdkArgumentError("“content”不能为 null 或空。", "content");
}

}  // namespace

NotificationUtilWrapper::NotificationUtilWrapper() : javaClass_(kJavaClass) {}

NotificationUtilWrapper* NotificationUtilWrapper::GetInstance() {
    static NotificationUtilWrapper instance;
    return &instance;
}

void NotificationUtilWrapper::SetOnceNotify(int id, const std::optional<std::string>& title,
                                            const std::optional<std::string>& content,
                                            long long triggerTime, bool resendNotify) {
    CheckTexts(title, content);
    javaClass_.Class().CallStatic("sendOnceNotification", id, *title, *content, triggerTime,
                                  resendNotify);
}

void NotificationUtilWrapper::SetRepeatNotify(int id, const std::optional<std::string>& title,
                                              const std::optional<std::string>& content,
                                              long long triggerTime, long long intervalTime) {
    CheckTexts(title, content);
    // Java takes the interval first, the reverse of this method's parameters: trigger 1000 with
    // interval 60 is sent as 60, 1000. Both are long long, so a swap would still build.
    javaClass_.Class().CallStatic("sendRepeatNotification", id, *title, *content, intervalTime,
                                  triggerTime);
}

void NotificationUtilWrapper::DeleteOneNoti(int id) {
    javaClass_.Class().CallStatic("cancelNotification", id);
}

void NotificationUtilWrapper::CheckAndroid13AndSetPermission() {
    javaClass_.Class().CallStatic("CheckAndSetNotiPermission");
}

}  // namespace MainUI::Notify
