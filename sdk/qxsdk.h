/*
 * Gives game code one static entry point per SDK service: ads, purchases, logins, sharing,
 * analytics, cloud files, leaderboards, consent and notifications. A call goes down through a
 * class handle to a Java static method, and a direct answer comes back as the return value. Slower
 * answers come up another way, as events delivered to a scene object's method by name. The numeric
 * event kinds tie the two directions together: a setter names the receiver for a kind, and the
 * Java side later reports with that kind. So a receiver has to be subscribed before the operation
 * that triggers its event is started. The class holds no data members besides constants, so there
 * is no object to create or pass around.
 */
#pragma once
// QXSDK: the wrapper of the maker's Android SDK, one static operation per SDK
// call. Each is thin: it puts its arguments in order into one static call on
// `com.zarp.sdk.base.QXSDK` (or the class a group names) through SdkJavaCall
// and maps the result (a bool is the Java int result being 1). Off Android
// there is no class handle and a call raises NullReferenceError; a failure on
// the Java side raises JavaException. Only the subscription operations catch
// errors: they log "Error when QuenmarkIAPSDK.<operation>:<message>".
//
// The subscription operations tell the SDK, per event kind (CALLBACK_TYPE_),
// which scene object and which of its message methods receives the event; a
// callback passes only the name of the method it is bound to.
//
// The groups are defined in qxsdk.cpp (device, advertising, subscriptions,
// version), qxsdk_purchase_calls.cpp, qxsdk_analytics_calls.cpp,
// qxsdk_service_calls.cpp and qxsdk_consent_notification_calls.cpp.
//
// Threading: every operation may be called from any thread (the bridge
// attaches the calling thread).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/java/java_class.h"
#include "sdk/qxsdk_delegates.h"

namespace TOLVANE::Tools::Wrapper {

// Everything here is static, so an instance would carry nothing. Parameter and return types are
// part of the contract with Java and not just a C++ choice: JNI finds a method by its exact
// signature, where int is I, long is J, float is F and boolean is Z. This is why many yes/no
// values travel as int.
class QXSDK {
  public:
    // The name is in dotted form, as Java source writes it. JNI's own FindClass takes slashes
    // instead (com/zarp/sdk/base/QXSDK), so the text can't be handed to that function as it
    // stands. It has to match the Java package and class letter for letter, since the lookup
    // happens at run time and the C++ compiler can't check it.
    static constexpr const char* kQXSDKClass = "com.zarp.sdk.base.QXSDK";
    // A second Java class with its own handle, from getJavaTolvaneToolsClass. Both classes are
    // reached by name alone, which a Java shrinker can't see, so a build that shrinks or renames
    // code needs keep rules for them and for the methods called on them.
    static constexpr const char* kTolvaneToolsClass = "com.tolvane.tools.TolvaneTools";

    // Event kinds the SDK reports, as the SDK numbers them.
    static constexpr int CALLBACK_TYPE_NOT_DEFINED = 0;
    // These values are shared with the Java side, so a constant may be renamed here but not
    // renumbered. The numbers jump from 7 to 10, from 11 to 23 and from 31 to 48; don't close
    // these gaps or treat the kinds as a dense array index.
    static constexpr int CALLBACK_TYPE_FETCH_PRICE = 1;
    // Purchase kinds are not next to each other: this is 2, while PURCHASE_ORDER is 74 and the
    // timeout, custom and time kinds are 87, 88 and 89. A range test on the number would therefore
    // miss some of them.
    static constexpr int CALLBACK_TYPE_PURCHASE = 2;
    static constexpr int CALLBACK_TYPE_AUDIO_START = 3;
    static constexpr int CALLBACK_TYPE_AUDIO_FINISHED = 4;
    static constexpr int CALLBACK_TYPE_NATIVE_TEST_FUNCTION = 5;
    // Show and hide are 6 and 7, but the matching click kind is 50. Banners have kinds of their
    // own (67, 70 and 73), so a receiver for this kind is not thereby subscribed to the banner
    // ones.
    static constexpr int CALLBACK_TYPE_ADS_SHOW = 6;
    static constexpr int CALLBACK_TYPE_ADS_HIDE = 7;
    // The reward video has two outcomes with separate kinds, 10 and 11, and setRewardVedioCallBack
    // takes a callback for each. Code that grants a reward belongs in the receiver of this one.
    static constexpr int CALLBACK_TYPE_REWARDADS_FINISHED = 10;
    static constexpr int CALLBACK_TYPE_REWARDADS_INTERRUPT = 11;
    // The Facebook outcomes come in pairs with success on the lower number. Parity doesn't tell
    // the outcome, though: success is odd at 23 and even at 30, because LOCALVIDEOS_CLOSED takes
    // 29 in between. Compare against the named constants.
    static constexpr int CALLBACK_TYPE_FACEBOOK_LOGINSUCCESS = 23;
    static constexpr int CALLBACK_TYPE_FACEBOOK_LOGINFAILED = 24;
    static constexpr int CALLBACK_TYPE_FACEBOOK_SHARESUCCESS = 25;
    static constexpr int CALLBACK_TYPE_FACEBOOK_SHAREFAILED = 26;
    static constexpr int CALLBACK_TYPE_FACEBOOK_INVITESUCCESS = 27;
    static constexpr int CALLBACK_TYPE_FACEBOOK_INVITEFAILED = 28;
    static constexpr int CALLBACK_TYPE_LOCALVIDEOS_CLOSED = 29;
    static constexpr int CALLBACK_TYPE_FACEBOOK_REQPUBLISHPERMISSIONSUCCESS = 30;
    static constexpr int CALLBACK_TYPE_FACEBOOK_REQPUBLISHPERMISSIONFAILED = 31;
    static constexpr int CALLBACK_TYPE_FACEBOOK_GETFRIENDSIMAGESUCCESS = 48;
    static constexpr int CALLBACK_TYPE_FACEBOOK_GETFRIENDSIMAGEFAILED = 49;
    static constexpr int CALLBACK_TYPE_ADS_CLICK = 50;
    static constexpr int CALLBACK_TYPE_BACKPRESSED = 51;
    static constexpr int CALLBACK_TYPE_NETWORKSTATECHANGED = 52;
    // Failure comes first here (53, then 54), the reverse of pairs such as 55 and 56.
    // setAdFetchCallBack takes its callbacks the other way round, success before failure, so don't
    // derive one order from the other.
    static constexpr int CALLBACK_TYPE_FETCHFAILEDAD = 53;
    static constexpr int CALLBACK_TYPE_FETCHSUCCESSAD = 54;
    static constexpr int CALLBACK_TYPE_FIREBASEGETSCORESSUCCESS = 55;
    static constexpr int CALLBACK_TYPE_FIREBASEGETSCORESFAILED = 56;
    static constexpr int CALLBACK_TYPE_FIREBASEDOWNLOADFILESUCCESS = 57;
    static constexpr int CALLBACK_TYPE_FIREBASEDOWNLOADFILEFAILED = 58;
    static constexpr int CALLBACK_TYPE_FIREBASEGETMATADATASUCCESS = 59;
    static constexpr int CALLBACK_TYPE_FIREBASEGETMATADATAFAILED = 60;
    // A single kind for a question rather than a success and failure pair. The question is asked
    // with isNeedDownloadFirebaseFile, which returns nothing itself.
    static constexpr int CALLBACK_TYPE_FIREBASEISNEEDDOWNLOADFILE = 61;
    static constexpr int CALLBACK_TYPE_FIREBASEINFOBOXISNEEDUPDATE = 62;
    static constexpr int CALLBACK_TYPE_FIREBASEINFOBOXGETUPDATESUCCESS = 63;
    static constexpr int CALLBACK_TYPE_FIREBASEINFOBOXGETUPDATEFAILED = 64;
    static constexpr int CALLBACK_TYPE_SELECTALBUMSUCCESS = 65;
    static constexpr int CALLBACK_TYPE_TENJINDEEPLINK = 66;
    static constexpr int CALLBACK_TYPE_BANNER_SHOW = 67;
    // The event that asks the game to put up its consent dialog. The player's choice goes back
    // through setGDPRResult, so the subscription and that call form the two halves of one
    // exchange.
    static constexpr int CALLBACK_TYPE_SHOWGDPRDIALOG = 68;
    static constexpr int CALLBACK_TYPE_GETGAMECENTERSCORES = 69;
    static constexpr int CALLBACK_TYPE_BANNER_FAILED = 70;
    static constexpr int CALLBACK_TYPE_FACEBOOK_GETGAMEFRIENDSSUCCESS = 71;
    static constexpr int CALLBACK_TYPE_FACEBOOK_GETGAMEFRIENDSFAILED = 72;
    static constexpr int CALLBACK_TYPE_BANNER_CLICK = 73;
    static constexpr int CALLBACK_TYPE_PURCHASE_ORDER = 74;
    static constexpr int CALLBACK_TYPE_GOOGLE_LOGINSUCCESS = 75;
    static constexpr int CALLBACK_TYPE_GOOGLE_LOGINFAILED = 76;
    static constexpr int CALLBACK_TYPE_GET_USERINFO_VALUES = 77;
    static constexpr int CALLBACK_TYPE_GET_GLOBALLEADERBOARDVALUES = 78;
    static constexpr int CALLBACK_TYPE_GET_LOCALLEADERBOARDVALUES = 79;
    // The global, local and friends leaderboards have separate kinds, 78, 79 and 80, matching the
    // three request operations and their three setters. A receiver subscribed for one is not told
    // about the others.
    static constexpr int CALLBACK_TYPE_GET_FRIENDSLEADERBOARDVALUES = 80;
    static constexpr int CALLBACK_TYPE_ACTIVERANK_CLAIMREWARDCALLBACK = 81;
    static constexpr int CALLBACK_TYPE_GET_ACTIVETIMEANDRANKCALLBACK = 82;
    static constexpr int CALLBACK_TYPE_JOIN_ACTIVECALLBACK = 83;
    static constexpr int CALLBACK_TYPE_ACTIVE_UPLOADSCORECALLBACK = 84;
    static constexpr int CALLBACK_TYPE_USE_REDEEM_CALLBACK = 85;
    static constexpr int CALLBACK_TYPE_ONNEWINTENT_CALLBACK = 86;
    static constexpr int CALLBACK_TYPE_PURCHASE_TIMEOUT_CALLBACK = 87;
    static constexpr int CALLBACK_TYPE_PURCHASE_CUSTOM_CALLBACK = 88;
    static constexpr int CALLBACK_TYPE_PURCHASE_TIME_CALLBACK = 89;
    // The Apple kinds 90 and 91 keep their numbers so that the list agrees with the SDK's. In this
    // Android build loginAppleID and setAppleIDLoginCallBack have no effect, so code here must not
    // wait for either event.
    static constexpr int CALLBACK_TYPE_APPLE_LOGIN_SUCCESS_CALLBACK = 90;
    static constexpr int CALLBACK_TYPE_APPLE_LOGIN_FAILED_CALLBACK = 91;
    // The highest number in this list. A new kind takes the number the SDK gives it, which need
    // not be the next free one here.
    static constexpr int CALLBACK_TYPE_FETCH_DISCOUNT_PRICE = 92;

    // The class handles (made on first use and kept by the bridge; null off Android).
    static std::shared_ptr<platform::JavaClass> getJavaClass();
    // The shared pointer is returned by value, so the caller becomes a co-owner and the handle
    // object lives at least as long as the caller's copy. Code that uses it directly has to test
    // for null first when it may also run off Android.
    static std::shared_ptr<platform::JavaClass> getJavaTolvaneToolsClass();

    // --- device, system, storage and time ---
    static std::string GetInternalPath();
    static std::string getDeviceID();
    // The result is 64 bits wide, like a Java long. Storing it in an int can cut it off: 3 GiB
    // counted in bytes is 3221225472, above the int limit of 2147483647. The same holds for
    // getAvailDisk.
    static long long getAvailMemory();
    static long long getAvailDisk();
    // The Java int is handed through as it is, so the caller has to look at it to learn whether
    // the file was renamed. A refused rename doesn't have to show up as an exception.
    static int renameFile(const std::string& oldName, const std::string& newName);
    static std::string getLocalLanguage();
    static std::string getAllLocalLanguage();
    static std::string getCountryCode();
    static std::string getNetCountryCode();
    static std::string getNetCountryCodeApplovin();
    // Seconds in a 64-bit value. Keep it in a long long and compare it with other second counts; a
    // clock that gives milliseconds has to be divided by 1000 first.
    static long long getNetUTCTimeSec();
    // Returns nothing, so the caller can't tell from this call whether a time was obtained. The
    // value is read separately with getRealNetUTCTimeSec.
    static void refreshOnceRealNetTime();
    static long long getRealNetUTCTimeSec();
    static int getVersion();
    static std::string getVersionName();
    // An int question hands back the raw Java number, while a bool one compares it with 1. The two
    // differ for other values: a result of -1 counts as true in `if (isNetworkConnected())` but
    // would give false from a bool operation. Compare with 1 where the difference matters.
    static int isNetworkConnected();
    static int ifInstallSoftware(const std::string& packageName);
    static std::string GetAppInstallInfo(const std::string& packageName);
    static void openUrl(const std::string& strUrl);
    static void requestImpressionUrl(const std::string& strUrl);
    static int isIphoneX();
    static int isIphone();
    static std::string getBiDid();
    static int getUserLevel();
    static void setMute(int n);
    static void setAWSMaBucketFilePath(const std::string& sFullPath, int nCode);
    static void clearQXSDKAllData();
    static int shouldShowAnrDialog();
    static int isHaveMicrophone();
    // Android answers a permission request after the player has dealt with the system dialog, so
    // the return of this call says nothing about the answer. The event kinds above name no
    // microphone, camera or album permission result, so ask isHaveMicrophone again later instead
    // of waiting for an event.
    static void requestMicrophone();
    static void requestExternalStorage();
    // Pairs with isPermissionCameraGranted, as requestAlbum does with isPermissionAlbumGranted.
    // Ask the query first and request when it isn't granted, then ask again before using the
    // camera, because the player may refuse.
    static void requestCamera();
    static int isPermissionCameraGranted();
    static void requestAlbum();
    static int isPermissionAlbumGranted();
    // The general form, for permissions without an operation of their own. Pass the same text to
    // isPermissionGranted afterwards; Android compares permission names exactly, for example
    // "android.permission.CAMERA", so a different case names a different permission.
    static void requestPermission(const std::string& strPermission);
    static int isPermissionGranted(const std::string& strPermission);
    static int isNotificationEnabled();
    static void goToSet();
    static void vibrate(long long milSec, int count);
    static void vibrateLight(long long milSec, int count);
    static void copyToClipboard(const std::string& strText);
    static void saveImageToPhotoAlbum(const std::string& path);
    // The chosen picture is not returned; it is reported as CALLBACK_TYPE_SELECTALBUMSUCCESS, so
    // call setSelectAlbumCallBack beforehand. There is no matching failure kind, so a game must
    // not block its screen until an answer comes: a player who backs out may cause none.
    static void selectFromAlbum();

    // --- advertising ---
    static void initAmazonWithTestMode(const std::string& appkey, const std::string& bannerslotid,
                                       const std::string& interslotid);
    // Takes the same parameters in the same order as the test mode form, so moving between the two
    // is a change of name. Since every parameter is a string, swapped slot ids still compile.
    static void initAmazon(const std::string& appkey, const std::string& bannerslotid,
                           const std::string& interslotid);
    static void initAmazonVideoWithTestMode(const std::string& appkey,
                                            const std::string& bannerslotid,
                                            const std::string& interslotid,
                                            const std::string& rvslotid);
    // Adds the reward video slot id as the last argument after the three that initAmazon takes.
    // The test mode form for video has the same four, so the choice between them again lies in the
    // name alone.
    static void initAmazonVideo(const std::string& appkey, const std::string& bannerslotid,
                                const std::string& interslotid, const std::string& rvslotid);
    // An empty optional stands for an absent array, which is not the same as an array with no
    // elements. The count is given apart from the vector and the types don't tie them together, so
    // pass its size: for two units, {"a", "b"} goes with 2. isBottom and isAutoShow are ints used
    // as flags.
    static void initBanner(std::optional<std::vector<std::string>> adunits, int count, int isBottom,
                           int isAutoShow);
    static void initBannerNav(std::optional<std::vector<std::string>> adunits, int count,
                              int isBottom, int isAutoShow);
    // A bool result, true just when the Java side answers 1. The corresponding question for local
    // videos, ifSucFetchLocalVideo, returns the raw int instead, so the two can't be compared
    // directly.
    static bool ifSucFetchBanner();
    // Gives no result. What became of the banner is reported through the kinds 67 (shown), 70
    // (failed) and 73 (clicked), each with its own setter, so subscribe to those that matter
    // before calling.
    static void showBanner();
    static void hideBanner();
    static void removeBanner();
    // The height is in pixels, while a scaled interface lays out in its own units. Divide by the
    // scale before reserving room: 150 pixels at a scale of 3 take 50 units.
    static int getBannerHeightPx();
    static void setBannerRefreshSec(int sec);
    // Width and height are whole pixels and the scale is a float. Keep it a float, since a Java
    // double parameter has a different signature (D instead of F).
    static void initNativeAds(const std::string& strAdunit, int nWidthPixel, int nHeightPixel,
                              float fScale);
    static int isCanShowNativeAds();
    static void showNativeAds();
    static void hideNativeAds();
    static void hideAndRefreshNativeAds();
    static void hideAndRefreshNativeAdsInterval(int nIntervalSec);
    // The first of three steps: give the path and size here, ask ifSucFetchLocalVideo whether the
    // video is ready, then call showLocalVideo. Its closing is reported as
    // CALLBACK_TYPE_LOCALVIDEOS_CLOSED, for which setLocalVideoCallBackName names the receiver.
    static void initLocalVideo(const std::string& strPath, int nWidth, int nHeight);
    static int ifSucFetchLocalVideo();
    static void showLocalVideo();
    static void setAdLoadingViewText(const std::string& sText);
    static bool isTestAdsID();
    // Interstitials come in a plain, a Group and a SyncGroup form, each with its own init,
    // isCanShow and show operations. Stay within one form from start to end: units set up through
    // initInterstitialGroup go with isCanShowInterstitialGroup and showInterstitialGroup. As with
    // banners, count has to agree with the vector.
    static void initInterstitial(std::optional<std::vector<std::string>> adunits, int count);
    static void initInterstitialGroup(std::optional<std::vector<std::string>> adunits, int count);
    static void initInterstitialSyncGroup(std::optional<std::vector<std::string>> adunits,
                                          int count);
    // Reward videos have the same three forms as interstitials but no Interval variants, so a game
    // that wants a pause between two reward videos has to time it itself.
    static void initRewardVideo(std::optional<std::vector<std::string>> adunits, int count);
    static void initRewardVideoGroup(std::optional<std::vector<std::string>> adunits, int count);
    static void initRewardVideoSyncGroup(std::optional<std::vector<std::string>> adunits,
                                         int count);
    // The answer holds for the moment of asking. Ask right before showing rather than keeping the
    // result, and still be ready for a show that doesn't happen.
    static int isCanShowInterstitial();
    static int isCanShowInterstitialGroup();
    // A separate overload, not a default argument, so leaving out the placement calls a different
    // operation and is not the same as passing an empty name. Use the same placement for the
    // matching show call.
    static int isCanShowInterstitialGroup(const std::string& placement);
    static int isCanShowInterstitialSyncGroup();
    // The interval is in seconds and is handed over with each call. Give the question and the show
    // call the same number: asking with 30 and then showing with 60 puts two different conditions
    // to the SDK.
    static int isCanShowInterstitialInterval(int nIntervalSec);
    static int isCanShowInterstitialGroupInterval(int nIntervalSec);
    static int isCanShowInterstitialGroupInterval(int nIntervalSec, const std::string& placement);
    static int isCanShowInterstitialSyncGroupInterval(int nIntervalSec);
    // Interstitial show operations return a text from the Java side, unlike those for reward
    // videos, which return nothing. To react to the ad appearing, closing or being clicked, use
    // the events of setAdShowCloseClickCallBack and not the moment this call returns.
    static std::string showInterstitial();
    static std::string showInterstitialGroup();
    static std::string showInterstitialGroup(const std::string& placement);
    static std::string showInterstitialSyncGroup();
    static std::string showInterstitialInterval(int nIntervalSec);
    static std::string showInterstitialGroupInterval(int nIntervalSec);
    static std::string showInterstitialGroupInterval(int nIntervalSec,
                                                     const std::string& placement);
    static std::string showInterstitialSyncGroupInterval(int nIntervalSec);
    static int getInterstitialIndex();
    static int isRewardVideoHP();
    static int isCanShowRewardVideo();
    static int isCanShowRewardVideoGroup();
    static int isCanShowRewardVideoGroup(const std::string& placement);
    static int isCanShowRewardVideoSyncGroup();
    // Returning from this call doesn't mean that the video was watched. The outcome arrives as
    // CALLBACK_TYPE_REWARDADS_FINISHED or CALLBACK_TYPE_REWARDADS_INTERRUPT, so
    // setRewardVedioCallBack has to come first, and the reward must be granted in the finish
    // callback and not after this line.
    static void showRewardVideo();
    static void showRewardVideoGroup();
    static void showRewardVideoGroup(const std::string& placement);
    static void showRewardVideoSyncGroup();
    static std::string gEtDeTeSFRV();
    static double getRewardAdsDay0Ecpm();
    static void reachPlacementBanner(const std::string& name);
    static void reachPlacementInterstitial(const std::string& name);
    static void reachPlacementRewardVideo(const std::string& name);
    // Reaching a placement has a form for banners, interstitials and reward videos; triggering one
    // has forms for the latter two. The three ad kinds are told apart by the operation's name,
    // since the argument is just the placement's name.
    static void triggerPlacementInterstitial(const std::string& name);
    static void triggerPlacementRewardVideo(const std::string& name);
    // --- purchases, logins, sharing and mail ---
    // Item types of purchase().
    static constexpr int PARAM_PURCHASE_ITEM_TYPE_NORAML = 0;
    // purchase() takes the item type as a plain int, so the compiler doesn't reject a value
    // outside 0, 1 and 2. Use these names and not the bare numbers.
    static constexpr int PARAM_PURCHASE_ITEM_TYPE_CONSUMPTIVE = 1;
    static constexpr int PARAM_PURCHASE_ITEM_TYPE_SUBSCRIPTION = 2;
    // Parts of a feedback mail link; the address is a setting (SdkSettings::feedbackEmail).
    static const std::string& FEEDBACK_EMAIL();
    static constexpr const char* FEEDBACK_SUBJECT = "Feedback";
    static constexpr const char* FEEDBACK_CONTENT_START = "mailto:";
    static constexpr const char* FEEDBACK_CONTENT_CONNECTOR = "?subject=";
    // In a mail link '?' opens the first field and '&' parts the following ones, so this piece
    // works just after the subject part. The pieces go in as they are and the texts between them
    // escaped: subject "x y" and body "a&b" give "?subject=x+y&body=a%26b". Without the escape,
    // the '&' in the body would end it and begin another field.
    static constexpr const char* FEEDBACK_BODY_CONNECTOR = "&body=";

    // Starts a purchase and returns at once with no result; the goods must not be handed out here.
    // The outcome comes as an event, so one of the setPurchase..._android setters has to name the
    // receiver first. itemType is one of the PARAM_PURCHASE_ITEM_TYPE_ values.
    static void purchase(const std::string& objid, int itemType);
    // The same as the two-argument form with a text of the caller's own added at the end. Order,
    // custom and plain purchases have separate event kinds and setters, so check that the receiver
    // is subscribed for the kind the game relies on.
    static void purchase(const std::string& objid, int itemType, const std::string& customData);
    // Prices come back as CALLBACK_TYPE_FETCH_PRICE.
    static void getAllProductsInfo(std::optional<std::vector<std::string>> iapnames, int iapcount,
                                   std::optional<std::vector<std::string>> subsNames,
                                   int subsCount);
    // Passes the names and their count; an absent array makes no call.
    static void declareNoneConsumableProducts(std::optional<std::vector<std::string>> itemNames);
    static void setDPSU(const std::string& purchaseUrl);
    static int getPurchaseState();
    // iOS forms: no effect, or a fixed answer (false, 0).
    static void purchaseSubscriptionDiscount(const std::string& objid,
                                             const std::string& customData,
                                             const std::string& offerid);
    // The fixed answer is false, so an offer guarded by this question stays hidden on Android and
    // purchaseSubscriptionDiscount is not reached from there.
    static bool isCanBuySubscriptionDiscount();
    // Nothing is restored by this call on Android and no event follows from it, so a "restoring"
    // screen that waits for a callback would stay open.
    static void restorePurchase();
    // The fixed answer 0 is not an expiry time. A test such as `expire < now` holds for it at any
    // current time and would report a subscription as expired, so treat 0 as "not known".
    static long long getSubscriptionExpireDateSec();
    static int getIsSubscriptionTrial();

    static bool isFacebookAlreadyLogin();
    // The result is reported as kind 23 or 24 to the receivers named in setFacebookLoginCallBack.
    // Read getFacebookUserID and getFacebookUserName after the success event, not on the next
    // line.
    static void loginFacebook();
    static void loginFacebookWithFriends();
    static void logoutFacebook();
    // The outcome comes back as kind 25 or 26, through setFacebookShareCallBack. inviteFacebook
    // works alike with 27 and 28 and setFacebookInviteCallBack.
    static void shareFacebook(const std::string& shareUrl, const std::string& shareTitle,
                              const std::string& shareDescription);
    static void inviteFacebook(const std::string& appLinkUrl, const std::string& previewImgUrl);
    // Despite the "get" in the name nothing is returned. The friends arrive with kind 71, or a
    // failure with 72, at the methods named in setFacebookGetGameFriendsCallBack.
    static void getFacebookUserGameFriends();
    static void requestPublishPermission();
    // The image is not returned either: kinds 48 and 49 carry the outcome. Subscribe with
    // setFacebookGetFriendsImageCallBack before the first request.
    static void getFacebookFriendsImage(const std::string& strUserId);
    static std::string getFacebookUserID();
    static std::string getFacebookUserName();
    static void faceBook(const std::string& sName, const std::string& sID);
    static void startFacebook(const std::string& sFullUrl);
    static void instagram(const std::string& sName);
    static void twitter(const std::string& sName);
    static bool isGoogleAlreadyLogin();
    // `clientid` is not passed.
    static void loginGoogle(const std::string& clientid);
    // The list of kinds has login events but none for logging out, for Google as for Facebook.
    // Code that has to react to a logout does so after this call, for instance by asking
    // isGoogleAlreadyLogin.
    static void logoutGoogle();
    static std::string getGoogleUserID();
    static std::string getGoogleUserName();
    // Apple forms: no effect, false or the empty text.
    static bool isSupportAppleID();
    static bool isAppleIDAlreadyLogin();
    // Neither a success nor a failure event follows on Android. Test isSupportAppleID, which gives
    // false here, before offering this login, so that the player isn't left waiting.
    static void loginAppleID();
    static void logoutAppleID();
    static std::string getAppleUserID();

    // The share operations take the same four strings in the same order: text, image, name, id.
    // The target lies in the operation's name, and because the types are equal, a mixed-up order
    // is not caught by the compiler.
    static void shareApp(const std::string& stext, const std::string& img, const std::string& sname,
                         const std::string& sid);
    static void shareAppAllUrl(const std::string& stext, const std::string& img,
                               const std::string& sname, const std::string& sid);
    static void shareAppFacebook(const std::string& stext, const std::string& img,
                                 const std::string& sname, const std::string& sid);
    static void shareAppTwitter(const std::string& stext, const std::string& img,
                                const std::string& sname, const std::string& sid);
    static void shareAppInstagram(const std::string& stext, const std::string& img,
                                  const std::string& sname, const std::string& sid);
    static void openStore();
    static void openStoreApp(const std::string& sPackageName);
    // The same Java method as openStoreApp.
    static void openGameAppStore(const std::string& appstoreid);
    static void rateAppSystem(const std::string& sname, const std::string& sid);
    // Neither parameter is passed.
    static void rateAppPopup(const std::string& sname, const std::string& sid);
    // True when the Java side answers 1. Ask it before rateAppPopup, which returns nothing and so
    // can't tell whether a popup was shown.
    static bool isCanRatePopup();
    static void dianZan();
    static void oneLink(const std::string& name);

    // A text describing device and app, for feedback mails and exception reports.
    static std::string getEmailBody();
    // The order here is address, subject, body. emailTo takes body, address, subject, so a call
    // can't be turned from one into the other by changing the name.
    static void mailWithAttach(const std::string& address, const std::string& subject,
                               const std::string& body, const std::string& attachPath);
    // Takes the attachments as one array without a separate count, unlike the ad operations. An
    // absent optional and an empty vector remain two different arguments.
    static void mailWithMultiAttach(const std::string& address, const std::string& subject,
                                    const std::string& body,
                                    std::optional<std::vector<std::string>> attachPath);
    static void handleVIPEmail(const std::string& mail);
    // Opens "mailto:" + address + "?subject=" + EscapeMailText(subject) +
    // "&body=" + EscapeMailText(body) with the platform's URL opener (note the
    // order: body first; absent texts count as empty). An address holding
    // '?', '&', '#', '%', a blank or a control byte would add fields to the
    // link and is refused. A refusal or an opener error is logged as
    // "Error when QuenmarkIAPSDK.emailTo:" + the message; nothing else happens.
    static void emailTo(std::optional<std::string> body, const std::string& address,
                        std::optional<std::string> subject);
    // The mail link escaping of one text, byte by byte over its UTF-8: a
    // space is '+', bytes outside 32..126 and the link's reserved characters
    // are '%' and two lower-case hex digits, every other byte stays.
    static std::string EscapeMailText(std::string_view text);

    // --- analytics events ---
    static void TGAEvent(const std::string& eventName, const std::string& eventProperties);
    static std::string getTGADistinctID();
    static void setTGADistinctID(const std::string& distinctid);
    static void loginTGA(const std::string& loginid);
    static void logoutTGA();
    static void flushTGA();
    static void setTGAEventPublicProperties(const std::string& publicProperties);
    static void removeTGAEventPublicProperties(const std::string& publicProperties);
    static void setTGAUserProperties(const std::string& userProperties);
    static void setTGAUserPropertiesOnce(const std::string& userProperties);
    static void addTGAUserProperties(const std::string& userProperties);
    static void AmazonKDSEvent(const std::string& eventName, const std::string& eventProperties);
    static void AmazonKDSPublicEventProperty(const std::string& publicProperties);
    static void AmazonKDSRemovePublicEventProperty(const std::string& publicProperties);
    static void AmazonKDSUserProperty(const std::string& userProperties);
    static void YAMEvent(const std::string& eventName, const std::string& eventProperties);
    static void YAMSetUserProfile(const std::string& properties);
    static void YAMAddUserProfile(const std::string& properties);
    static void EmbraceBreadcrumb(const std::string& publicProperties);
    // One text goes to "fiE", a name with properties to "fiEV".
    static void firebaseEvent(const std::string& sName);
    // The number of arguments picks the Java method, not their content: firebaseEvent("a", "")
    // still goes to "fiEV" and is not the same as firebaseEvent("a"). The properties travel as one
    // JSON text that the caller builds, so quotes and backslashes inside values must already be
    // escaped.
    static void firebaseEvent(const std::string& sName, const std::string& sJsonProperty);
    // The batch forms always send two texts (the one-text form adds the empty text).
    static void firebaseEventBatch(const std::string& sName);
    // Because the one-text form fills in the empty text, firebaseEventBatch("a") and
    // firebaseEventBatch("a", "") send the same thing, which is not so for firebaseEvent.
    static void firebaseEventBatch(const std::string& sName, const std::string& sJsonProperty);
    static void firebaseEventBatchOverride(const std::string& sName);
    static void firebaseEventBatchOverride(const std::string& sName,
                                           const std::string& sJsonProperty);
    static void firebaseSetUserProperty(const std::string& strName, const std::string& strValue);
    static void tenjinEvent(const std::string& strEvent);
    static void tenjinEventWithValue(const std::string& strEvent, int nVal);
    static void FacebookEvent(const std::string& eventName);
    static void sendLevelEventToFB();
    static void sendAdEventToFB();
    static void gameLoadFinish();
    static void addDayStartLevel();
    static void addDayCompleteLevel();
    static void SucPassLevel();
    // Pass the same level number here and to finishLevel. addDayStartLevel and addDayCompleteLevel
    // take no number, so they can't stand in for these two.
    static void startLevel(int nLevelID);
    static void finishLevel(int nLevelID);
    static void addEventSentCountry(const std::string& country);
    // An int and not a bool, since JNI treats int (I) and boolean (Z) as different signatures. A
    // C++ bool passed here converts to 0 or 1.
    static void setIsNewUser(int newUser);

    // --- cloud files, remote configuration, leaderboards and other services ---
    static void uploadFirebaseFile(const std::string& strGameName, const std::string& strFilePath,
                                   const std::string& strMetaDataKeys);
    // Takes the same three texts as uploadFirebaseFile, so the forced and the ordinary upload
    // differ in the name alone. The exception file upload below has no metadata argument.
    static void forceUploadFirebaseFile(const std::string& strGameName,
                                        const std::string& strFilePath,
                                        const std::string& strMetaDataKeys);
    static void uploadFirebaseExceptionFile(const std::string& strGameName,
                                            const std::string& strFilePath);
    // The outcome is reported as kind 57 or 58 to the receivers of
    // setFireBaseDownloadFileCallBack. Don't open the target file after this call returns; wait
    // for the success event.
    static void downloadFirebaseFile(const std::string& strGameName, const std::string& strFileName,
                                     const std::string& strFileTmp);
    static void forceDownloadFirebaseFile(const std::string& strGameName,
                                          const std::string& strFileName,
                                          const std::string& strFileTmp);
    // The event kinds contain none for a deletion, so the caller gets neither a result nor an
    // event that tells it whether the file is gone.
    static void DeleteFirebaseFile(const std::string& strGameName, const std::string& strFileName);
    // The metadata comes with kind 59, or a failure with 60, through
    // setFireBaseGetMetaDataCallBack.
    static void getFirebaseMetaData(const std::string& strGameName, const std::string& strFileName,
                                    const std::string& strMetaDataKeys);
    // Reads like a question but returns void. The answer comes with
    // CALLBACK_TYPE_FIREBASEISNEEDDOWNLOADFILE, so a download that depends on it has to be started
    // from that receiver.
    static void isNeedDownloadFirebaseFile(const std::string& strGameName,
                                           const std::string& strFileName);
    static int cancelDownloadFirebaseFile();
    static void setFirebaseReplaceDataComplete();
    static void setSyncType(int type);
    static std::string getFireBaseCfgString(const std::string& strKey);
    // Returns a 64-bit number where getFireBaseCfgString returns a text. Ask for a key with the
    // operation that fits its value, and don't narrow the result to int.
    static long long getFireBaseCfgLong(const std::string& strKey);
    static std::string getFireBaseDBData(const std::string& strUrl);
    static std::string getFirebaseRankID();
    static void submitFireBaseScore(const std::string& strGame, int nScore);
    // Gives no scores back directly; they arrive with kind 55, or a failure with 56, at the
    // methods named in setFireBaseGetScoresCallBack.
    static void getFireBaseScores(const std::string& strGame);
    static void getFireBaseScoreByFBUserID(const std::string& strGame, const std::string& strID);
    static void getFireBaseInfoboxVersion(const std::string& strGame);
    // The update's content comes with kind 63, or a failure with 64. The question whether one is
    // needed has its own kind, 62, and its own setter, so a game that uses both steps needs both
    // subscriptions.
    static void getFireBaseInfoboxUpdate(const std::string& strGame,
                                         const std::string& strLanguage);
    static int getInfoboxVersion();
    static std::string getFirebaseTestVaule1(int nIndex);
    static std::string getFirebaseTestVaule2(int nIndex);
    static std::string getFirebaseTestGroupID();
    static std::string getFirebaseTestTestID();
    // The counts are not passed.
    static void getOwnValues(std::optional<std::vector<std::string>> fields, int count);
    static void setOwnValues(const std::string& jsonData);
    static void setQXLeaderBoardScores(int score);
    // count describes the length of fields, while limit is a separate number and not a length of
    // any array passed in. The rows come back with kind 78, so setGetGlobalLeaderBoardCallBack
    // goes first.
    static void getQXGlobalLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                       int limit);
    static void getQXLocalLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                      int limit);
    // Has two arrays, and each may be absent on its own. count belongs to fields and friendCount
    // to friendList; limit stands between them, so three ints are easily confused. The answer is
    // kind 80.
    static void getQXFriendsLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                        int limit,
                                        std::optional<std::vector<std::string>> friendList,
                                        int friendCount);
    // Returns nothing; kind 81 reports the outcome to the receiver of
    // setActiveRankClaimRewardCallBack. Show or book the reward there, since this line just sends
    // the request.
    static void ClaimReward();
    static void GetActiveTimeAndRank();
    // Reports back with kind 83. The following ActiveUploadScore uses 84, but ActiveModifyProperty
    // has no kind named for it, so don't wait for an event after that one.
    static void JoinActive(const std::string& jsonData);
    static void ActiveUploadScore(const std::string& gameType, int score);
    static void ActiveModifyProperty(const std::string& jsonData);
    static void UseRedeem(const std::string& redeemid);
    static void authenticateLocalPlayer();
    static void submitScoreToCatagory(int score, const std::string& chcat);
    static void showLeaderboard(const std::string& chcat);
    static void showGameCenter();
    // Only the identifier is passed.
    static void reportAchievement(const std::string& identifier, int percentComplete,
                                  int showCompletionBanner);
    static void showAchievements();
    static void getGameCenterPlayerCenteredScores(const std::string& leaderboardID);
    // The list has one kind for game centre scores, 69. The kind alone therefore doesn't tell a
    // receiver whether this operation or getGameCenterPlayerCenteredScores was asked.
    static void getGameCenterTopScores(const std::string& leaderboardID);
    static void getPlayerScore(const std::string& leaderboardID);

    // Always the empty text; no call.
    static std::string getAdvertisingId();
    // No effect.
    static void QXSDKDebugLog(const std::string& message);
    static void TestAnrEvent(const std::string& funName, long long startTime,
                             long long maxTimeMilSec);

    // --- callback subscriptions ---
    // "sbUCBFns": callbackindex, gameobjectname, metholdname. Errors are logged.
    static void subscribeCallBackFunctions(int callbackindex, const std::string& gameobjectname,
                                           const std::string& metholdname);
    // One subscription per callback, in order, with the object's name first.
    static void setLocalVideoCallBackName(const std::string& gameobjectname,
                                          const dellocalvideocloseCallBack& closefunc);
    // The callback supplies just its method's name and is not what gets called. Delivery goes to
    // the object named in gameobjectname: with a method bound on object A but the name of object
    // B, the event goes to B, which needs a method of that name. A lambda has no such name to
    // offer.
    static void setBannerShowCallBack(const std::string& gameobjectname,
                                      const delBannerShowCallBack& showfunc);
    static void setBannerFailedCallBack(const std::string& gameobjectname,
                                        const delBannerFailedCallBack& func);
    static void setBannerClickCallBack(const std::string& gameobjectname,
                                       const delBannerClickCallBack& func);
    // Makes three subscriptions, in the order show, close, click. The object's name is shared, so
    // all three methods have to be on the same scene object.
    static void setAdShowCloseClickCallBack(const std::string& gameobjectname,
                                            const delshowAdCallBack& showadfunc,
                                            const delcloseAdCallBack& closeadfunc,
                                            const delclickAdCallBack& clickfunc);
    // Success comes before failure here, although the kind for failure has the lower number (53
    // against 54).
    static void setAdFetchCallBack(const std::string& gameobjectname,
                                   const delfetchSuccessAdCallBack& fetchSuccessFunc,
                                   const delfetchFailedAdCallBack& fetchFailedFunc);
    // The callback for a video watched to the end comes first, the one for a video broken off
    // second. Mixing up two methods would reward the wrong players.
    static void setRewardVedioCallBack(const std::string& gameobjectname,
                                       const delfinshRewardedVedioCallBack& finishivfunc,
                                       const delnotfinshRewardedVedioCallBack& notfinishivfunc);
    static void setFacebookLoginCallBack(const std::string& gameobjectname,
                                         const delFacebookLoginSuccessCallBack& successfunc,
                                         const delFacebookLoginFailedCallBack& failedfunc);
    static void setFacebookReqPublishPermissionCallBack(
        const std::string& gameobjectname,
        const delFacebookReqPublishPermissionSuccessCallBack& successfunc,
        const delFacebookReqPublishPermissionFailedCallBack& failedfunc);
    static void setFacebookGetFriendsImageCallBack(
        const std::string& gameobjectname,
        const delFacebookGetFriendsImageSuccessCallBack& successfunc,
        const delFacebookGetFriendsImageFailedCallBack& failedfunc);
    static void setFacebookShareCallBack(const std::string& gameobjectname,
                                         const delFacebookShareSuccessCallBack& successfunc,
                                         const delFacebookShareFailedCallBack& failedfunc);
    static void setFacebookInviteCallBack(const std::string& gameobjectname,
                                          const delFacebookInviteSuccessCallBack& successfunc,
                                          const delFacebookInviteFailedCallBack& failedfunc);
    static void setFacebookGetGameFriendsCallBack(
        const std::string& gameobjectname,
        const delFacebookGetGameFriendsSuccessCallBack& successfunc,
        const delFacebookGetGameFriendsFailedCallBack& failedfunc);
    static void setFireBaseGetScoresCallBack(const std::string& gameobjectname,
                                             const delFireBaseGetScoresSuccessCallBack& successfunc,
                                             const delFireBaseGetScoresFailedCallBack& failedfunc);
    static void setFireBaseDownloadFileCallBack(
        const std::string& gameobjectname,
        const delFireBaseDownloadFileSuccessCallBack& successfunc,
        const delFireBaseDownloadFileFailedCallBack& failedfunc);
    // Mixes the two ways to name a receiver: the success method comes from a callback, the failure
    // method as text. The text must equal the method's name exactly, and renaming the method
    // doesn't update it or cause a compile error.
    static void setFireBaseDownloadFileCallBack(
        const std::string& gameobjectname,
        const delFireBaseDownloadFileSuccessCallBack& successfunc,
        const std::string& failedfunc_name);
    static void setFireBaseGetMetaDataCallBack(
        const std::string& gameobjectname, const delFireBaseGetMetaDataSuccessCallBack& successfunc,
        const delFireBaseGetMetaDataFailedCallBack& failedfunc);
    static void setFireBaseIsNeedDownloadFileCallBack(
        const std::string& gameobjectname, const delFireBaseIsNeedDownloadFileCallBack& func);
    // Takes the method's name directly, for a caller that has no callback object at hand. The
    // other overload takes the name from the callback and subscribes in the same way.
    static void setFireBaseIsNeedDownloadFileCallBack(const std::string& gameobjectname,
                                                      const std::string& func_name);
    static void setFireBaseInfoboxGetUpdateCallBack(
        const std::string& gameobjectname,
        const delFireBaseInfoboxGetUpdateSuccessCallBack& successfunc,
        const delFireBaseInfoboxGetUpdateFailedCallBack& failedfunc);
    static void setFireBaseInfoboxIsNeedUpdateCallBack(
        const std::string& gameobjectname, const delFireBaseInfoboxIsNeedUpdateCallBack& func);
    static void setSelectAlbumCallBack(const std::string& gameobjectname,
                                       const delSelectAlbumSuccessCallBack& func);
    static void setTenjinDeepLinkCallBack(const std::string& gameobjectname,
                                          const delTenjinDeepLinkCallBack& func);
    // The Android form takes the method's name as text, while the _ios form takes a callback and
    // does nothing in this build. Shared game code has to call this one here or the consent dialog
    // event has no receiver.
    static void setShowGDPRDialogCallBack_android(const std::string& gameobjectname,
                                                  const std::string& func_name);
    static void setGetGameCenterScoresCallBack_android(const std::string& gameobjectname,
                                                       const std::string& func_name);
    static void setGoogleLoginCallBack(const std::string& gameobjectname,
                                       const delGoogleLoginSuccessCallBack& successfunc,
                                       const delGoogleLoginFailedCallBack& failedfunc);
    static void setGetUserInfoCallBack(const std::string& gameobjectname,
                                       const delGetUserInfoCallback& func);
    static void setGetGlobalLeaderBoardCallBack(const std::string& gameobjectname,
                                                const delGetGlobalLeaderBoardCallback& func);
    static void setGetLocalLeaderBoardCallBack(const std::string& gameobjectname,
                                               const delGetLocalLeaderBoardCallback& func);
    static void setGetFriendsLeaderBoardCallBack(const std::string& gameobjectname,
                                                 const delGetFriendsLeaderBoardCallback& func);
    static void setActiveRankClaimRewardCallBack(const std::string& gameobjectname,
                                                 const delActiveRankClaimRewardCallback& func);
    static void setActiveRankClaimRewardCallBack(const std::string& gameobjectname,
                                                 const std::string& func_name);
    static void setGetActiveTimeRankCallBack(const std::string& gameobjectname,
                                             const delGetActiveTimeAndRankCallback& func);
    static void setGetActiveTimeRankCallBack(const std::string& gameobjectname,
                                             const std::string& func_name);
    static void setJoinActiveCallBack(const std::string& gameobjectname,
                                      const delJoinActiveCallback& func);
    static void setJoinActiveCallBack(const std::string& gameobjectname,
                                      const std::string& func_name);
    static void setActiveUploadScoreCallBack(const std::string& gameobjectname,
                                             const delActiveUploadScoreCallback& func);
    static void setActiveUploadScoreCallBack(const std::string& gameobjectname,
                                             const std::string& func_name);
    static void setUseRedeemCallBack(const std::string& gameobjectname,
                                     const delUseRedeemCallback& func);
    static void setOnNewIntentCallBack(const std::string& gameobjectname,
                                       const delOnNewIntentCallback& func);
    // The purchase method comes first and the price method second, the reverse of their kind
    // numbers (2 and 1). Both are strings, so a swap compiles and would send prices to the
    // purchase method.
    static void setPurchaseSuccCallBack_android(const std::string& gameobjectname,
                                                const std::string& purchasefunc_name,
                                                const std::string& getpricefunc_name);
    // Adds a third subscription for the timeout. The three-argument form makes two subscriptions
    // and so names no receiver for a purchase that times out; use this one when a waiting screen
    // has to be closed in that case.
    static void setPurchaseSuccCallBack_android(const std::string& gameobjectname,
                                                const std::string& purchasefunc_name,
                                                const std::string& getpricefunc_name,
                                                const std::string& timeoutfunc_name);
    // Has the same parameter list as the plain and custom forms, so the name alone decides which
    // purchase event is subscribed. There is no overload with a timeout here, unlike for the other
    // two.
    static void setPurchaseOrderSuccCallBack_android(const std::string& gameobjectname,
                                                     const std::string& purchasefunc_name,
                                                     const std::string& getpricefunc_name);
    static void setPurchaseCustomSuccCallBack_android(const std::string& gameobjectname,
                                                      const std::string& purchasefunc_name,
                                                      const std::string& getpricefunc_name);
    static void setPurchaseCustomSuccCallBack_android(const std::string& gameobjectname,
                                                      const std::string& purchasefunc_name,
                                                      const std::string& getpricefunc_name,
                                                      const std::string& timeoutfunc_name);

    // iOS forms: no effect in this Android build.
    static void setShowGDPRDialogCallBack_ios(const delShowGDPRDialogCallBack& func);
    static void setGetGameCenterScoresCallBack_ios(const delGetGameCenterScoresCallBack& func);
    static void setAppleIDLoginCallBack(const delAppleLoginSuccessCallBack& successfunc,
                                        const delAppleLoginFailedCallBack& failedfunc);
    // The timeout callback may be left out and is then null. Calling this form on Android
    // subscribes nothing, so purchases there need setPurchaseSuccCallBack_android as well.
    static void setPurchaseSuccCallBack_IOS(
        const delpurchaseCallBack& purchasefunc, const delgetProductPriceCallBack& getpricefunc,
        const delpurchaseTimeoutCallBack& timeoutfunc = nullptr);
    static void setPurchaseSuccCustomCallBack_IOS(
        const delpurchaseCustomCallBack& purchasefunc,
        const delgetProductPriceCallBack& getpricefunc,
        const delpurchaseTimeoutCallBack& timeoutfunc = nullptr);
    static void setPurchaseSuccCallBackTime_IOS(const delpurchaseCallBackTime& purchasefunc,
                                                const delgetProductPriceCallBack& getpricefunc);

    // --- consent ---
    // "sGRRlt": the player's answer to the consent dialog.
    static void setGDPRResult(int nResult);
    // "isGDPRRegion": true when the Java int result is 1.
    static bool isGDPRRegion();
    // "showCFSecond": shows the consent dialog's second page.
    static void showCFSecond();

    // --- local notifications ---
    static void startNotification(int notificationID, int day, int hour, int minute,
                                  const std::string& strTitle, const std::string& strContent);
    // Takes arrays of titles and contents where startNotification takes one text each, with no
    // counts. Either array may be absent. Keep the notificationID, as cancelNotificationById needs
    // it to remove this one notification.
    static void startNotificationNew(int notificationID, int day, int hour, int minute,
                                     std::optional<std::vector<std::string>> strTitle,
                                     std::optional<std::vector<std::string>> strContent);
    // weekday stands at the end, behind the two arrays, and not beside day. Both are plain ints,
    // as are hour and minute, so the compiler doesn't notice a swap.
    static void startNotificationWeek(int notificationID, int day, int hour, int minute,
                                      std::optional<std::vector<std::string>> strTitle,
                                      std::optional<std::vector<std::string>> strContent,
                                      int weekday);
    static void cancelAllNotifications();
    // Takes the notificationID given when the notification was started. Without that number,
    // cancelAllNotifications is the remaining way, and it also drops the others.
    static void cancelNotificationById(int id);
    // No effect: the SDK sets notifications up itself.
    static void initNotification();
    // Like initNotification, it need not be called before a notification is started.
    static void initNotificationNew();

    // --- SDK version ---
    // "getSDKVersion": dot-separated numbers, possibly after a "v".
    static std::string getQXSDKVersion();
    // True when the SDK's version is at least `ver`. Parts missing from the
    // shorter version count as 0 (3.5 is below 3.5.2). A part that is not an
    // integer, or a version that cannot be read, is logged and gives false.
    static bool isQXSDKVersionUpperEqual(const std::string& ver);
    // "getArRlt" from SDK 3.5.2 on; the empty text (and no call) before.
    static std::string getANRResult();
};

}  // namespace TOLVANE::Tools::Wrapper
