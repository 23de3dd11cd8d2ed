/*
 * Runs the QXSDK callback setters, the version check and the ANR query against a recording Java
 * host, then compares the calls that reached Java and the lines that were logged with fixed
 * expectations. A setter turns each callback into an event number, a receiver and a method name,
 * sent through sbUCBFns and read back with Subscriptions(). The tests work on the inherited host
 * and log, so a step that reuses them clears them first. The version given to SetSdkVersion
 * decides both the comparison results and whether getANRResult asks Java at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/qxsdk.h"
#include "sdk_test_util.h"

using sdktest::kSdk;
using sdktest::Subscription;
using TOLVANE::Tools::Wrapper::QXSDK;
using TOLVANE::Tools::Wrapper::SdkDelegate;

namespace {

// Adds nothing to SdkTest; it only gives these tests their own suite name. The host, log,
// Subscriptions() and SetSdkVersion() used below are inherited.
class QXSDKSubscriptionTest : public sdktest::SdkTest {};

// A callback bound to the message method `name`.
template <class D>
D Named(const char* name) {
    // The generic lambda takes any arguments, so one helper fits delegate types with different
    // signatures. Its empty body is enough, because the tests look at the bound method name and
    // never run the callback.
    return D::Method(name, [](auto&&...) {});
}

// Events an operation subscribes, with the method names m1, m2, m3.
struct SubscriptionRow {
    const char* name;
    // Holds the setter call back until the loop has cleared the host, so a row's subscriptions are
    // not mixed with those of the row before.
    std::function<void()> call;
    // Position matters: entry 0 is paired with m1, entry 1 with m2, and so on. The list therefore
    // follows the order in which the setter subscribes, not numeric order.
    std::vector<int> events;
};

}  // namespace

TEST_F(QXSDKSubscriptionTest, EveryOperationSubscribesItsEventsInOrder) {
    // The row lambdas capture this string by reference, so it has to outlive the loop that calls
    // them. It is also the receiver expected in each subscription.
    const std::string o = "Receiver";
    const std::vector<SubscriptionRow> rows = {
        {"localVideo",
         [&] { QXSDK::setLocalVideoCallBackName(o, Named<dellocalvideocloseCallBack>("m1")); },
         {29}},
        {"bannerShow",
         [&] { QXSDK::setBannerShowCallBack(o, Named<delBannerShowCallBack>("m1")); },
         {67}},
        {"bannerFailed",
         [&] { QXSDK::setBannerFailedCallBack(o, Named<delBannerFailedCallBack>("m1")); },
         {70}},
        {"bannerClick",
         [&] { QXSDK::setBannerClickCallBack(o, Named<delBannerClickCallBack>("m1")); },
         {73}},
        {"adShowCloseClick",
         [&] {
             QXSDK::setAdShowCloseClickCallBack(o, Named<delshowAdCallBack>("m1"),
                                                Named<delcloseAdCallBack>("m2"),
                                                Named<delclickAdCallBack>("m3"));
         },
         {6, 7, 50}},
        {"adFetch",
         [&] {
             // The success callback comes first and maps to the higher number, so the expected
             // order is 54 with m1, then 53 with m2. Sorting the events would break this row.
             QXSDK::setAdFetchCallBack(o, Named<delfetchSuccessAdCallBack>("m1"),
                                       Named<delfetchFailedAdCallBack>("m2"));
         },
         {54, 53}},
        {"rewardVideo",
         [&] {
             QXSDK::setRewardVedioCallBack(o, Named<delfinshRewardedVedioCallBack>("m1"),
                                           Named<delnotfinshRewardedVedioCallBack>("m2"));
         },
         {10, 11}},
        {"facebookLogin",
         [&] {
             QXSDK::setFacebookLoginCallBack(o, Named<delFacebookLoginSuccessCallBack>("m1"),
                                             Named<delFacebookLoginFailedCallBack>("m2"));
         },
         {23, 24}},
        {"facebookPublish",
         [&] {
             QXSDK::setFacebookReqPublishPermissionCallBack(
                 o, Named<delFacebookReqPublishPermissionSuccessCallBack>("m1"),
                 Named<delFacebookReqPublishPermissionFailedCallBack>("m2"));
         },
         {30, 31}},
        {"facebookImage",
         [&] {
             QXSDK::setFacebookGetFriendsImageCallBack(
                 o, Named<delFacebookGetFriendsImageSuccessCallBack>("m1"),
                 Named<delFacebookGetFriendsImageFailedCallBack>("m2"));
         },
         {48, 49}},
        {"facebookShare",
         [&] {
             QXSDK::setFacebookShareCallBack(o, Named<delFacebookShareSuccessCallBack>("m1"),
                                             Named<delFacebookShareFailedCallBack>("m2"));
         },
         {25, 26}},
        {"facebookInvite",
         [&] {
             QXSDK::setFacebookInviteCallBack(o, Named<delFacebookInviteSuccessCallBack>("m1"),
                                              Named<delFacebookInviteFailedCallBack>("m2"));
         },
         {27, 28}},
        {"facebookFriends",
         [&] {
             QXSDK::setFacebookGetGameFriendsCallBack(
                 o, Named<delFacebookGetGameFriendsSuccessCallBack>("m1"),
                 Named<delFacebookGetGameFriendsFailedCallBack>("m2"));
         },
         {71, 72}},
        {"firebaseScores",
         [&] {
             QXSDK::setFireBaseGetScoresCallBack(o,
                                                 Named<delFireBaseGetScoresSuccessCallBack>("m1"),
                                                 Named<delFireBaseGetScoresFailedCallBack>("m2"));
         },
         {55, 56}},
        {"firebaseDownload",
         [&] {
             QXSDK::setFireBaseDownloadFileCallBack(
                 o, Named<delFireBaseDownloadFileSuccessCallBack>("m1"),
                 Named<delFireBaseDownloadFileFailedCallBack>("m2"));
         },
         {57, 58}},
        {"firebaseDownloadText",
         [&] {
             // This overload takes the failure handler as a plain method name. The result must
             // equal that of the delegate form above: 57 with m1 and 58 with m2.
             QXSDK::setFireBaseDownloadFileCallBack(
                 o, Named<delFireBaseDownloadFileSuccessCallBack>("m1"), std::string("m2"));
         },
         {57, 58}},
        {"firebaseMeta",
         [&] {
             QXSDK::setFireBaseGetMetaDataCallBack(
                 o, Named<delFireBaseGetMetaDataSuccessCallBack>("m1"),
                 Named<delFireBaseGetMetaDataFailedCallBack>("m2"));
         },
         {59, 60}},
        {"firebaseNeed",
         [&] {
             QXSDK::setFireBaseIsNeedDownloadFileCallBack(
                 o, Named<delFireBaseIsNeedDownloadFileCallBack>("m1"));
         },
         {61}},
        {"firebaseNeedText",
         [&] { QXSDK::setFireBaseIsNeedDownloadFileCallBack(o, std::string("m1")); },
         {61}},
        {"infoboxGet",
         [&] {
             QXSDK::setFireBaseInfoboxGetUpdateCallBack(
                 o, Named<delFireBaseInfoboxGetUpdateSuccessCallBack>("m1"),
                 Named<delFireBaseInfoboxGetUpdateFailedCallBack>("m2"));
         },
         {63, 64}},
        {"infoboxNeed",
         [&] {
             QXSDK::setFireBaseInfoboxIsNeedUpdateCallBack(
                 o, Named<delFireBaseInfoboxIsNeedUpdateCallBack>("m1"));
         },
         {62}},
        {"album",
         [&] { QXSDK::setSelectAlbumCallBack(o, Named<delSelectAlbumSuccessCallBack>("m1")); },
         {65}},
        {"tenjin",
         [&] { QXSDK::setTenjinDeepLinkCallBack(o, Named<delTenjinDeepLinkCallBack>("m1")); },
         {66}},
        {"gdpr", [&] { QXSDK::setShowGDPRDialogCallBack_android(o, "m1"); }, {68}},
        {"gameCenter", [&] { QXSDK::setGetGameCenterScoresCallBack_android(o, "m1"); }, {69}},
        {"googleLogin",
         [&] {
             QXSDK::setGoogleLoginCallBack(o, Named<delGoogleLoginSuccessCallBack>("m1"),
                                           Named<delGoogleLoginFailedCallBack>("m2"));
         },
         {75, 76}},
        {"userInfo",
         [&] { QXSDK::setGetUserInfoCallBack(o, Named<delGetUserInfoCallback>("m1")); },
         {77}},
        {"global",
         [&] {
             QXSDK::setGetGlobalLeaderBoardCallBack(o,
                                                    Named<delGetGlobalLeaderBoardCallback>("m1"));
         },
         {78}},
        {"local",
         [&] {
             QXSDK::setGetLocalLeaderBoardCallBack(o, Named<delGetLocalLeaderBoardCallback>("m1"));
         },
         {79}},
        {"friends",
         [&] {
             QXSDK::setGetFriendsLeaderBoardCallBack(o,
                                                     Named<delGetFriendsLeaderBoardCallback>("m1"));
         },
         {80}},
        {"claim",
         [&] {
             QXSDK::setActiveRankClaimRewardCallBack(o,
                                                     Named<delActiveRankClaimRewardCallback>("m1"));
         },
         {81}},
        {"claimText", [&] { QXSDK::setActiveRankClaimRewardCallBack(o, std::string("m1")); }, {81}},
        {"activeTime",
         [&] {
             QXSDK::setGetActiveTimeRankCallBack(o, Named<delGetActiveTimeAndRankCallback>("m1"));
         },
         {82}},
        {"activeTimeText",
         [&] { QXSDK::setGetActiveTimeRankCallBack(o, std::string("m1")); },
         {82}},
        {"join",
         [&] { QXSDK::setJoinActiveCallBack(o, Named<delJoinActiveCallback>("m1")); },
         {83}},
        {"joinText", [&] { QXSDK::setJoinActiveCallBack(o, std::string("m1")); }, {83}},
        {"upload",
         [&] { QXSDK::setActiveUploadScoreCallBack(o, Named<delActiveUploadScoreCallback>("m1")); },
         {84}},
        {"uploadText", [&] { QXSDK::setActiveUploadScoreCallBack(o, std::string("m1")); }, {84}},
        {"redeem",
         [&] { QXSDK::setUseRedeemCallBack(o, Named<delUseRedeemCallback>("m1")); },
         {85}},
        {"newIntent",
         [&] { QXSDK::setOnNewIntentCallBack(o, Named<delOnNewIntentCallback>("m1")); },
         {86}},
        {"purchase", [&] { QXSDK::setPurchaseSuccCallBack_android(o, "m1", "m2"); }, {2, 1}},
        {"purchaseTimeout",
         [&] { QXSDK::setPurchaseSuccCallBack_android(o, "m1", "m2", "m3"); },
         {2, 1, 87}},
        {"purchaseOrder",
         [&] { QXSDK::setPurchaseOrderSuccCallBack_android(o, "m1", "m2"); },
         {74, 1}},
        {"purchaseCustom",
         [&] { QXSDK::setPurchaseCustomSuccCallBack_android(o, "m1", "m2"); },
         {88, 1}},
        {"purchaseCustomTimeout",
         [&] { QXSDK::setPurchaseCustomSuccCallBack_android(o, "m1", "m2", "m3"); },
         {88, 1, 87}},
    };
    for (const auto& row : rows) {
        // Adds the row name to a failure message; without it a mismatch inside the loop would not
        // tell which setter caused it.
        SCOPED_TRACE(row.name);
        host->Clear();
        row.call();
        std::vector<Subscription> expected;
        // Method names count from 1 while the index counts from 0. For the events {2, 1, 87} this
        // builds (2, o, m1), (1, o, m2) and (87, o, m3).
        for (std::size_t i = 0; i < row.events.size(); ++i)
            expected.emplace_back(row.events[i], o, "m" + std::to_string(i + 1));
        // Comparing whole vectors checks the count and the order too, so an extra, missing or
        // swapped subscription fails the row.
        EXPECT_EQ(Subscriptions(), expected);
        // Looks at the raw calls for what the comparison above does not spell out: the class
        // called, the event number travelling as a Java int, and a void result type.
        for (const auto& call : host->CallsTo("sbUCBFns")) {
            EXPECT_EQ(call.className, kSdk);
            EXPECT_EQ(platform::TypeOf(call.args[0]), platform::JavaType::Int);
            EXPECT_EQ(call.resultType, platform::JavaType::Void);
        }
    }
    // The log is not cleared between rows, so this one check covers all of them.
    EXPECT_TRUE(log.Lines().empty());
}

// The setters for the other platform must leave Java alone even when they are given valid, named
// callbacks while Android is on.
TEST_F(QXSDKSubscriptionTest, IosFormsSubscribeNothing) {
    QXSDK::setShowGDPRDialogCallBack_ios(Named<delShowGDPRDialogCallBack>("m1"));
    QXSDK::setGetGameCenterScoresCallBack_ios(Named<delGetGameCenterScoresCallBack>("m1"));
    QXSDK::setAppleIDLoginCallBack(Named<delAppleLoginSuccessCallBack>("m1"),
                                   Named<delAppleLoginFailedCallBack>("m2"));
    QXSDK::setPurchaseSuccCallBack_IOS(Named<delpurchaseCallBack>("m1"),
                                       Named<delgetProductPriceCallBack>("m2"));
    QXSDK::setPurchaseSuccCustomCallBack_IOS(Named<delpurchaseCustomCallBack>("m1"),
                                             Named<delgetProductPriceCallBack>("m2"),
                                             Named<delpurchaseTimeoutCallBack>("m3"));
    QXSDK::setPurchaseSuccCallBackTime_IOS(Named<delpurchaseCallBackTime>("m1"),
                                           Named<delgetProductPriceCallBack>("m2"));
    // Calls() is not limited to one method name, so a call to anything else in Java would fail
    // here as well.
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(QXSDKSubscriptionTest, ACallbackThatNamesNoMethodStopsTheRestAndIsLogged) {
    // A null second callback: the first event stays subscribed, the rest are skipped.
    QXSDK::setAdShowCloseClickCallBack("R", Named<delshowAdCallBack>("show"), nullptr,
                                       Named<delclickAdCallBack>("click"));
    // The third callback is valid, yet 50 is absent: the failure at the null one leaves the setter
    // at once. What was subscribed before it is not rolled back.
    EXPECT_EQ(Subscriptions(), (std::vector<Subscription>{{6, "R", "show"}}));
    EXPECT_TRUE(
        log.Contains("Error when QuenmarkIAPSDK.setAdShowCloseClickCallBack:Object "
                     "reference not set to an instance of an object"));

    // A lambda bound to no message method gives the SDK nothing to call.
    host->Clear();
    log.Clear();
    // Here the first callback is the unusable one, so even the valid second is never reached and
    // no event at all is subscribed.
    QXSDK::setAdFetchCallBack(
        "R", [](std::string) {}, Named<delfetchFailedAdCallBack>("f"));
    EXPECT_TRUE(Subscriptions().empty());
    EXPECT_EQ(log.Count("Error when QuenmarkIAPSDK.setAdFetchCallBack:"), 1u);
}

TEST_F(QXSDKSubscriptionTest, AJavaFailureOfOneSubscriptionIsLoggedAndTheNextIsStillMade) {
    // The exception applies to the method, not to one call, so both subscriptions made by the
    // setter below fail.
    host->SetException(kSdk, "sbUCBFns", "java.lang.RuntimeException: busy");
    QXSDK::setRewardVedioCallBack("R", Named<delfinshRewardedVedioCallBack>("a"),
                                  Named<delnotfinshRewardedVedioCallBack>("b"));
    // A call that throws is still recorded, which lets the test count attempts: two, although
    // neither succeeded.
    EXPECT_EQ(host->CallsTo("sbUCBFns").size(), 2u);
    EXPECT_EQ(log.Count("Error when QuenmarkIAPSDK.subscribeCallBackFunctions:java.lang."
                        "RuntimeException: busy"),
              2u);
    // The error is caught and logged inside subscribeCallBackFunctions, so the setter never sees
    // it and goes on to its second event. An unusable callback, by contrast, is logged under the
    // setter's own name.
    EXPECT_FALSE(log.Contains("setRewardVedioCallBack"));

    // Off Android the subscription is logged, never raised.
    log.Clear();
    platform::JavaBridge::SetAndroid(false);
    // This call swallows the failure, while plain wrappers such as getDeviceID throw
    // NullReferenceError when Android is off.
    EXPECT_NO_THROW(QXSDK::subscribeCallBackFunctions(10, "R", "a"));
    EXPECT_TRUE(log.Contains("Error when QuenmarkIAPSDK.subscribeCallBackFunctions:"));
}

TEST_F(QXSDKSubscriptionTest, VersionsCompareNumericallyWithMissingPartsAsZero) {
    struct Row {
        const char* sdk;
        const char* ver;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"v2.8.7.0", "v2.8.7.0", true}, {"v2.8.7.0", "2.8.8", false}, {"v2.8.7.0", "2.8", true},
        {"v2.8.7.0", "3", false},       {"3.5", "3.5.2", false},      {"3.5.2", "3.5", true},
        {"3", "3.0.0", true},           {"3", "3.0.1", false},        {"v3.10", "3.9", true},
        {"2.8.6", "v2.8.7.0", false},   {" 3.6 ", "3.6", true},       {"+3.6", "3.6", true},
    };
    for (const auto& row : rows) {
        SetSdkVersion(row.sdk);
        EXPECT_EQ(QXSDK::isQXSDKVersionUpperEqual(row.ver), row.expected)
            << row.sdk << " vs " << row.ver;
    }
    // A false result is an ordinary answer here and must not leave an error in the log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(QXSDKSubscriptionTest, AnUnreadablePartOrVersionLogsAndGivesFalse) {
    // A letter in a part, an empty part, nothing after the v, and a number beyond the 32-bit limit
    // of 2147483647. The last would beat 2.8 if it were read, so false shows that it was rejected.
    // An absent trailing part is zero, but an empty one between dots is an error.
    for (const char* sdk : {"2.7a", "2..8", "v", "2.99999999999"}) {
        log.Clear();
        SetSdkVersion(sdk);
        EXPECT_FALSE(QXSDK::isQXSDKVersionUpperEqual("v2.8")) << sdk;
        // The message carries the requested version, not the unreadable SDK one, and without its
        // v: v2.8 is logged as 2.8.
        EXPECT_TRUE(log.Contains(
            "-----isQXSDKVersionUpperEqual-----Invalid params on [isQXSDKVersionUpperEqual]:2.8"))
            << sdk;
    }
    // A failed read (a Java failure, a null answer, no SDK) is false, not an error.
    log.Clear();
    host->SetException(kSdk, "getSDKVersion", "java.lang.NullPointerException");
    EXPECT_FALSE(QXSDK::isQXSDKVersionUpperEqual("1"));
    host->SetAnswer(kSdk, "getSDKVersion", std::monostate{});
    EXPECT_FALSE(QXSDK::isQXSDKVersionUpperEqual("1"));
    platform::JavaBridge::SetAndroid(false);
    EXPECT_FALSE(QXSDK::isQXSDKVersionUpperEqual("1"));
    // The log was cleared once before the three reads, so the total of 3 means one line for each.
    // The wording differs from the one used for unreadable versions.
    EXPECT_EQ(log.Count("-----isQXSDKVersionUpperEqual-----Cannot read the SDK version"), 3u);
}

TEST_F(QXSDKSubscriptionTest, TheAnrResultIsAskedForFromSdk352On) {
    // The answer is ready for old versions too, so an empty result below can only come from the
    // version gate. It is set once and must survive the Clear() calls in both loops.
    host->SetAnswer(kSdk, "getArRlt", std::string("anr:main"));
    // A bare 3.5 counts as 3.5.0, which is below 3.5.2, so it belongs with the older versions.
    for (const char* older : {"3.5.1", "v3.4.9", "3.5"}) {
        host->Clear();
        SetSdkVersion(older);
        EXPECT_EQ(QXSDK::getANRResult(), "") << older;
        // An empty string alone could also be Java's answer; this proves that Java was not asked.
        EXPECT_TRUE(host->CallsTo("getArRlt").empty()) << older;
    }
    for (const char* newer : {"3.5.2", "v3.5.2.0", "3.6"}) {
        host->Clear();
        SetSdkVersion(newer);
        EXPECT_EQ(QXSDK::getANRResult(), "anr:main") << newer;
        EXPECT_EQ(host->CallsTo("getArRlt").size(), 1u) << newer;
    }
}
