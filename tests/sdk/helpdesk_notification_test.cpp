// The help desk, notification, consent, shortcut and background-switch
// wrappers against the recording host.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/java/java_exception.h"
#include "platform/java/null_reference_error.h"
#include "sdk/android_notifi_tool.h"
#include "sdk/android_tool_expand.h"
#include "sdk/helpshift_wrapper.h"
#include "sdk/notification_util_wrapper.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_argument_error.h"
#include "sdk/shortcut_script.h"
#include "sdk_test_util.h"
#include "wrapper_rows.h"

using MainUI::Notify::NotificationUtilWrapper;
using platform::JavaArg;
using platform::JavaNull;
using platform::JavaType;
using sdktest::BoolRow;
using sdktest::QXSDKWrapperTest;
using sdktest::VoidRow;
using sdktest::WrapperRow;
using TOLVANE::Tools::Wrapper::AndroidNotifiTool;
using TOLVANE::Tools::Wrapper::AndroidToolExpand;
using TOLVANE::Tools::Wrapper::HelpshiftWrapper;
using TOLVANE::Tools::Wrapper::QXSDK;
using TOLVANE::Tools::Wrapper::SdkArgumentError;
using TOLVANE::Tools::Wrapper::ShortcutScript;

namespace {

constexpr const char* kHelpshift = "com.tolvane.helpshift.HelpshiftHelper";
constexpr const char* kNotifiTools = "com.tolvane.notification.notificationTools";
constexpr const char* kNotifyUtil = "com.tolvane.notification.NotificationUtil";
constexpr const char* kToolExpand = "com.tolvane.gameframework.GameAndroidToolExpand";

// A void call on a helper class.
WrapperRow On(const char* className, const char* name, const char* method,
              std::vector<JavaArg> args, std::function<void()> call) {
    WrapperRow row = VoidRow(name, method, std::move(args), std::move(call));
    row.className = className;
    return row;
}

JavaArg Text(const char* text) {
    return JavaArg(std::string(text));
}

std::vector<std::string> Names(int i) {
    return {"n" + std::to_string(i) + "-α", "", "n" + std::to_string(i) + "-β"};
}

}  // namespace

TEST_F(QXSDKWrapperTest, HelpDeskCallsPassTheirArgumentsInOrder) {
    Check({
        On(kHelpshift, "Init", "Init", {Text("key-ü"), Text("d.example"), Text("app_1")},
           [] { HelpshiftWrapper::Init("key-ü", "d.example", "app_1"); }),
        On(kHelpshift, "ShowFAQs", "ShowFAQs", {JavaArg(-1)},
           [] { HelpshiftWrapper::ShowFAQs(-1); }),
        On(kHelpshift, "ShowFAQsWithMetadata", "ShowFAQsWithMetadata",
           {JavaArg(1), JavaArg(Names(0)), JavaArg(Names(1)), JavaArg(3), JavaArg(Names(2)),
            JavaArg(2)},
           [] { HelpshiftWrapper::ShowFAQsWithMetadata(1, Names(0), Names(1), 3, Names(2), 2); }),
        On(kHelpshift, "ShowFAQsWithMetadata absent tags", "ShowFAQsWithMetadata",
           {JavaArg(0), JavaArg(Names(0)), JavaArg(Names(1)), JavaArg(3),
            JavaArg(JavaNull{JavaType::StringArray}), JavaArg(0)},
           [] {
               HelpshiftWrapper::ShowFAQsWithMetadata(0, Names(0), Names(1), 3, std::nullopt, 0);
           }),
        On(kHelpshift, "ShowConversation", "ShowConversation", {},
           [] { HelpshiftWrapper::ShowConversation(); }),
        On(kHelpshift, "ShowConversationMetadata", "ShowConversationWithMetadata",
           {JavaArg(Names(0)), JavaArg(Names(1)), JavaArg(3), JavaArg(Names(2)), JavaArg(-2)},
           [] { HelpshiftWrapper::ShowConversationMetadata(Names(0), Names(1), 3, Names(2), -2); }),
        On(kHelpshift, "SubscribeCallBackFunctions", "SubscribeGameCallBackFunctions",
           {JavaArg(3), Text("Desk"), Text("OnMsg")},
           [] { HelpshiftWrapper::SubscribeCallBackFunctions(3, "Desk", "OnMsg"); }),
    });
}

TEST_F(QXSDKWrapperTest, NotificationCallsPassTheirArgumentsInOrder) {
    auto* tools = AndroidNotifiTool::GetInstance();
    auto* util = NotificationUtilWrapper::GetInstance();
    const long long big = 5000000000LL;  // past the range of an int
    Check({
        On(kNotifiTools, "SendOnceNotification", "sendOnceNotification",
           {JavaArg(7), Text("t-ü"), Text("c-€"), JavaArg(big), JavaArg(true)},
           [=] { tools->SendOnceNotification(7, "t-ü", "c-€", big, true); }),
        On(kNotifiTools, "SendOnceNotification null texts", "sendOnceNotification",
           {JavaArg(7), JavaArg(JavaNull{JavaType::String}), JavaArg(JavaNull{JavaType::String}),
            JavaArg(0LL), JavaArg(false)},
           [=] { tools->SendOnceNotification(7, std::nullopt, std::nullopt, 0, false); }),
        On(kNotifiTools, "SendRepeatNotification", "sendRepeatNotification",
           {JavaArg(8), Text("t"), Text("c"), JavaArg(60000LL), JavaArg(big)},
           [=] { tools->SendRepeatNotification(8, "t", "c", 60000, big); }),
        On(kNotifiTools, "CancelNotification", "cancelNotification", {JavaArg(-9)},
           [=] { tools->CancelNotification(-9); }),
        On(kNotifiTools, "CancelAllNotificationss", "cancelAllNotifications", {},
           [=] { tools->CancelAllNotificationss(); }),
        On(kNotifyUtil, "SetOnceNotify", "sendOnceNotification",
           {JavaArg(3), Text("t-ü"), Text("c-€"), JavaArg(big), JavaArg(true)},
           [=] { util->SetOnceNotify(3, "t-ü", "c-€", big, true); }),
        On(kNotifyUtil, "SetRepeatNotify: interval first", "sendRepeatNotification",
           {JavaArg(7), Text("t"), Text("c"), JavaArg(60000LL), JavaArg(1000LL)},
           [=] { util->SetRepeatNotify(7, "t", "c", 1000, 60000); }),
        On(kNotifyUtil, "DeleteOneNoti", "cancelNotification", {JavaArg(4)},
           [=] { util->DeleteOneNoti(4); }),
        On(kNotifyUtil, "CheckAndroid13AndSetPermission", "CheckAndSetNotiPermission", {},
           [=] { util->CheckAndroid13AndSetPermission(); }),
        VoidRow("startNotification", "QXStNca",
                {JavaArg(1), JavaArg(2), JavaArg(23), JavaArg(59), Text("t-ü"), Text("c-€")},
                [] { QXSDK::startNotification(1, 2, 23, 59, "t-ü", "c-€"); }),
        VoidRow("startNotificationNew", "QXStNcaN",
                {JavaArg(1), JavaArg(2), JavaArg(23), JavaArg(59), JavaArg(Names(0)),
                 JavaArg(Names(1))},
                [] { QXSDK::startNotificationNew(1, 2, 23, 59, Names(0), Names(1)); }),
        VoidRow("startNotificationWeek", "QXStNcaWk",
                {JavaArg(1), JavaArg(2), JavaArg(23), JavaArg(59), JavaArg(Names(0)),
                 JavaArg(JavaNull{JavaType::StringArray}), JavaArg(6)},
                [] { QXSDK::startNotificationWeek(1, 2, 23, 59, Names(0), std::nullopt, 6); }),
        VoidRow("cancelAllNotifications", "ccANca", {}, [] { QXSDK::cancelAllNotifications(); }),
        VoidRow("cancelNotificationById", "ccNcaBI", {JavaArg(12)},
                [] { QXSDK::cancelNotificationById(12); }),
    });
}

TEST_F(QXSDKWrapperTest, ConsentAndBackgroundCallsPassTheirArgumentsInOrder) {
    Check({
        VoidRow("setGDPRResult", "sGRRlt", {JavaArg(-1)}, [] { QXSDK::setGDPRResult(-1); }),
        BoolRow(
            "isGDPRRegion 1", "isGDPRRegion", 1, [] { return QXSDK::isGDPRRegion(); }, true),
        BoolRow(
            "isGDPRRegion 2", "isGDPRRegion", 2, [] { return QXSDK::isGDPRRegion(); }, false),
        VoidRow("showCFSecond", "showCFSecond", {}, [] { QXSDK::showCFSecond(); }),
        On(kToolExpand, "SwitchAppToBackend", "switchAppToBackend", {},
           [] { AndroidToolExpand::SwitchAppToBackend(); }),
    });
    host->Clear();
    QXSDK::initNotification();
    QXSDK::initNotificationNew();
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(QXSDKWrapperTest, NotifyTextsAreCheckedTitleFirstAndNothingIsSent) {
    using T = std::optional<std::string>;
    struct Row {
        const char* name;
        T title, content;
        const char* param;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"both empty", std::string(), std::string(), "title", "“title”不能为 null 或空。"},
        {"null title", std::nullopt, std::string("c"), "title", "“title”不能为 null 或空。"},
        {"empty content", std::string("t"), std::string(), "content",
         "“content”不能为 null 或空。"},
        {"null content", std::string("t"), std::nullopt, "content", "“content”不能为 null 或空。"},
    };
    auto* util = NotificationUtilWrapper::GetInstance();
    for (const auto& row : rows) {
        for (bool repeat : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (repeat ? " repeat" : " once"));
            host->Clear();
            try {
                if (repeat)
                    util->SetRepeatNotify(1, row.title, row.content, 1, 2);
                else
                    util->SetOnceNotify(1, row.title, row.content, 1, true);
                ADD_FAILURE() << "no error raised";
            } catch (const SdkArgumentError& e) {
                EXPECT_EQ(e.ParamName(), row.param);
                EXPECT_STREQ(e.what(), row.message);
            }
            EXPECT_TRUE(host->CallsTo("sendOnceNotification").empty());
            EXPECT_TRUE(host->CallsTo("sendRepeatNotification").empty());
        }
    }
}

TEST_F(QXSDKWrapperTest, SessionCallbacksSubscribeEventsOneToThree) {
    using delBegan = delSessionBeganCallBack;
    using delEnded = delSessionEndedCallBack;
    using delNew = delDidReceiveNotificationCallBack;
    auto subscriptions = [this] {
        std::vector<std::tuple<int, std::string, std::string>> out;
        for (const auto& c : host->CallsTo("SubscribeGameCallBackFunctions"))
            out.emplace_back(std::get<int>(c.args.at(0)), std::get<std::string>(c.args.at(1)),
                             std::get<std::string>(c.args.at(2)));
        return out;
    };
    HelpshiftWrapper::SetSessionCallBack("Desk", delBegan::Method("OnBegan", [] {}),
                                         delEnded::Method("OnEnded", [] {}),
                                         delNew::Method("OnNew", [](std::string) {}));
    EXPECT_EQ(subscriptions(),
              (std::vector<std::tuple<int, std::string, std::string>>{
                  {1, "Desk", "OnBegan"}, {2, "Desk", "OnEnded"}, {3, "Desk", "OnNew"}}));

    // A missing callback raises after the subscriptions before it.
    host->Clear();
    EXPECT_THROW(HelpshiftWrapper::SetSessionCallBack("Desk", delBegan::Method("OnBegan", [] {}),
                                                      delEnded::Method("OnEnded", [] {}), nullptr),
                 platform::NullReferenceError);
    EXPECT_EQ(subscriptions().size(), 2u);

    // A Java failure of one subscription is logged and the others go on.
    host->Clear();
    host->SetException(kHelpshift, "SubscribeGameCallBackFunctions", "java.lang.Boom");
    EXPECT_NO_THROW(HelpshiftWrapper::SetSessionCallBack(
        "Desk", delBegan::Method("OnBegan", [] {}), delEnded::Method("OnEnded", [] {}),
        delNew::Method("OnNew", [](std::string) {})));
    EXPECT_EQ(subscriptions().size(), 3u);
    EXPECT_EQ(log.Count("Error when HelpshiftWrapper.SubscribeCallBackFunctions:java.lang.Boom"),
              3u);
}

TEST_F(QXSDKWrapperTest, OffAndroidTheHelperCallsRaise) {
    platform::JavaBridge::SetAndroid(false);
    EXPECT_THROW(HelpshiftWrapper::ShowConversation(), platform::NullReferenceError);
    EXPECT_THROW(AndroidNotifiTool::GetInstance()->CancelNotification(1),
                 platform::NullReferenceError);
    EXPECT_THROW(AndroidToolExpand::SwitchAppToBackend(), platform::NullReferenceError);
    EXPECT_THROW(QXSDK::showCFSecond(), platform::NullReferenceError);
    EXPECT_TRUE(host->Calls().empty());
    // Back on Android the kept helpers reach Java again.
    platform::JavaBridge::SetAndroid(true);
    AndroidNotifiTool::GetInstance()->CancelNotification(1);
    EXPECT_EQ(host->CallsTo("cancelNotification").size(), 1u);
}

TEST_F(QXSDKWrapperTest, ShortcutMessagesKeepOnlyTheLastInThePreferences) {
    auto object = platform::SceneObject::Create("Shortcut");
    object->AddComponent<ShortcutScript>();
    EXPECT_TRUE(log.Contains("ShortcutScript created"));
    EXPECT_TRUE(platform::SendMessage("Shortcut", "ReceiveShortcutMessage", "open?shop=1"));
    EXPECT_TRUE(platform::SendMessage("Shortcut", "ReceiveShortcutMessage", "daily-奖励"));
    EXPECT_EQ(player.prefs().GetString(ShortcutScript::kMessageKey), "daily-奖励");
    EXPECT_TRUE(log.Contains("receive shortcut message:open?shop=1"));
    EXPECT_TRUE(log.Contains("receive shortcut message:daily-奖励"));
}
