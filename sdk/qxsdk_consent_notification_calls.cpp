// QXSDK's consent and local notification calls.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/qxsdk.h"
#include "sdk/sdk_java_call.h"

namespace TOLVANE::Tools::Wrapper {

void QXSDK::setGDPRResult(int nResult) {
    SdkJavaCall::Static(kQXSDKClass, "sGRRlt", nResult);
}

bool QXSDK::isGDPRRegion() {
    return SdkJavaCall::StaticBool(kQXSDKClass, "isGDPRRegion");
}

void QXSDK::showCFSecond() {
    SdkJavaCall::Static(kQXSDKClass, "showCFSecond");
}

void QXSDK::startNotification(int notificationID, int day, int hour, int minute,
                              const std::string& strTitle, const std::string& strContent) {
    SdkJavaCall::Static(kQXSDKClass, "QXStNca", notificationID, day, hour, minute, strTitle,
                        strContent);
}

void QXSDK::startNotificationNew(int notificationID, int day, int hour, int minute,
                                 std::optional<std::vector<std::string>> strTitle,
                                 std::optional<std::vector<std::string>> strContent) {
    SdkJavaCall::Static(kQXSDKClass, "QXStNcaN", notificationID, day, hour, minute,
                        std::move(strTitle), std::move(strContent));
}

void QXSDK::startNotificationWeek(int notificationID, int day, int hour, int minute,
                                  std::optional<std::vector<std::string>> strTitle,
                                  std::optional<std::vector<std::string>> strContent, int weekday) {
    SdkJavaCall::Static(kQXSDKClass, "QXStNcaWk", notificationID, day, hour, minute,
                        std::move(strTitle), std::move(strContent), weekday);
}

void QXSDK::cancelAllNotifications() {
    SdkJavaCall::Static(kQXSDKClass, "ccANca");
}

void QXSDK::cancelNotificationById(int id) {
    SdkJavaCall::Static(kQXSDKClass, "ccNcaBI", id);
}

void QXSDK::initNotification() {}

void QXSDK::initNotificationNew() {}

}  // namespace TOLVANE::Tools::Wrapper
