#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"
#include "platform/java/sdk_callback_script.h"
#include "support/temp_dir.h"

namespace {

using platform::SdkCallbackScript;
using Message = SdkCallbackScript::Message;

TEST(JavaSdkScript, ReadsTimedMessagesAndReactions) {
    auto script = SdkCallbackScript::Parse(
        "# rewarded video, then a purchase\r\n"
        "\n"
        "120 OnRewardedVideoFinishCallBack\ttoken#with blanks \n"
        "30 BannerShowCallBack\n"
        "30 Shop/OnBuy gem##1\n"
        "on QXpae PurchaseCallBack gem_pack##1####GPA.1##0\n"
        "  on  QXLgFb OnFacebookLoginSuccessCallBack\n");
    ASSERT_EQ(script.timed.size(), 3u);
    EXPECT_EQ(script.timed[0],
              (SdkCallbackScript::Timed{30, {"QXSDKCallBackHelper", "BannerShowCallBack", ""}}));
    EXPECT_EQ(script.timed[1], (SdkCallbackScript::Timed{30, {"Shop", "OnBuy", "gem##1"}}));
    EXPECT_EQ(
        script.timed[2],
        (SdkCallbackScript::Timed{
            120, {"QXSDKCallBackHelper", "OnRewardedVideoFinishCallBack", "token#with blanks "}}));
    ASSERT_EQ(script.reactions.size(), 2u);
    EXPECT_EQ(script.reactions[0].javaMethod, "QXpae");
    EXPECT_EQ(script.reactions[0].message,
              (Message{"QXSDKCallBackHelper", "PurchaseCallBack", "gem_pack##1####GPA.1##0"}));
    EXPECT_EQ(script.reactions[1].message.text, "");
}

TEST(JavaSdkScript, AMalformedLineIsRefusedWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const auto& c : std::vector<Case>{
             {"10 A\nten B\n", "line 2: expected a frame number"},
             {"-1 A", "line 1: expected a frame number"},
             {"99999999999999999999 A", "line 1: expected a frame number"},
             {"\n\n5\n", "line 3: expected 'FRAME METHOD [TEXT]'"},
             {"5 A(b)", "line 1: not a method name"},
             {"5 /A", "line 1: not a method name"},
             {"on QXpae", "line 1: expected 'on JAVAMETHOD"},
             {"on Q/X M", "line 1: expected 'on JAVAMETHOD"},
         }) {
        try {
            SdkCallbackScript::Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const SdkCallbackScript::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(SdkCallbackScript::Load("/nonexistent/script.txt"), SdkCallbackScript::Error);
}

TEST(JavaSdkScript, ReactionsAnswerTheJavaMethodWithTheirMessages) {
    qxtest::TempDir dir;
    platform::JavaBridge::Reset();
    platform::JavaBridge::SetAndroid(true);
    auto host = std::make_shared<platform::DesktopJavaHost>(dir.path() / "i", dir.path() / "d",
                                                            dir.path() / "e.jsonl", false);
    platform::JavaBridge::InstallHost(host);
    std::vector<std::tuple<std::string, std::string, std::string>> sent;
    platform::JavaBridge::SetMessageSink(
        [&](std::string o, std::string m, std::string t) { sent.emplace_back(o, m, t); });
    SdkCallbackScript::Parse("on QXpae PurchaseCallBack gem##0####x##0\non QXpae Log/Seen\n")
        .Install(*host);
    platform::JavaBridge::GetClass("com.zarp.sdk.base.QXSDK")->CallStatic("QXpae", "gem", 1);
    EXPECT_EQ(sent, (std::vector<std::tuple<std::string, std::string, std::string>>{
                        {"QXSDKCallBackHelper", "PurchaseCallBack", "gem##0####x##0"},
                        {"Log", "Seen", ""}}));
    platform::JavaBridge::Reset();
}

}  // namespace
