#pragma once
// QXSDKCallBackHelper: the component that receives the Android SDK's
// callbacks. When created it subscribes 31 of its message methods with the SDK,
// naming its own scene object ("QXSDKCallBackHelper" under the
// "QXSDKMonoSingleton" root) as the receiver. The SDK delivers each event as a
// message with one text to that method; the method parses the text and queues
// the call of the matching delegate field on QXSDKLoom, whose next frame step
// invokes the field of the current receiver if the game has set it (the field
// is read then, not when the message arrived). A receiver destroyed meanwhile
// is recreated by that step (subscribing again, with empty fields) and the call
// is dropped. A duplicate receiver subscribes nothing.
//
// Malformed texts are read as forgivingly as the SDK's formats allow: a bad
// int field counts as 0 (logged), a message too short for its fields is logged
// and dropped, a message over SdkSettings::maxMessageLength is logged and
// dropped, and a rewarded-video finish whose token cannot be checked is "not
// earned".
//
// Threading: main thread only - the SDK's messages, the delegate fields and the
// queued calls all live there.

#include <string>
#include <string_view>

#include "sdk/qxsdk_delegates.h"
#include "sdk/qxsdk_mono_singleton.h"

namespace TOLVANE::QXSDKFramework {

class QXSDKCallBackHelper : public QXSDKMonoSingleton<QXSDKCallBackHelper> {
  public:
    template <class... A>
    using Delegate = TOLVANE::Tools::Wrapper::SdkDelegate<A...>;

    // Nested callback types: where the outer types of the same name take a
    // text, these take the parsed int (and the rest of the text).
    using delloadFullScreenAdSuccessCallBack = Delegate<std::string>;       // (adtype)
    using delloadFullScreenAdFailedCallBack = Delegate<std::string>;        // (adtype)
    using delFireBaseDownloadFileFailedCallBackEx = Delegate<std::string>;  // (errorCode)
    using delFireBaseIsNeedDownloadFileCallBackEx = Delegate<int>;          // (nNeedDownload)
    using delActiveRankClaimRewardCallbackEx = Delegate<int, std::string>;  // (nSuc, jsonData)
    using delGetActiveTimeAndRankCallbackEx = Delegate<int, std::string>;   // (nSuc, jsonData)
    using delJoinActiveCallbackEx = Delegate<int, std::string>;             // (nSuc, jsonData)
    using delActiveUploadScoreCallbackEx = Delegate<int, std::string>;      // (nSuc, jsonData)

    QXSDKCallBackHelper();

    // The delegate fields the game sets; all empty at creation.
    delpurchaseCustomCallBack delPurchaseCustom;
    delpurchaseTimeoutCallBack delPurchaseTimeout;
    delgetProductPriceCallBack delGetPrice;
    delBannerShowCallBack delBannerShow;
    delBannerFailedCallBack delBannerFailed;
    delBannerClickCallBack delBannerClick;
    delshowAdCallBack delFullScreenAdShow;
    delcloseAdCallBack delFullScreenAdClose;
    delclickAdCallBack delFullScreenAdClick;
    delloadFullScreenAdSuccessCallBack delFullScreenAdLoadSuccess;
    delloadFullScreenAdFailedCallBack delFullScreenAdLoadFailed;
    delfinshRewardedVedioCallBack delRewardVideoShouldEarnReward;
    delnotfinshRewardedVedioCallBack delRewardVideoNotEarnReward;
    delFacebookLoginSuccessCallBack delFacebookLoginSuccess;
    delFacebookLoginFailedCallBack delFacebookLoginFailed;
    delFacebookGetFriendsImageSuccessCallBack delFacebookHeadImageLoadSuccess;
    delFacebookGetFriendsImageFailedCallBack delFacebookHeadImageLoadFailed;
    delGoogleLoginSuccessCallBack delGoogleLoginSuccess;
    delGoogleLoginFailedCallBack delGoogleLoginFailed;
    delAppleLoginSuccessCallBack delAppleLoginSuccess;
    delAppleLoginFailedCallBack delAppleLoginFailed;
    delFireBaseDownloadFileSuccessCallBack delFirebaseDownloadFileSuccess;
    delFireBaseDownloadFileFailedCallBackEx delFirebaseDownloadFileFailed;
    delFireBaseGetMetaDataSuccessCallBack delFirebaseGetMetaDataSuccess;
    delFireBaseGetMetaDataFailedCallBack delFirebaseGetMetaDataFailed;
    delFireBaseIsNeedDownloadFileCallBackEx delFirebaseIsNeedDownloadFile;
    delShowGDPRDialogCallBack delGDPR;
    delActiveRankClaimRewardCallbackEx delRankTryClaimReward;
    delGetActiveTimeAndRankCallbackEx delRankGetActiveTime;
    delJoinActiveCallbackEx delRankJoin;
    delActiveUploadScoreCallbackEx delRankUploadScore;
    delUseRedeemCallback delUseRedeem;
    delOnNewIntentCallback delNewIntent;

    // The singleton hook: subscribes the callbacks (the first copy only).
    void Init() override;
    // The 31 subscriptions, naming this receiver's scene object.
    void RegistCallBacks();

    // Message methods (the SDK calls them by name through SendMessage).
    void PurchaseCallBack(std::string_view retstr);
    void PurchaseTimeoutCallBack(std::string_view purchaseid);
    void GetPriceCallBack(std::string_view retstr);
    void PurchaseNoUseCallBack(std::string_view retstr);
    void BannerShowCallBack();
    void BannerFailedCallBack();
    void BannerClickCallBack();
    void OnBigAdStartCallBack();
    void OnBigAdCloseCallBack();
    void OnBigAdClickCallBack();
    void OnFullScreenAdLoadSuccessCallBack(std::string_view adtype);
    void OnFullScreenAdLoadFailedCallBack(std::string_view adtype);
    void OnRewardedVideoFinishCallBack(std::string_view videoTag);
    void OnRewardedVideoFailCallBack(std::string_view videoTag);
    void OnFacebookLoginSuccessCallBack();
    void OnFacebookLoginFailedCallBack();
    void OnFacebookLoadHeadImageSuccessCallback(std::string_view filePath);
    void OnFacebookLoadHeadImageFailedCallback();
    void OnGoogleLoginSuccessCallBack();
    void OnGoogleLoginFailedCallBack();
    void OnAppleLoginSuccessCallBack();
    void OnAppleLoginFailedCallBack();
    void OnFirebaseDownloadFileSuccessCallBack();
    void OnFirebaseDownloadFileFailedCallBack(std::string_view errorCode);
    void OnFirebaseGetMetaDataSuccessCallBack(std::string_view data);
    void OnFirebaseGetMetaDataFailedCallBack();
    void OnFirebaeIsNeedDownloadFileCallBack(std::string_view sNeedDownload);
    void SetGDPRCallBack(std::string_view retstr);
    void OnActiveRankClaimRewardCallBack(std::string_view nSucJsonData);
    void OnActiveRankGetActiveTimeCallBack(std::string_view nSucJsonData);
    void OnActiveRankJoinCallBack(std::string_view nSucJsonData);
    void OnActiveRankUploadScoreCallBack(std::string_view nSucJsonData);
    void OnGetRedeemCallBack(std::string_view str);
    void OnNewIntentCallBack(std::string_view data);
};

}  // namespace TOLVANE::QXSDKFramework
