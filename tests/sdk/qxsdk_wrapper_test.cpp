/*
 * Checks how the plain QXSDK wrappers translate to Java: class, method name, argument types and
 * order, result type and the value handed back. Most of it is table driven, with rows passed to
 * the fixture's Check, each pairing one wrapper call with the Java call and result expected from
 * it. The later tests cover what a table row cannot show, such as result mappings, null lists,
 * wrappers that stay out of Java, errors and reuse of the class handles. They share the inherited
 * host, which is given answers or exceptions first and asked for its recorded calls afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/java_exception.h"
#include "sdk/qxsdk.h"
#include "sdk_test_util.h"
#include "wrapper_rows.h"

using platform::JavaArg;
using platform::JavaNull;
using platform::JavaResult;
using platform::JavaType;
using sdktest::kSdk;
using sdktest::kTools;
using sdktest::QXSDKWrapperTest;
using TOLVANE::Tools::Wrapper::QXSDK;

// A row gives a label, the Java class, the Java method, the arguments Java should receive, the
// Java result type, the answer Java gives, the wrapper call, and the value the wrapper should
// return. The number in the label counts the wrapper's parameters, which is not always the number
// of Java arguments: vibrate/2 sends one.
TEST_F(QXSDKWrapperTest, DeviceSystemStorageAndTimeCallsPassTheirArgumentsInOrder) {
    // The long answers are 1LL << 40, or 1099511627776. Its low 32 bits are all zero, so a wrapper
    // that cut the result to an int would return 0 and fail. The string answers hold a non-ASCII
    // letter, so damage to the encoding shows as well. GetAppInstallInfo is the one row here that
    // goes to kTools instead of kSdk.
    Check({
        {"GetInternalPath/0",
         kSdk,
         "GInPth",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::GetInternalPath()); },
         JavaResult(std::string("résultat"))},
        {"getDeviceID/0",
         kSdk,
         "gDID",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getDeviceID()); },
         JavaResult(std::string("résultat"))},
        {"getAvailMemory/0",
         kSdk,
         "gtAMy",
         {},
         JavaType::Long,
         JavaResult(1LL << 40),
         [] { return JavaResult(QXSDK::getAvailMemory()); },
         JavaResult(1LL << 40)},
        {"getAvailDisk/0",
         kSdk,
         "gtADk",
         {},
         JavaType::Long,
         JavaResult(1LL << 40),
         [] { return JavaResult(QXSDK::getAvailDisk()); },
         JavaResult(1LL << 40)},
        {"renameFile/2",
         kSdk,
         "reF",
         {JavaArg(std::string("oldName-ü0")), JavaArg(std::string("newName-ü1"))},
         JavaType::Int,
         JavaResult(5),
         [] {
             // The two names end in 0 and 1 after their position, so passing them in the wrong
             // order would not match the expected list. The ü in each also makes the text encoding
             // part of the check.
             return JavaResult(
                 QXSDK::renameFile(std::string("oldName-ü0"), std::string("newName-ü1")));
         },
         JavaResult(5)},
        {"getLocalLanguage/0",
         kSdk,
         "gtLLua",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getLocalLanguage()); },
         JavaResult(std::string("résultat"))},
        {"getAllLocalLanguage/0",
         kSdk,
         "gtALLua",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getAllLocalLanguage()); },
         JavaResult(std::string("résultat"))},
        {"getCountryCode/0",
         kSdk,
         "gCnCd",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getCountryCode()); },
         JavaResult(std::string("résultat"))},
        {"getNetCountryCode/0",
         kSdk,
         "getNC",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getNetCountryCode()); },
         JavaResult(std::string("résultat"))},
        {"getNetCountryCodeApplovin/0",
         kSdk,
         "getNCMx",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getNetCountryCodeApplovin()); },
         JavaResult(std::string("résultat"))},
        {"getNetUTCTimeSec/0",
         kSdk,
         "getNtUTS",
         {},
         JavaType::Long,
         JavaResult(1LL << 40),
         [] { return JavaResult(QXSDK::getNetUTCTimeSec()); },
         JavaResult(1LL << 40)},
        {"refreshOnceRealNetTime/0",
         kSdk,
         "rfNTm",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // A void wrapper has nothing to hand back, so the lambda returns an empty JavaResult,
             // which is compared with the std::monostate at the end of the row. What such a row
             // really tests is the recorded call.
             QXSDK::refreshOnceRealNetTime();
             return JavaResult();
         },
         std::monostate{}},
        {"getRealNetUTCTimeSec/0",
         kSdk,
         "getRNtUTS",
         {},
         JavaType::Long,
         JavaResult(1LL << 40),
         [] { return JavaResult(QXSDK::getRealNetUTCTimeSec()); },
         JavaResult(1LL << 40)},
        {"getVersion/0",
         kSdk,
         "QXgVe",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::getVersion()); },
         JavaResult(5)},
        {"getVersionName/0",
         kSdk,
         "QXgVeN",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getVersionName()); },
         JavaResult(std::string("résultat"))},
        {"isNetworkConnected/0",
         kSdk,
         "iNCn",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isNetworkConnected()); },
         JavaResult(5)},
        {"ifInstallSoftware/1",
         kSdk,
         "iIlS",
         {JavaArg(std::string("packageName-ü0"))},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::ifInstallSoftware(std::string("packageName-ü0"))); },
         JavaResult(5)},
        {"GetAppInstallInfo/1",
         kTools,
         "GetAppInstallInfo",
         {JavaArg(std::string("packageName-ü0"))},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::GetAppInstallInfo(std::string("packageName-ü0"))); },
         JavaResult(std::string("résultat"))},
        {"openUrl/1",
         kSdk,
         "QXOnU",
         {JavaArg(std::string("strUrl-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::openUrl(std::string("strUrl-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"requestImpressionUrl/1",
         kSdk,
         "rqImU",
         {JavaArg(std::string("strUrl-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // Takes the same argument as openUrl and also returns nothing. The Java method name,
             // rqImU against QXOnU, is all that tells the two rows apart.
             QXSDK::requestImpressionUrl(std::string("strUrl-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"isIphoneX/0",
         kSdk,
         "iIneX",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isIphoneX()); },
         JavaResult(5)},
        {"isIphone/0",
         kSdk,
         "isPad",
         {},
         JavaType::Int,
         JavaResult(0),
         [] { return JavaResult(QXSDK::isIphone()); },
         JavaResult(1)},
        {"getBiDid/0",
         kSdk,
         "getBiDid",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::getBiDid()); },
         JavaResult(std::string("résultat"))},
        {"getUserLevel/0",
         kSdk,
         "getCLV",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::getUserLevel()); },
         JavaResult(5)},
        {"setMute/1",
         kSdk,
         "setMute",
         {JavaArg(7)},
         JavaType::Void,
         std::monostate{},
         [] {
             // Integer arguments in these tables are mostly 7 plus their position, so 7 stands
             // first, 8 second and 9 third. A value that lands in the wrong place is then easy to
             // recognise in a failure.
             QXSDK::setMute(7);
             return JavaResult();
         },
         std::monostate{}},
        {"setAWSMaBucketFilePath/2",
         kSdk,
         "setAWSMa",
         {JavaArg(std::string("sFullPath-ü0")), JavaArg(8)},
         JavaType::Void,
         std::monostate{},
         [] {
             // Mixes a string and an int. The int is in second position and so has the value 8;
             // both must arrive, in this order.
             QXSDK::setAWSMaBucketFilePath(std::string("sFullPath-ü0"), 8);
             return JavaResult();
         },
         std::monostate{}},
        {"clearQXSDKAllData/0",
         kSdk,
         "crAlDt",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::clearQXSDKAllData();
             return JavaResult();
         },
         std::monostate{}},
        {"shouldShowAnrDialog/0",
         kSdk,
         "sdShArDg",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::shouldShowAnrDialog()); },
         JavaResult(5)},
        {"isHaveMicrophone/0",
         kSdk,
         "QXIHMP",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isHaveMicrophone()); },
         JavaResult(5)},
        {"requestMicrophone/0",
         kSdk,
         "QXRqMP",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::requestMicrophone();
             return JavaResult();
         },
         std::monostate{}},
        {"requestExternalStorage/0",
         kSdk,
         "QXRqES",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // The permission requests with a fixed target, such as this one, send no argument and
             // differ only in the Java method they name. A copied row with the wrong method name
             // would therefore go unnoticed without this table.
             QXSDK::requestExternalStorage();
             return JavaResult();
         },
         std::monostate{}},
        {"requestCamera/0",
         kSdk,
         "QXRqCa",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::requestCamera();
             return JavaResult();
         },
         std::monostate{}},
        {"isPermissionCameraGranted/0",
         kSdk,
         "QXIPCG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isPermissionCameraGranted()); },
         JavaResult(5)},
        {"requestAlbum/0",
         kSdk,
         "QXRqAm",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::requestAlbum();
             return JavaResult();
         },
         std::monostate{}},
        {"isPermissionAlbumGranted/0",
         kSdk,
         "QXIPAG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isPermissionAlbumGranted()); },
         JavaResult(5)},
        {"requestPermission/1",
         kSdk,
         "QXRqP",
         {JavaArg(std::string("strPermission-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // The general form takes the permission as text and passes it on unchanged. The query
             // for a single permission further down sends the same text but expects an int back.
             QXSDK::requestPermission(std::string("strPermission-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"isPermissionGranted/1",
         kSdk,
         "QXIPG",
         {JavaArg(std::string("strPermission-ü0"))},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isPermissionGranted(std::string("strPermission-ü0"))); },
         JavaResult(5)},
        {"isNotificationEnabled/0",
         kSdk,
         "QXINcaE",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isNotificationEnabled()); },
         JavaResult(5)},
        {"goToSet/0",
         kSdk,
         "QXGTSe",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::goToSet();
             return JavaResult();
         },
         std::monostate{}},
        {"vibrate/2",
         kSdk,
         "QXVba",
         {JavaArg(300LL)},
         JavaType::Void,
         std::monostate{},
         [] {
             // Only the first parameter reaches Java, as a long. The 8 is accepted by the wrapper
             // and dropped, so the expected list is just 300. Adding the 8 to the Java call would
             // change its signature and fail the row.
             QXSDK::vibrate(300LL, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"vibrateLight/2",
         kSdk,
         "QXHaT",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // Both values are dropped here: QXHaT is called with no arguments, whatever the
             // duration passed in. Callers cannot change the effect through these parameters on
             // this path.
             QXSDK::vibrateLight(300LL, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"copyToClipboard/1",
         kSdk,
         "cpTCbd",
         {JavaArg(std::string("strText-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::copyToClipboard(std::string("strText-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"saveImageToPhotoAlbum/1",
         kSdk,
         "sIgTPhAm",
         {JavaArg(std::string("path-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // The path goes to Java as given, with no result expected, so the wrapper itself
             // reports neither success nor failure of the save.
             QXSDK::saveImageToPhotoAlbum(std::string("path-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"selectFromAlbum/0",
         kSdk,
         "sctFAm",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::selectFromAlbum();
             return JavaResult();
         },
         std::monostate{}},
    });
}

// Several wrappers here come as overloads or near twins that share arguments, a Java method name,
// or both. A row therefore has to pin the method name and the argument list together; either alone
// would let two wrappers be swapped.
TEST_F(QXSDKWrapperTest, AdvertisingCallsPassTheirArgumentsInOrder) {
    // The rows for ifSucFetchBanner and isTestAdsID turn a bool into 1 or 0, because the table
    // compares Java style results. The row for getRewardAdsDay0Ecpm expects the arguments 3 and 1
    // although the wrapper takes none: the wrapper supplies both constants itself, in that order.
    Check({
        {"initAmazonWithTestMode/3",
         kSdk,
         "iAznTM",
         {JavaArg(std::string("appkey-ü0")), JavaArg(std::string("bannerslotid-ü1")),
          JavaArg(std::string("interslotid-ü2"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // The test mode form sends the same three strings as initAmazon. Only the Java method
             // differs, iAznTM here and iAzn there, so swapping the two would show up in the
             // method name and nowhere else.
             QXSDK::initAmazonWithTestMode(std::string("appkey-ü0"), std::string("bannerslotid-ü1"),
                                           std::string("interslotid-ü2"));
             return JavaResult();
         },
         std::monostate{}},
        {"initAmazon/3",
         kSdk,
         "iAzn",
         {JavaArg(std::string("appkey-ü0")), JavaArg(std::string("bannerslotid-ü1")),
          JavaArg(std::string("interslotid-ü2"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::initAmazon(std::string("appkey-ü0"), std::string("bannerslotid-ü1"),
                               std::string("interslotid-ü2"));
             return JavaResult();
         },
         std::monostate{}},
        {"initAmazonVideoWithTestMode/4",
         kSdk,
         "iAznVoTM",
         {JavaArg(std::string("appkey-ü0")), JavaArg(std::string("bannerslotid-ü1")),
          JavaArg(std::string("interslotid-ü2")), JavaArg(std::string("rvslotid-ü3"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // The video forms add a fourth string at the end, marked with 3 for its position. The
             // first three keep the order used by the forms without video.
             QXSDK::initAmazonVideoWithTestMode(
                 std::string("appkey-ü0"), std::string("bannerslotid-ü1"),
                 std::string("interslotid-ü2"), std::string("rvslotid-ü3"));
             return JavaResult();
         },
         std::monostate{}},
        {"initAmazonVideo/4",
         kSdk,
         "iAznVo",
         {JavaArg(std::string("appkey-ü0")), JavaArg(std::string("bannerslotid-ü1")),
          JavaArg(std::string("interslotid-ü2")), JavaArg(std::string("rvslotid-ü3"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::initAmazonVideo(std::string("appkey-ü0"), std::string("bannerslotid-ü1"),
                                    std::string("interslotid-ü2"), std::string("rvslotid-ü3"));
             return JavaResult();
         },
         std::monostate{}},
        {"initBanner/4",
         kSdk,
         "iB",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"}), JavaArg(8), JavaArg(9),
          JavaArg(10)},
         JavaType::Void,
         std::monostate{},
         [] {
             // The list of units travels as one string array, not as separate strings, so Java
             // receives four arguments: the array, then 8, 9 and 10. The second unit starts with a
             // non-ASCII letter to cover the encoding of array elements as well.
             QXSDK::initBanner(std::vector<std::string>{"unit-1", "ünit-2"}, 8, 9, 10);
             return JavaResult();
         },
         std::monostate{}},
        {"initBannerNav/4",
         kSdk,
         "iBNav",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"}), JavaArg(8), JavaArg(9),
          JavaArg(10)},
         JavaType::Void,
         std::monostate{},
         [] {
             // Expects exactly the arguments of initBanner but a different Java method, iBNav.
             QXSDK::initBannerNav(std::vector<std::string>{"unit-1", "ünit-2"}, 8, 9, 10);
             return JavaResult();
         },
         std::monostate{}},
        {"ifSucFetchBanner/0",
         kSdk,
         "iSFB",
         {},
         JavaType::Int,
         JavaResult(1),
         [] { return JavaResult(QXSDK::ifSucFetchBanner() ? 1 : 0); },
         JavaResult(1)},
        {"showBanner/0",
         kSdk,
         "shB",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // Showing, hiding and removing the banner are three separate Java calls without
             // arguments. The wrapper sends each one directly; these rows do not make one depend
             // on another having been called first.
             QXSDK::showBanner();
             return JavaResult();
         },
         std::monostate{}},
        {"hideBanner/0",
         kSdk,
         "hdB",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::hideBanner();
             return JavaResult();
         },
         std::monostate{}},
        {"removeBanner/0",
         kSdk,
         "rvB",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::removeBanner();
             return JavaResult();
         },
         std::monostate{}},
        {"getBannerHeightPx/0",
         kSdk,
         "gBHPx",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::getBannerHeightPx()); },
         JavaResult(5)},
        {"setBannerRefreshSec/1",
         kSdk,
         "sBrRsSc",
         {JavaArg(7)},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::setBannerRefreshSec(7);
             return JavaResult();
         },
         std::monostate{}},
        {"initNativeAds/4",
         kSdk,
         "iNA",
         {JavaArg(std::string("strAdunit-ü0")), JavaArg(8), JavaArg(9), JavaArg(0.1f)},
         JavaType::Void,
         std::monostate{},
         [] {
             // The last value is expected as a float. Since 0.1 has no exact binary form, 0.1f and
             // the double 0.1 are different numbers, and a wrapper that went through another
             // literal or type could miss the exact match.
             QXSDK::initNativeAds(std::string("strAdunit-ü0"), 8, 9, 0.1f);
             return JavaResult();
         },
         std::monostate{}},
        {"isCanShowNativeAds/0",
         kSdk,
         "iNACS",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowNativeAds()); },
         JavaResult(5)},
        {"showNativeAds/0",
         kSdk,
         "sNA",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::showNativeAds();
             return JavaResult();
         },
         std::monostate{}},
        {"hideNativeAds/0",
         kSdk,
         "hNA",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::hideNativeAds();
             return JavaResult();
         },
         std::monostate{}},
        {"hideAndRefreshNativeAds/0",
         kSdk,
         "hARNA",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::hideAndRefreshNativeAds();
             return JavaResult();
         },
         std::monostate{}},
        {"hideAndRefreshNativeAdsInterval/1",
         kSdk,
         "hARNAI",
         {JavaArg(7)},
         JavaType::Void,
         std::monostate{},
         [] {
             // The interval goes to its own Java method, hARNAI. The form without an interval
             // calls hARNA with no arguments and does not fall back on a default value passed to
             // this one.
             QXSDK::hideAndRefreshNativeAdsInterval(7);
             return JavaResult();
         },
         std::monostate{}},
        {"initLocalVideo/3",
         kSdk,
         "itLlV",
         {JavaArg(std::string("strPath-ü0")), JavaArg(8), JavaArg(9)},
         JavaType::Void,
         std::monostate{},
         [] {
             // The path comes first, followed by the two ints as 8 and 9, in the order of the
             // wrapper's parameters.
             QXSDK::initLocalVideo(std::string("strPath-ü0"), 8, 9);
             return JavaResult();
         },
         std::monostate{}},
        {"ifSucFetchLocalVideo/0",
         kSdk,
         "iScLV",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::ifSucFetchLocalVideo()); },
         JavaResult(5)},
        {"showLocalVideo/0",
         kSdk,
         "swLV",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::showLocalVideo();
             return JavaResult();
         },
         std::monostate{}},
        {"setAdLoadingViewText/1",
         kSdk,
         "sLdVT",
         {JavaArg(std::string("sText-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::setAdLoadingViewText(std::string("sText-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"isTestAdsID/0",
         kSdk,
         "isTestTmp",
         {},
         JavaType::Int,
         JavaResult(1),
         [] { return JavaResult(QXSDK::isTestAdsID() ? 1 : 0); },
         JavaResult(1)},
        {"initInterstitial/2",
         kSdk,
         "iIWA",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             // The second parameter of the wrapper, 8, does not reach Java: the unit list is the
             // only argument expected. The same holds for the five interstitial and reward video
             // initialisers that follow.
             QXSDK::initInterstitial(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"initInterstitialGroup/2",
         kSdk,
         "iIG",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::initInterstitialGroup(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"initInterstitialSyncGroup/2",
         kSdk,
         "iISG",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             // The single, group and sync group forms differ only in the Java method: iIWA, iIG
             // and iISG. Their arguments are identical, so the name is the part to watch when
             // adding or copying a row.
             QXSDK::initInterstitialSyncGroup(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"initRewardVideo/2",
         kSdk,
         "iRVWA",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             // The reward video initialisers repeat the interstitial pattern with their own Java
             // names, again sending the list and leaving out the 8.
             QXSDK::initRewardVideo(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"initRewardVideoGroup/2",
         kSdk,
         "iRVG",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::initRewardVideoGroup(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"initRewardVideoSyncGroup/2",
         kSdk,
         "iRVSG",
         {JavaArg(std::vector<std::string>{"unit-1", "ünit-2"})},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::initRewardVideoSyncGroup(std::vector<std::string>{"unit-1", "ünit-2"}, 8);
             return JavaResult();
         },
         std::monostate{}},
        {"isCanShowInterstitial/0",
         kSdk,
         "iCSIWA",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitial()); },
         JavaResult(5)},
        {"isCanShowInterstitialGroup/0",
         kSdk,
         "iCSIG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialGroup()); },
         JavaResult(5)},
        {"isCanShowInterstitialGroup/1",
         kSdk,
         "iCSIG",
         {JavaArg(std::string("placement-ü0"))},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialGroup(std::string("placement-ü0"))); },
         JavaResult(5)},
        {"isCanShowInterstitialSyncGroup/0",
         kSdk,
         "iCSISG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialSyncGroup()); },
         JavaResult(5)},
        {"isCanShowInterstitialInterval/1",
         kSdk,
         "iCSIWAI",
         {JavaArg(7)},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialInterval(7)); },
         JavaResult(5)},
        {"isCanShowInterstitialGroupInterval/1",
         kSdk,
         "iCSIGI",
         {JavaArg(7)},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialGroupInterval(7)); },
         JavaResult(5)},
        {"isCanShowInterstitialGroupInterval/2",
         kSdk,
         "iCSIGI",
         {JavaArg(7), JavaArg(std::string("placement-ü1"))},
         JavaType::Int,
         JavaResult(5),
         [] {
             // Both overloads of this wrapper call iCSIGI. The placement is appended after the
             // interval, giving 7 and then the text, while the shorter form sends 7 alone and no
             // empty placement.
             return JavaResult(
                 QXSDK::isCanShowInterstitialGroupInterval(7, std::string("placement-ü1")));
         },
         JavaResult(5)},
        {"isCanShowInterstitialSyncGroupInterval/1",
         kSdk,
         "iCSISGI",
         {JavaArg(7)},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowInterstitialSyncGroupInterval(7)); },
         JavaResult(5)},
        {"showInterstitial/0",
         kSdk,
         "shIWA",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitial()); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialGroup/0",
         kSdk,
         "shIG",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialGroup()); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialGroup/1",
         kSdk,
         "shIG",
         {JavaArg(std::string("placement-ü0"))},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialGroup(std::string("placement-ü0"))); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialSyncGroup/0",
         kSdk,
         "shISG",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialSyncGroup()); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialInterval/1",
         kSdk,
         "shIWAI",
         {JavaArg(7)},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialInterval(7)); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialGroupInterval/1",
         kSdk,
         "shIGI",
         {JavaArg(7)},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialGroupInterval(7)); },
         JavaResult(std::string("résultat"))},
        {"showInterstitialGroupInterval/2",
         kSdk,
         "shIGI",
         {JavaArg(7), JavaArg(std::string("placement-ü1"))},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] {
             // Follows the matching isCanShow overload in argument order, but calls shIGI and
             // returns the string Java answers with. The interstitial show calls hand such a
             // string back to the caller.
             return JavaResult(
                 QXSDK::showInterstitialGroupInterval(7, std::string("placement-ü1")));
         },
         JavaResult(std::string("résultat"))},
        {"showInterstitialSyncGroupInterval/1",
         kSdk,
         "shISGI",
         {JavaArg(7)},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::showInterstitialSyncGroupInterval(7)); },
         JavaResult(std::string("résultat"))},
        {"getInterstitialIndex/0",
         kSdk,
         "gIIx",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::getInterstitialIndex()); },
         JavaResult(5)},
        {"isRewardVideoHP/0",
         kSdk,
         "isRVHP",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isRewardVideoHP()); },
         JavaResult(5)},
        {"isCanShowRewardVideo/0",
         kSdk,
         "iCSRVWA",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowRewardVideo()); },
         JavaResult(5)},
        {"isCanShowRewardVideoGroup/0",
         kSdk,
         "iCSRVG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowRewardVideoGroup()); },
         JavaResult(5)},
        {"isCanShowRewardVideoGroup/1",
         kSdk,
         "iCSRVG",
         {JavaArg(std::string("placement-ü0"))},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowRewardVideoGroup(std::string("placement-ü0"))); },
         JavaResult(5)},
        {"isCanShowRewardVideoSyncGroup/0",
         kSdk,
         "iCSRVSG",
         {},
         JavaType::Int,
         JavaResult(5),
         [] { return JavaResult(QXSDK::isCanShowRewardVideoSyncGroup()); },
         JavaResult(5)},
        {"showRewardVideo/0",
         kSdk,
         "shRVWA",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // Unlike the interstitial show calls, the reward video ones expect a void Java
             // result, so the caller gets no string back. Declaring a string result here would ask
             // Java for a different method signature.
             QXSDK::showRewardVideo();
             return JavaResult();
         },
         std::monostate{}},
        {"showRewardVideoGroup/0",
         kSdk,
         "shRVG",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             // Without a placement the argument list must be empty. Sending an empty string
             // instead would match the signature of the overload below, not this one.
             QXSDK::showRewardVideoGroup();
             return JavaResult();
         },
         std::monostate{}},
        {"showRewardVideoGroup/1",
         kSdk,
         "shRVG",
         {JavaArg(std::string("placement-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // Same Java name as the form without a placement, shRVG; Java tells the two apart by
             // the one string argument.
             QXSDK::showRewardVideoGroup(std::string("placement-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"showRewardVideoSyncGroup/0",
         kSdk,
         "shRVSG",
         {},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::showRewardVideoSyncGroup();
             return JavaResult();
         },
         std::monostate{}},
        {"gEtDeTeSFRV/0",
         kSdk,
         "gEtDeTeSFRV",
         {},
         JavaType::String,
         JavaResult(std::string("résultat")),
         [] { return JavaResult(QXSDK::gEtDeTeSFRV()); },
         JavaResult(std::string("résultat"))},
        {"getRewardAdsDay0Ecpm/0",
         kSdk,
         "getAsDcEp",
         {JavaArg(3), JavaArg(1)},
         JavaType::Double,
         JavaResult(0.1),
         [] { return JavaResult(QXSDK::getRewardAdsDay0Ecpm()); },
         JavaResult(0.1)},
        {"reachPlacementBanner/1",
         kSdk,
         "rhPmtBr",
         {JavaArg(std::string("name-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // The three reach wrappers send just the placement name and choose the Java method by
             // ad kind: rhPmtBr, rhPmtIl and rhPmtReo.
             QXSDK::reachPlacementBanner(std::string("name-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"reachPlacementInterstitial/1",
         kSdk,
         "rhPmtIl",
         {JavaArg(std::string("name-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::reachPlacementInterstitial(std::string("name-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"reachPlacementRewardVideo/1",
         kSdk,
         "rhPmtReo",
         {JavaArg(std::string("name-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::reachPlacementRewardVideo(std::string("name-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"triggerPlacementInterstitial/1",
         kSdk,
         "trPmtInl",
         {JavaArg(std::string("name-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             // Triggering is a different Java call from reaching a placement, trPmtInl against
             // rhPmtIl, with the same single name as argument. In this table the trigger form
             // exists for interstitials and reward videos, not for banners.
             QXSDK::triggerPlacementInterstitial(std::string("name-ü0"));
             return JavaResult();
         },
         std::monostate{}},
        {"triggerPlacementRewardVideo/1",
         kSdk,
         "trPmtReo",
         {JavaArg(std::string("name-ü0"))},
         JavaType::Void,
         std::monostate{},
         [] {
             QXSDK::triggerPlacementRewardVideo(std::string("name-ü0"));
             return JavaResult();
         },
         std::monostate{}},
    });
}

// The tables try one answer per wrapper. This test covers the values around it for the wrappers
// that change the result, where a looser condition would still pass the table.
TEST_F(QXSDKWrapperTest, ResultMappingsOfTheSpecialRows) {
    // isIphone: 1 only when "isPad" answers 0.
    for (auto [answer, expected] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}, {-1, 0}}) {
        // Setting the answer again replaces the one before, so each turn sees its own value. An
        // answer of 2 or -1 must give 0, the same as 1 does; a test for "not 1" would wrongly give
        // 1 for both.
        host->SetAnswer(kSdk, "isPad", answer);
        EXPECT_EQ(QXSDK::isIphone(), expected) << answer;
    }
    // A bool is the int result being 1, and nothing else.
    for (auto [answer, expected] :
         std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
        // Both bool wrappers get the same answer in each turn, so they are held to the same rule.
        // With 2 or -1, the usual C++ conversion of a nonzero int would give true, but the
        // expected value is false.
        host->SetAnswer(kSdk, "iSFB", answer);
        host->SetAnswer(kSdk, "isTestTmp", answer);
        EXPECT_EQ(QXSDK::ifSucFetchBanner(), expected) << answer;
        EXPECT_EQ(QXSDK::isTestAdsID(), expected) << answer;
    }
    // Int results pass through unchanged.
    host->SetAnswer(kSdk, "iNCn", -7);
    // The name suggests yes or no, yet the wrapper returns the Java int as it is: -7 comes back as
    // -7, not as 0 or 1. Callers have to compare the value themselves.
    EXPECT_EQ(QXSDK::isNetworkConnected(), -7);
}

TEST_F(QXSDKWrapperTest, ANullUnitListTravelsAsANullStringArray) {
    // An absent list is different from an empty one: std::nullopt must become a Java null. The 5
    // is dropped, just as the 8 is in the table rows.
    QXSDK::initInterstitial(std::nullopt, 5);
    QXSDK::initBanner(std::nullopt, 2, 1, 0);
    auto inter = host->CallsTo("iIWA");
    // ASSERT, not EXPECT, because the next lines index the first element; carrying on with an
    // empty vector would be undefined behaviour.
    ASSERT_EQ(inter.size(), 1u);
    // The null carries the type it stands for. A bare null would not say which parameter type is
    // meant, and Java methods are found by their signature.
    EXPECT_EQ(inter[0].args, (std::vector<JavaArg>{JavaNull{JavaType::StringArray}}));
    EXPECT_EQ(platform::TypeOf(inter[0].args[0]), JavaType::StringArray);
    auto banner = host->CallsTo("iB");
    ASSERT_EQ(banner.size(), 1u);
    // The ints after the null keep their places and values, so a missing list does not shift or
    // remove the other arguments.
    EXPECT_EQ(banner[0].args, (std::vector<JavaArg>{JavaNull{JavaType::StringArray}, 2, 1, 0}));
}

TEST_F(QXSDKWrapperTest, CallsWithoutAJavaMethodMakeNoCall) {
    // With no Java method behind it, the wrapper gives an empty string at once, so callers have to
    // treat an empty id as an expected result.
    EXPECT_EQ(QXSDK::getAdvertisingId(), "");
    QXSDK::QXSDKDebugLog("x");
    QXSDK::TestAnrEvent("f", 1, 2);
    // One check for all three calls above: none may reach Java, whichever class or method it would
    // be.
    EXPECT_TRUE(host->Calls().empty());
}

TEST_F(QXSDKWrapperTest, OffAndroidOrOnAJavaFailureTheErrorReachesTheCaller) {
    // Only this one method is set to fail, so the exception seen next comes from the GInPth call
    // itself.
    host->SetException(kSdk, "GInPth", "java.lang.IllegalStateException: no storage");
    // Plain wrappers let the Java exception through to the caller. This differs from the
    // subscription path, where subscribeCallBackFunctions catches it and writes it to the log.
    EXPECT_THROW(QXSDK::GetInternalPath(), platform::JavaException);
    // From here on no Java call can be made, so this comes after the check that needs a working
    // call to fail.
    platform::JavaBridge::SetAndroid(false);
    EXPECT_THROW(QXSDK::getDeviceID(), platform::NullReferenceError);
    // A void wrapper throws as well, although it has no value to return. Callers cannot assume
    // that calls without a result fail quietly off Android.
    EXPECT_THROW(QXSDK::showRewardVideo(), platform::NullReferenceError);
    // Asking for a class handle does not throw; it returns null off Android. Code that uses the
    // handles directly has to test for null first.
    EXPECT_EQ(QXSDK::getJavaClass(), nullptr);
    EXPECT_EQ(QXSDK::getJavaTolvaneToolsClass(), nullptr);
}

TEST_F(QXSDKWrapperTest, EachClassHandleIsMadeOnce) {
    // Two different methods on one class, then the same method twice on the other, so the handle
    // has to be shared between methods and also between repeated calls.
    QXSDK::getDeviceID();
    QXSDK::getVersion();
    QXSDK::GetAppInstallInfo("a");
    QXSDK::GetAppInstallInfo("b");
    // Four wrapper calls lead to one lookup per class, two in total. If the handle were fetched on
    // each call, both counts would be 2.
    EXPECT_EQ(host->ClassLookups(kSdk), 1u);
    EXPECT_EQ(host->ClassLookups(kTools), 1u);
    // The getters are called after the counts are taken, so a lookup made by them could not
    // disturb the numbers above. Each must name its own class, which would catch the two handles
    // being mixed up.
    EXPECT_EQ(QXSDK::getJavaClass()->Name(), kSdk);
    EXPECT_EQ(QXSDK::getJavaTolvaneToolsClass()->Name(), kTools);
}
