#include "sdk/qxsdk_call_back_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "sdk/crypto_rf.h"
#include "sdk/qxsdk_loom.h"
#include "sdk/reward_token_check.h"
#include "sdk/sdk_settings.h"
#include "sdk_test_util.h"

using sdktest::kSdk;
using sdktest::Subscription;
using TOLVANE::QXSDKFramework::CryptoRf;
using TOLVANE::QXSDKFramework::QXSDKCallBackHelper;
using TOLVANE::QXSDKFramework::RewardTokenCheck;
using TOLVANE::QXSDKFramework::SdkSettings;

namespace {

constexpr const char* kReceiver = "QXSDKCallBackHelper";

// What the SDK subscribes, in order, for a receiver object named kReceiver.
const std::vector<Subscription> kExpectedSubscriptions = {
    {88, kReceiver, "PurchaseCallBack"},
    {1, kReceiver, "GetPriceCallBack"},
    {87, kReceiver, "PurchaseTimeoutCallBack"},
    {68, kReceiver, "SetGDPRCallBack"},
    {67, kReceiver, "BannerShowCallBack"},
    {70, kReceiver, "BannerFailedCallBack"},
    {73, kReceiver, "BannerClickCallBack"},
    {6, kReceiver, "OnBigAdStartCallBack"},
    {7, kReceiver, "OnBigAdCloseCallBack"},
    {50, kReceiver, "OnBigAdClickCallBack"},
    {54, kReceiver, "OnFullScreenAdLoadSuccessCallBack"},
    {53, kReceiver, "OnFullScreenAdLoadFailedCallBack"},
    {10, kReceiver, "OnRewardedVideoFinishCallBack"},
    {11, kReceiver, "OnRewardedVideoFailCallBack"},
    {23, kReceiver, "OnFacebookLoginSuccessCallBack"},
    {24, kReceiver, "OnFacebookLoginFailedCallBack"},
    {48, kReceiver, "OnFacebookLoadHeadImageSuccessCallback"},
    {49, kReceiver, "OnFacebookLoadHeadImageFailedCallback"},
    {75, kReceiver, "OnGoogleLoginSuccessCallBack"},
    {76, kReceiver, "OnGoogleLoginFailedCallBack"},
    {57, kReceiver, "OnFirebaseDownloadFileSuccessCallBack"},
    {58, kReceiver, "OnFirebaseDownloadFileFailedCallBack"},
    {59, kReceiver, "OnFirebaseGetMetaDataSuccessCallBack"},
    {60, kReceiver, "OnFirebaseGetMetaDataFailedCallBack"},
    {61, kReceiver, "OnFirebaeIsNeedDownloadFileCallBack"},
    {81, kReceiver, "OnActiveRankClaimRewardCallBack"},
    {82, kReceiver, "OnActiveRankGetActiveTimeCallBack"},
    {83, kReceiver, "OnActiveRankJoinCallBack"},
    {84, kReceiver, "OnActiveRankUploadScoreCallBack"},
    {85, kReceiver, "OnGetRedeemCallBack"},
    {86, kReceiver, "OnNewIntentCallBack"},
};

class QXSDKCallBackHelperTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        SetSdkVersion("v2.8.7.0");
        helper = QXSDKCallBackHelper::GetInstance();
        ASSERT_NE(helper, nullptr);
        SetAll();
    }
    void TearDown() override {
        RewardTokenCheck::SetDeviceClock(nullptr);
        SdkTest::TearDown();
    }

    // Every delegate field records its call as "field(args)".
    void SetAll() {
        auto h = helper;
        h->delPurchaseCustom = [this](std::string id, int ok, std::string custom, std::string order,
                                      int restore) {
            Got("purchase(" + id + "," + std::to_string(ok) + "," + custom + "," + order + "," +
                std::to_string(restore) + ")");
        };
        h->delPurchaseTimeout = [this](std::string id) { Got("timeout(" + id + ")"); };
        h->delGetPrice = [this](std::string id, std::string cur, std::string price, int ok) {
            Got("price(" + id + "," + cur + "," + price + "," + std::to_string(ok) + ")");
        };
        h->delBannerShow = [this] { Got("bannerShow()"); };
        h->delFullScreenAdClose = [this] { Got("adClose()"); };
        h->delRewardVideoShouldEarnReward = [this](std::string tag) { Got("earn(" + tag + ")"); };
        h->delRewardVideoNotEarnReward = [this](std::string tag) { Got("notEarn(" + tag + ")"); };
        h->delFirebaseIsNeedDownloadFile = [this](int n) {
            Got("needDownload(" + std::to_string(n) + ")");
        };
        h->delGDPR = [this](int show, std::string privacy, std::string vendor) {
            Got("gdpr(" + std::to_string(show) + "," + privacy + "," + vendor + ")");
        };
        h->delRankTryClaimReward = [this](int ok, std::string json) {
            Got("claim(" + std::to_string(ok) + "," + json + ")");
        };
        h->delRankJoin = [this](int ok, std::string json) {
            Got("join(" + std::to_string(ok) + "," + json + ")");
        };
        h->delUseRedeem = [this](std::string json) { Got("redeem(" + json + ")"); };
    }
    void Got(std::string call) { calls.push_back(std::move(call)); }

    // Delivers one message as the SDK does, then runs one frame.
    std::vector<std::string> Deliver(const std::string& method, const std::string& text) {
        calls.clear();
        platform::SendMessage(kReceiver, method, text);
        player.Tick(0.02f);
        return calls;
    }

    // A reward token whose time field is `stamp`, sealed as the SDK seals it.
    std::string Token(const std::string& stamp) {
        return CryptoRf().Encrypt("rv_" + stamp + "_placement");
    }

    QXSDKCallBackHelper* helper = nullptr;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

struct ParseCase {
    const char* method;
    const char* text;
    Calls expected;
    const char* logged;  // a fragment of the error line, or null: nothing logged
};

void RunTable(QXSDKCallBackHelperTest& test, qxtest::LogCapture& log,
              const std::vector<ParseCase>& table,
              const std::function<std::vector<std::string>(const std::string&, const std::string&)>&
                  deliver) {
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(c.method) + " \"" + c.text + "\"");
        log.Clear();
        EXPECT_EQ(deliver(c.method, c.text), c.expected);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        } else {
            EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
        }
    }
    (void)test;
}

}  // namespace

TEST_F(QXSDKCallBackHelperTest, PurchaseTextsSplitAtDoubleHash) {
    const std::string first = "-----PurchaseCallBack-----Invalid params on [purchaseCallBack]:";
    const std::string restore = "-----PurchaseCallBack------Invalid  params on [purchaseCallBack]:";
    const std::vector<std::pair<std::string, std::string>> logged = {
        {"p1##yes##cd##o9##0", first + "p1##yes##cd##o9##0"},
        {"p1##1##cd##o9##r", restore + "p1##1##cd##o9##r"},
        {"p1###1##cd##o9##0", first + "p1###1##cd##o9##0"},
        {"p1##2147483648##cd##o9##0", first + "p1##2147483648##cd##o9##0"},
    };
    const std::vector<ParseCase> table = {
        {"PurchaseCallBack", "p1##1##cd##o9##0", {"purchase(p1,1,cd,o9,0)"}, nullptr},
        {"PurchaseCallBack", "p1## -1 ##cd####+1", {"purchase(p1,-1,cd,,1)"}, nullptr},
        {"PurchaseCallBack", "p1##1##cd##o9", {"purchase(,0,,,0)"}, nullptr},
        {"PurchaseCallBack", "p1##1##cd##o9##0##x", {"purchase(,0,,,0)"}, nullptr},
        {"PurchaseCallBack", "", {"purchase(,0,,,0)"}, nullptr},
        {"PurchaseCallBack", "p1##yes##cd##o9##0", {"purchase(p1,0,cd,o9,0)"}, "x"},
        {"PurchaseCallBack", "p1##1##cd##o9##r", {"purchase(p1,1,cd,o9,0)"}, "x"},
        // "##" is taken left to right: the third '#' opens the second field.
        {"PurchaseCallBack", "p1###1##cd##o9##0", {"purchase(p1,0,cd,o9,0)"}, "x"},
        {"PurchaseCallBack", "p1##2147483648##cd##o9##0", {"purchase(p1,0,cd,o9,0)"}, "x"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        log.Clear();
        EXPECT_EQ(Deliver(c.method, c.text), c.expected);
        std::string whole = c.text;
        bool shouldLog = false;
        for (const auto& [text, line] : logged) {
            if (text == whole) {
                shouldLog = true;
                EXPECT_TRUE(log.Contains(line)) << line;
                EXPECT_EQ(log.Texts().size(), 1u);
            }
        }
        if (!shouldLog) {
            EXPECT_TRUE(log.Texts().empty());
        }
    }
}

TEST_F(QXSDKCallBackHelperTest, PriceGdprRankAndIntTextsParseByPosition) {
    const std::vector<ParseCase> table = {
        {"GetPriceCallBack", "p1#USD#0.99#1", {"price(p1,USD,0.99,1)"}, nullptr},
        {"GetPriceCallBack", "p1#USD#0.99#x", {"price(p1,USD,0.99,0)"}, nullptr},
        {"GetPriceCallBack", "p1#€#0,99#1", {"price(p1,€,0,99,1)"}, nullptr},
        {"GetPriceCallBack", "p1#USD#0.99", {"price(,,,0)"}, nullptr},
        {"GetPriceCallBack", "p1#USD#0.99#1#2", {"price(,,,0)"}, nullptr},
        {"GetPriceCallBack", "", {"price(,,,0)"}, nullptr},
        {"SetGDPRCallBack", "1#u1#u2", {"gdpr(1,u1,u2)"}, nullptr},
        {"SetGDPRCallBack",
         "x#u1#u2",
         {"gdpr(0,u1,u2)"},
         "-----SetGDPRCallBack-----Invalid params :x#u1#u2"},
        {"SetGDPRCallBack", "", {"gdpr(0,,)"}, nullptr},
        // The vendor URL keeps a '#' of its own.
        {"SetGDPRCallBack",
         "1#u1#https://v.example/p#frag",
         {"gdpr(1,u1,https://v.example/p#frag)"},
         nullptr},
        {"SetGDPRCallBack", "1#u1", {}, "-----SetGDPRCallBack-----Too few params :1#u1"},
        {"OnActiveRankClaimRewardCallBack", "1#", {"claim(1,)"}, nullptr},
        {"OnActiveRankClaimRewardCallBack", "", {"claim(0,)"}, nullptr},
        {"OnActiveRankClaimRewardCallBack",
         " -2 #{\"k\":\"a#b\"}",
         {"claim(-2,{\"k\":\"a#b\"})"},
         nullptr},
        {"OnActiveRankJoinCallBack",
         "ok#{}",
         {"join(0,{})"},
         "-----OnActiveRankJoinCallBack-----Invalid params :ok#{}"},
        {"OnActiveRankJoinCallBack",
         "1",
         {},
         "-----OnActiveRankJoinCallBack-----Too few params :1"},
        {"OnFirebaeIsNeedDownloadFileCallBack", "1", {"needDownload(1)"}, nullptr},
        {"OnFirebaeIsNeedDownloadFileCallBack",
         "yes",
         {"needDownload(0)"},
         "-----OnFirebaeIsNeedDownloadFileCallBack-----Invalid params :yes"},
        {"OnGetRedeemCallBack", "{\"a\":\"#1##2\"}", {"redeem({\"a\":\"#1##2\"})"}, nullptr},
        {"PurchaseTimeoutCallBack", "p7", {"timeout(p7)"}, nullptr},
        // A method without a text parameter ignores the text.
        {"BannerShowCallBack", "ignored text", {"bannerShow()"}, nullptr},
        {"OnBigAdCloseCallBack", "", {"adClose()"}, nullptr},
        // Fields left empty by the game: nothing happens, nothing is logged.
        {"OnNewIntentCallBack", "data", {}, nullptr},
        {"BannerClickCallBack", "", {}, nullptr},
        {"PurchaseNoUseCallBack", "p1##1", {}, nullptr},
    };
    RunTable(*this, log, table,
             [this](const std::string& m, const std::string& t) { return Deliver(m, t); });
}

TEST_F(QXSDKCallBackHelperTest, MessagesOfOneFrameReachTheirDelegatesInArrivalOrder) {
    platform::SendMessage(kReceiver, "PurchaseTimeoutCallBack", "first");
    platform::SendMessage(kReceiver, "OnGetRedeemCallBack", "second");
    platform::SendMessage(kReceiver, "PurchaseTimeoutCallBack", "third");
    // The field is read when the call runs, not when the message came.
    helper->delUseRedeem = [this](std::string json) { Got("late redeem(" + json + ")"); };
    EXPECT_TRUE(calls.empty());
    player.Tick(0.02f);
    EXPECT_EQ(calls, (Calls{"timeout(first)", "late redeem(second)", "timeout(third)"}));
}

TEST_F(QXSDKCallBackHelperTest, SubscribesTheSame31AtEitherSdkVersion) {
    EXPECT_EQ(Subscriptions(), kExpectedSubscriptions);
    for (const char* version : {"v2.8.6", "2.8.6.9", "v2.8.7.0", "3.0"}) {
        SCOPED_TRACE(version);
        host->Clear();
        SetSdkVersion(version);
        helper->RegistCallBacks();
        EXPECT_EQ(Subscriptions(), kExpectedSubscriptions);
        // The Apple login methods are handed to a call that subscribes nothing.
        for (const auto& s : Subscriptions())
            EXPECT_EQ(std::get<2>(s).find("Apple"), std::string::npos);
    }
}

TEST_F(QXSDKCallBackHelperTest, AnUnreadableVersionStillSubscribesEveryRow) {
    host->Clear();
    host->SetException(kSdk, "getSDKVersion", "no version");
    helper->RegistCallBacks();
    EXPECT_EQ(Subscriptions(), kExpectedSubscriptions);
    EXPECT_TRUE(log.Contains("isQXSDKVersionUpperEqual"));
}

TEST_F(QXSDKCallBackHelperTest, ASecondReceiverSubscribesNothingUnderItsOwnName) {
    host->Clear();
    auto copy = platform::SceneObject::Create("SecondReceiver");
    copy->AddComponent<QXSDKCallBackHelper>();
    EXPECT_TRUE(Subscriptions().empty());
    EXPECT_EQ(QXSDKCallBackHelper::GetInstance(), helper);
    player.Tick(0.02f);
    EXPECT_FALSE(platform::FindObject("SecondReceiver"));
}

TEST_F(QXSDKCallBackHelperTest, ADestroyedReceiverIsRecreatedAndTheCallDropped) {
    platform::SendMessage(kReceiver, "PurchaseTimeoutCallBack", "p1");
    QXSDKCallBackHelper::DestroyInstance();
    host->Clear();
    player.Tick(0.02f);
    EXPECT_TRUE(calls.empty());
    // The step made a new receiver, which subscribed again with empty fields.
    auto* fresh = QXSDKCallBackHelper::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->delPurchaseTimeout);
    EXPECT_EQ(Subscriptions(), kExpectedSubscriptions);
}

TEST_F(QXSDKCallBackHelperTest, AThrowingDelegateCostsOnlyItself) {
    helper->delPurchaseTimeout = [](std::string) { throw std::runtime_error("game failed"); };
    platform::SendMessage(kReceiver, "PurchaseTimeoutCallBack", "p1");
    platform::SendMessage(kReceiver, "OnGetRedeemCallBack", "after");
    player.Tick(0.02f);
    EXPECT_EQ(calls, (Calls{"redeem(after)"}));
    EXPECT_TRUE(log.Contains("game failed"));
}

TEST_F(QXSDKCallBackHelperTest, AMessageOverTheBudgetIsDroppedUnread) {
    SdkSettings::maxMessageLength = 16;
    EXPECT_EQ(Deliver("OnGetRedeemCallBack", std::string(17, 'x')), Calls{});
    EXPECT_TRUE(log.Contains("over the limit"));
    EXPECT_EQ(Deliver("OnGetRedeemCallBack", std::string(16, 'x')),
              Calls{"redeem(" + std::string(16, 'x') + ")"});
}

TEST_F(QXSDKCallBackHelperTest, RewardedVideoFinishEarnsOnlyWithAFreshToken) {
    const long long now = 1'767'139'200;  // 2026-12-31 00:00:00 UTC
    host->SetAnswer(kSdk, "getRNtUTS", static_cast<long long>(now));
    struct Case {
        std::string token;
        Calls expected;
    };
    const std::vector<Case> table = {
        {Token(std::to_string(now)), {"earn(tag1)"}},
        {Token(std::to_string(now - 5)), {"earn(tag1)"}},
        {Token(std::to_string(now - 6)), {"notEarn(tag1)"}},
        {Token(std::to_string(now + 1)), {"notEarn(tag1)"}},
        {Token(" " + std::to_string(now - 1) + " "), {"earn(tag1)"}},
        {Token("-9223372036854775808"), {"notEarn(tag1)"}},
        {Token("x"), {"notEarn(tag1)"}},
        {Token(""), {"notEarn(tag1)"}},
        {CryptoRf().Encrypt("single_" + std::to_string(now)), {"notEarn(tag1)"}},
        {"", {"notEarn(tag1)"}},
        // Not Base64: caught, logged, not earned.
        {"%%not base64%%", {"notEarn(tag1)"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.token);
        host->SetAnswer(kSdk, "gEtDeTeSFRV", c.token);
        EXPECT_EQ(Deliver("OnRewardedVideoFinishCallBack", "tag1"), c.expected);
    }
    EXPECT_TRUE(log.Contains("RewardTokenCheck"));
    // The key never reaches the log.
    for (const auto& line : log.Texts())
        EXPECT_EQ(line.find(SdkSettings::rewardTokenKey), std::string::npos);

    EXPECT_EQ(Deliver("OnRewardedVideoFailCallBack", "tag2"), Calls{"notEarn(tag2)"});
}

TEST_F(QXSDKCallBackHelperTest, WithoutNetworkTimeTheDeviceClockDecides) {
    const long long device = 1'767'139'200;
    host->SetAnswer(kSdk, "getRNtUTS", static_cast<long long>(0));
    int reads = 0;
    RewardTokenCheck::SetDeviceClock([&] {
        ++reads;
        return device * 1000 + 999;  // the milliseconds are dropped
    });
    host->SetAnswer(kSdk, "gEtDeTeSFRV", Token(std::to_string(device - 5)));
    EXPECT_EQ(Deliver("OnRewardedVideoFinishCallBack", "t"), Calls{"earn(t)"});
    host->SetAnswer(kSdk, "gEtDeTeSFRV", Token(std::to_string(device + 1)));
    EXPECT_EQ(Deliver("OnRewardedVideoFinishCallBack", "t"), Calls{"notEarn(t)"});
    EXPECT_EQ(reads, 2);

    // With network time the device clock is not read.
    host->SetAnswer(kSdk, "getRNtUTS", static_cast<long long>(device + 100));
    host->SetAnswer(kSdk, "gEtDeTeSFRV", Token(std::to_string(device + 98)));
    EXPECT_EQ(Deliver("OnRewardedVideoFinishCallBack", "t"), Calls{"earn(t)"});
    EXPECT_EQ(reads, 2);
}

TEST_F(QXSDKCallBackHelperTest, WithoutTheSdkAFinishIsNotEarned) {
    platform::JavaBridge::SetAndroid(false);
    EXPECT_EQ(Deliver("OnRewardedVideoFinishCallBack", "t"), Calls{"notEarn(t)"});
    EXPECT_TRUE(log.Contains("RewardTokenCheck: reward not earned"));
}
