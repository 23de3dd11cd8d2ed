#pragma once
// The callback types of the SDK bridge, declared beside QXSDK without a
// namespace: one SdkDelegate per SDK event signature. The subscription
// operations of QXSDK take them (only the bound method's name reaches the
// SDK), and the callback receiver's delegate fields hold them. A comment gives
// each parameter's meaning where the type has parameters.

#include <string>

#include "sdk/sdk_delegate.h"

using dellocalvideocloseCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delBannerShowCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delBannerFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delBannerClickCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delshowAdCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delcloseAdCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delclickAdCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookLoginSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookLoginFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookReqPublishPermissionSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookReqPublishPermissionFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookGetFriendsImageFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookShareSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookShareFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookInviteSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookInviteFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFacebookGetGameFriendsFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFireBaseDownloadFileSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFireBaseGetMetaDataFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delFireBaseInfoboxGetUpdateFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delGoogleLoginSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delGoogleLoginFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delAppleLoginSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delAppleLoginFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;

// (std::string adtype)
using delfetchSuccessAdCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string adtype)
using delfetchFailedAdCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string vediotag)
using delfinshRewardedVedioCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string vediotag)
using delnotfinshRewardedVedioCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string filePath)
using delFacebookGetFriendsImageSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string filePath)
using delSelectAlbumSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string data)
using delFacebookGetGameFriendsSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string data)
using delFireBaseGetScoresSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string data)
using delFireBaseGetMetaDataSuccessCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string data)
using delFireBaseInfoboxGetUpdateSuccessCallBack =
    TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string data)
using delOnNewIntentCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string userid)
using delFireBaseGetScoresFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string errorCode)
using delFireBaseDownloadFileFailedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nNeedDownload)
using delFireBaseIsNeedDownloadFileCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (int nNeedUpdate)
using delFireBaseInfoboxIsNeedUpdateCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<int>;
// (std::string deeplinkurl)
using delTenjinDeepLinkCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (int shouldshow, std::string privacyUrl, std::string vendorUrl)
using delShowGDPRDialogCallBack =
    TOLVANE::Tools::Wrapper::SdkDelegate<int, std::string, std::string>;
// (int nSuc, std::string jsonData)
using delGetGameCenterScoresCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<int, std::string>;
// (std::string nSucJsonData)
using delGetUserInfoCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delGetGlobalLeaderBoardCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delGetLocalLeaderBoardCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delGetFriendsLeaderBoardCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delActiveRankClaimRewardCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delGetActiveTimeAndRankCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delJoinActiveCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string nSucJsonData)
using delActiveUploadScoreCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string jsonData)
using delUseRedeemCallback = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string purchaseid, int ifpurchase_success, int isRestore)
using delpurchaseCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string, int, int>;
// (std::string ret_purchaseid, std::string currencyshortname, std::string productprice, int
// ifgetproduct_success)
using delgetProductPriceCallBack =
    TOLVANE::Tools::Wrapper::SdkDelegate<std::string, std::string, std::string, int>;
// (std::string purchaseid)
using delpurchaseTimeoutCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;
// (std::string purchaseid, int ifpurchase_success, std::string customData, std::string orderid, int
// isRestore)
using delpurchaseCustomCallBack =
    TOLVANE::Tools::Wrapper::SdkDelegate<std::string, int, std::string, std::string, int>;
// (std::string purchaseid, int ifpurchase_success, int isRestore, std::string purchaseTimems)
using delpurchaseCallBackTime =
    TOLVANE::Tools::Wrapper::SdkDelegate<std::string, int, int, std::string>;
