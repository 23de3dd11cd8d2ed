/*
 * Bridges the game to the SDK's Java classes: device queries, ads, permissions and event
 * subscriptions, each forwarded as a static call under a short Java method name. The plain calls
 * hold no state and let errors reach the caller. The callback setters instead go through
 * Subscribe, which reads one method name at a time and passes it to subscribeCallBackFunctions,
 * where a failing Java call is caught. The version check at the end compares dotted numbers and
 * guards a call that needs a minimum SDK version.
 */
#include "sdk/qxsdk.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/extensions.h"
#include "platform/engine/log.h"
#include "sdk/sdk_java_call.h"

namespace TOLVANE::Tools::Wrapper {
namespace {

// One event of a subscription operation: its kind and where the method name
// comes from (read only when its turn comes, so that a callback that cannot
// name its method stops the operation there).
struct EventName {
    // One of the CALLBACK_TYPE_ constants; it is handed to Java unchanged as the callback index.
    int type;
    // May refer to a caller's object, so it must be called before the setter that made it returns.
    std::function<std::string()> name;
};

// Delays MethodName until the event's turn. Calling it while the event list is built would let one
// unbound callback stop the events listed before it as well.
template <class... A>
std::function<std::string()> MethodOf(const SdkDelegate<A...>& callback) {
    // Captures a reference and copies nothing, so the callback must outlive the returned function.
    // That holds here because Subscribe finishes before the setter's own parameters go away.
    return [&callback] { return callback.MethodName(); };
}

// The counterpart of MethodOf for setters that get the method name as text. The text is not
// checked, so a misspelt name is sent on as it stands. The reference has the same lifetime limit
// as in MethodOf.
std::function<std::string()> TextName(const std::string& name) {
    return [&name] { return name; };
}

// Subscribes the events in order; an error stops the rest and is logged
// under the operation's name. Earlier events stay subscribed.
void Subscribe(std::string_view operation, const std::string& object,
               std::initializer_list<EventName> events) {
    // This guard catches what event.name() raises, since the name is read before
    // subscribeCallBackFunctions is entered. That function has a guard of its own, so a Java
    // failure for one event is logged there and the loop goes on with the next.
    SdkJavaCall::Guarded(operation, [&] {
        for (const auto& event : events)
            QXSDK::subscribeCallBackFunctions(event.type, object, event.name());
    });
}

// Drops one leading "v".
std::string_view WithoutV(std::string_view version) {
    // The empty check must come first, because front() on an empty view is undefined. "v3.5.2"
    // becomes "3.5.2"; a capital "V" or a second "v" stays.
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    return version;
}

// Splits at every ".", keeping empty parts.
std::vector<std::string_view> VersionParts(std::string_view version) {
    // The parts are views into the caller's text, so that text must outlive the result.
    std::vector<std::string_view> parts;
    for (;;) {
        // Each pass removes at least the dot, so the loop ends. "3.5.2" gives 3, 5 and 2; "3."
        // gives 3 and an empty part.
        auto dot = version.find('.');
        // With no dot left, find returns npos and substr takes the rest. At least one part is
        // therefore pushed, even for an empty version.
        parts.push_back(version.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        version.remove_prefix(dot + 1);
    }
}

}  // namespace

// The handle can be null off Android, so a caller that uses it directly has to check it; the
// wrapped calls below raise there instead.
std::shared_ptr<platform::JavaClass> QXSDK::getJavaClass() {
    return SdkJavaCall::ClassHandle(kQXSDKClass);
}

// The handle of the second Java class, which GetAppInstallInfo calls; the null rule is the same as
// for getJavaClass.
std::shared_ptr<platform::JavaClass> QXSDK::getJavaTolvaneToolsClass() {
    return SdkJavaCall::ClassHandle(kTolvaneToolsClass);
}

// Like the other text getters that call Java, this keeps no copy: each call goes to Java again,
// and a missing class, a Java failure or a null answer raises instead of giving an empty text.
std::string QXSDK::GetInternalPath() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "GInPth");
}

std::string QXSDK::getDeviceID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gDID");
}

// Read as a 64-bit value, because an amount above 2147483647 does not fit an int. Keep the wide
// type in callers too.
long long QXSDK::getAvailMemory() {
    return SdkJavaCall::Static<long long>(kQXSDKClass, "gtAMy");
}

long long QXSDK::getAvailDisk() {
    return SdkJavaCall::Static<long long>(kQXSDKClass, "gtADk");
}

// The int is Java's own answer, passed back without being interpreted or turned into an error
// here.
int QXSDK::renameFile(const std::string& oldName, const std::string& newName) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "reF", oldName, newName);
}

std::string QXSDK::getLocalLanguage() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gtLLua");
}

std::string QXSDK::getAllLocalLanguage() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gtALLua");
}

std::string QXSDK::getCountryCode() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gCnCd");
}

std::string QXSDK::getNetCountryCode() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getNC");
}

std::string QXSDK::getNetCountryCodeApplovin() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getNCMx");
}

long long QXSDK::getNetUTCTimeSec() {
    return SdkJavaCall::Static<long long>(kQXSDKClass, "getNtUTS");
}

void QXSDK::refreshOnceRealNetTime() {
    SdkJavaCall::Static(kQXSDKClass, "rfNTm");
}

long long QXSDK::getRealNetUTCTimeSec() {
    return SdkJavaCall::Static<long long>(kQXSDKClass, "getRNtUTS");
}

// Returns a number, while getVersionName returns text. Neither is the SDK's own version, which
// getQXSDKVersion reads and isQXSDKVersionUpperEqual compares.
int QXSDK::getVersion() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXgVe");
}

std::string QXSDK::getVersionName() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "QXgVeN");
}

int QXSDK::isNetworkConnected() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iNCn");
}

// Yes or no questions in this class mostly answer with an int as Java gives it; only the calls
// made through StaticBool return a bool.
int QXSDK::ifInstallSoftware(const std::string& packageName) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iIlS", packageName);
}

// Goes to kTolvaneToolsClass, unlike the calls around it, so its Java method has to be looked up
// in the other class.
std::string QXSDK::GetAppInstallInfo(const std::string& packageName) {
    return SdkJavaCall::Static<std::string>(kTolvaneToolsClass, "GetAppInstallInfo", packageName);
}

void QXSDK::openUrl(const std::string& strUrl) {
    SdkJavaCall::Static(kQXSDKClass, "QXOnU", strUrl);
}

void QXSDK::requestImpressionUrl(const std::string& strUrl) {
    SdkJavaCall::Static(kQXSDKClass, "rqImU", strUrl);
}

int QXSDK::isIphoneX() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iIneX");
}

// Inverts the Java answer: 0 gives 1, and any other value, not just 1, gives 0. An error still
// raises and is not read as a phone.
int QXSDK::isIphone() {
    // "isPad" answers 0 on a phone.
    return SdkJavaCall::Static<int>(kQXSDKClass, "isPad") == 0 ? 1 : 0;
}

std::string QXSDK::getBiDid() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getBiDid");
}

int QXSDK::getUserLevel() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "getCLV");
}

void QXSDK::setMute(int n) {
    SdkJavaCall::Static(kQXSDKClass, "setMute", n);
}

void QXSDK::setAWSMaBucketFilePath(const std::string& sFullPath, int nCode) {
    SdkJavaCall::Static(kQXSDKClass, "setAWSMa", sFullPath, nCode);
}

void QXSDK::clearQXSDKAllData() {
    SdkJavaCall::Static(kQXSDKClass, "crAlDt");
}

int QXSDK::shouldShowAnrDialog() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "sdShArDg");
}

int QXSDK::isHaveMicrophone() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXIHMP");
}

// The request returns nothing, so the player's decision is not known when this call comes back;
// isHaveMicrophone is the separate query.
void QXSDK::requestMicrophone() {
    SdkJavaCall::Static(kQXSDKClass, "QXRqMP");
}

void QXSDK::requestExternalStorage() {
    SdkJavaCall::Static(kQXSDKClass, "QXRqES");
}

// As with the microphone, asking and checking are two calls. Code that needs the camera has to
// query isPermissionCameraGranted and must not take the return of this call as consent.
void QXSDK::requestCamera() {
    SdkJavaCall::Static(kQXSDKClass, "QXRqCa");
}

int QXSDK::isPermissionCameraGranted() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXIPCG");
}

void QXSDK::requestAlbum() {
    SdkJavaCall::Static(kQXSDKClass, "QXRqAm");
}

int QXSDK::isPermissionAlbumGranted() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXIPAG");
}

// The general form of the requests above: the permission name is passed through unchecked, and
// isPermissionGranted takes the same kind of name for the query.
void QXSDK::requestPermission(const std::string& strPermission) {
    SdkJavaCall::Static(kQXSDKClass, "QXRqP", strPermission);
}

int QXSDK::isPermissionGranted(const std::string& strPermission) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXIPG", strPermission);
}

int QXSDK::isNotificationEnabled() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "QXINcaE");
}

void QXSDK::goToSet() {
    SdkJavaCall::Static(kQXSDKClass, "QXGTSe");
}

// Only the duration reaches Java. A call with count 3 makes the same single request as one with
// count 1, so a caller that wants repeats has to make them itself.
void QXSDK::vibrate(long long milSec, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "QXVba", milSec);
}

// Neither argument has an effect: the Java method takes none, so vibrateLight(10, 1) and
// vibrateLight(500, 5) make the same request.
void QXSDK::vibrateLight(long long milSec, int count) {
    (void)milSec;
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "QXHaT");
}

void QXSDK::copyToClipboard(const std::string& strText) {
    SdkJavaCall::Static(kQXSDKClass, "cpTCbd", strText);
}

void QXSDK::saveImageToPhotoAlbum(const std::string& path) {
    SdkJavaCall::Static(kQXSDKClass, "sIgTPhAm", path);
}

// Returns nothing about the chosen picture; setSelectAlbumCallBack subscribes the album event and
// has to be called beforehand for the event to find a method.
void QXSDK::selectFromAlbum() {
    SdkJavaCall::Static(kQXSDKClass, "sctFAm");
}

// Test mode is chosen by calling a different Java method, not by a flag. Changing the arguments of
// one of the four Amazon set-up calls does not touch the other three.
void QXSDK::initAmazonWithTestMode(const std::string& appkey, const std::string& bannerslotid,
                                   const std::string& interslotid) {
    SdkJavaCall::Static(kQXSDKClass, "iAznTM", appkey, bannerslotid, interslotid);
}

void QXSDK::initAmazon(const std::string& appkey, const std::string& bannerslotid,
                       const std::string& interslotid) {
    SdkJavaCall::Static(kQXSDKClass, "iAzn", appkey, bannerslotid, interslotid);
}

// The video forms add a fourth slot id after the interstitial one. All four are plain strings, so
// ids passed in the wrong order would still build.
void QXSDK::initAmazonVideoWithTestMode(const std::string& appkey, const std::string& bannerslotid,
                                        const std::string& interslotid,
                                        const std::string& rvslotid) {
    SdkJavaCall::Static(kQXSDKClass, "iAznVoTM", appkey, bannerslotid, interslotid, rvslotid);
}

void QXSDK::initAmazonVideo(const std::string& appkey, const std::string& bannerslotid,
                            const std::string& interslotid, const std::string& rvslotid) {
    SdkJavaCall::Static(kQXSDKClass, "iAznVo", appkey, bannerslotid, interslotid, rvslotid);
}

// Here count does go to Java together with the array, unlike in the interstitial and reward set-up
// below. It is not compared with the array's size, so the caller must keep the two in step.
void QXSDK::initBanner(std::optional<std::vector<std::string>> adunits, int count, int isBottom,
                       int isAutoShow) {
    SdkJavaCall::Static(kQXSDKClass, "iB", std::move(adunits), count, isBottom, isAutoShow);
}

// Takes the same arguments as initBanner, and the array is moved on in the same way; only the Java
// method differs.
void QXSDK::initBannerNav(std::optional<std::vector<std::string>> adunits, int count, int isBottom,
                          int isAutoShow) {
    SdkJavaCall::Static(kQXSDKClass, "iBNav", std::move(adunits), count, isBottom, isAutoShow);
}

// Uses the StaticBool form and returns a bool, while the similar ifSucFetchLocalVideo returns an
// int.
bool QXSDK::ifSucFetchBanner() {
    return SdkJavaCall::StaticBool(kQXSDKClass, "iSFB");
}

void QXSDK::showBanner() {
    SdkJavaCall::Static(kQXSDKClass, "shB");
}

void QXSDK::hideBanner() {
    SdkJavaCall::Static(kQXSDKClass, "hdB");
}

void QXSDK::removeBanner() {
    SdkJavaCall::Static(kQXSDKClass, "rvB");
}

int QXSDK::getBannerHeightPx() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "gBHPx");
}

void QXSDK::setBannerRefreshSec(int sec) {
    SdkJavaCall::Static(kQXSDKClass, "sBrRsSc", sec);
}

// fScale is sent as a float and the sizes as ints, with no range check, so zero or negative values
// reach Java too.
void QXSDK::initNativeAds(const std::string& strAdunit, int nWidthPixel, int nHeightPixel,
                          float fScale) {
    SdkJavaCall::Static(kQXSDKClass, "iNA", strAdunit, nWidthPixel, nHeightPixel, fScale);
}

int QXSDK::isCanShowNativeAds() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iNACS");
}

void QXSDK::showNativeAds() {
    SdkJavaCall::Static(kQXSDKClass, "sNA");
}

void QXSDK::hideNativeAds() {
    SdkJavaCall::Static(kQXSDKClass, "hNA");
}

void QXSDK::hideAndRefreshNativeAds() {
    SdkJavaCall::Static(kQXSDKClass, "hARNA");
}

// Calls a Java method of its own with the interval and does not go through
// hideAndRefreshNativeAds. The interval is sent unchecked, in seconds by its name.
void QXSDK::hideAndRefreshNativeAdsInterval(int nIntervalSec) {
    SdkJavaCall::Static(kQXSDKClass, "hARNAI", nIntervalSec);
}

void QXSDK::initLocalVideo(const std::string& strPath, int nWidth, int nHeight) {
    SdkJavaCall::Static(kQXSDKClass, "itLlV", strPath, nWidth, nHeight);
}

int QXSDK::ifSucFetchLocalVideo() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iScLV");
}

void QXSDK::showLocalVideo() {
    SdkJavaCall::Static(kQXSDKClass, "swLV");
}

void QXSDK::setAdLoadingViewText(const std::string& sText) {
    SdkJavaCall::Static(kQXSDKClass, "sLdVT", sText);
}

bool QXSDK::isTestAdsID() {
    return SdkJavaCall::StaticBool(kQXSDKClass, "isTestTmp");
}

// count is not sent: Java gets the whole array. Five ids with a count of 3 still hand over all
// five, so shorten the array itself to use fewer. The group forms below do the same.
void QXSDK::initInterstitial(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iIWA", std::move(adunits));
}

void QXSDK::initInterstitialGroup(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iIG", std::move(adunits));
}

void QXSDK::initInterstitialSyncGroup(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iISG", std::move(adunits));
}

// The reward set-up drops count just as the interstitial set-up does. The plain, group and sync
// group forms each have their own Java method, and their queries and show calls are separate in
// the same way.
void QXSDK::initRewardVideo(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iRVWA", std::move(adunits));
}

void QXSDK::initRewardVideoGroup(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iRVG", std::move(adunits));
}

void QXSDK::initRewardVideoSyncGroup(std::optional<std::vector<std::string>> adunits, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "iRVSG", std::move(adunits));
}

// Queries and show calls come in matching sets: plain, group and sync group. Ask with the member
// of the set that will be shown, since each pair talks to different Java methods.
int QXSDK::isCanShowInterstitial() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIWA");
}

int QXSDK::isCanShowInterstitialGroup() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIG");
}

// Shares the Java name "iCSIG" with the form without arguments; the two differ on the Java side
// only in the argument passed.
int QXSDK::isCanShowInterstitialGroup(const std::string& placement) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIG", placement);
}

int QXSDK::isCanShowInterstitialSyncGroup() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSISG");
}

// The interval is passed to Java and not timed here: no earlier show time is stored in this class.
int QXSDK::isCanShowInterstitialInterval(int nIntervalSec) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIWAI", nIntervalSec);
}

int QXSDK::isCanShowInterstitialGroupInterval(int nIntervalSec) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIGI", nIntervalSec);
}

// The interval comes first and the placement second, also on the Java side, where the name is
// shared with the form that takes the interval alone.
int QXSDK::isCanShowInterstitialGroupInterval(int nIntervalSec, const std::string& placement) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSIGI", nIntervalSec, placement);
}

int QXSDK::isCanShowInterstitialSyncGroupInterval(int nIntervalSec) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSISGI", nIntervalSec);
}

// Does not ask isCanShowInterstitial first; a caller that wants the check has to make it. The text
// Java returns is passed back unread.
std::string QXSDK::showInterstitial() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIWA");
}

std::string QXSDK::showInterstitialGroup() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIG");
}

std::string QXSDK::showInterstitialGroup(const std::string& placement) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIG", placement);
}

std::string QXSDK::showInterstitialSyncGroup() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shISG");
}

std::string QXSDK::showInterstitialInterval(int nIntervalSec) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIWAI", nIntervalSec);
}

std::string QXSDK::showInterstitialGroupInterval(int nIntervalSec) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIGI", nIntervalSec);
}

// Pairs with the two-argument isCanShowInterstitialGroupInterval. Nothing ties the calls together
// here, so the caller has to use the same interval and placement in both.
std::string QXSDK::showInterstitialGroupInterval(int nIntervalSec, const std::string& placement) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shIGI", nIntervalSec, placement);
}

std::string QXSDK::showInterstitialSyncGroupInterval(int nIntervalSec) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "shISGI", nIntervalSec);
}

int QXSDK::getInterstitialIndex() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "gIIx");
}

int QXSDK::isRewardVideoHP() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "isRVHP");
}

int QXSDK::isCanShowRewardVideo() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSRVWA");
}

int QXSDK::isCanShowRewardVideoGroup() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSRVG");
}

// The placement form of the query belongs with the placement form of showRewardVideoGroup; the
// text is sent without a check for an empty or unknown name.
int QXSDK::isCanShowRewardVideoGroup(const std::string& placement) {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSRVG", placement);
}

int QXSDK::isCanShowRewardVideoSyncGroup() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "iCSRVSG");
}

// The reward show calls return nothing, unlike the interstitial ones, which return text. The
// outcome of the video comes through the events that setRewardVedioCallBack subscribes.
void QXSDK::showRewardVideo() {
    SdkJavaCall::Static(kQXSDKClass, "shRVWA");
}

void QXSDK::showRewardVideoGroup() {
    SdkJavaCall::Static(kQXSDKClass, "shRVG");
}

void QXSDK::showRewardVideoGroup(const std::string& placement) {
    SdkJavaCall::Static(kQXSDKClass, "shRVG", placement);
}

void QXSDK::showRewardVideoSyncGroup() {
    SdkJavaCall::Static(kQXSDKClass, "shRVSG");
}

std::string QXSDK::gEtDeTeSFRV() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gEtDeTeSFRV");
}

// The arguments 3 and 1 are fixed here and callers cannot change them. They go to Java as two
// ints, and the answer is read as a double, so a Java method with another return type would not
// match.
double QXSDK::getRewardAdsDay0Ecpm() {
    return SdkJavaCall::Static<double>(kQXSDKClass, "getAsDcEp", 3, 1);
}

// The three reach calls differ only in the Java method for the ad kind. They are separate from the
// trigger calls below, which exist for interstitials and reward videos but not for banners.
void QXSDK::reachPlacementBanner(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "rhPmtBr", name);
}

void QXSDK::reachPlacementInterstitial(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "rhPmtIl", name);
}

void QXSDK::reachPlacementRewardVideo(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "rhPmtReo", name);
}

void QXSDK::triggerPlacementInterstitial(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "trPmtInl", name);
}

void QXSDK::triggerPlacementRewardVideo(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "trPmtReo", name);
}

// Makes no Java call, so it returns an empty text on every platform and does not raise. Callers
// must treat empty as "no id".
std::string QXSDK::getAdvertisingId() {
    return {};
}

// The message is dropped: nothing is written to the log or sent to Java.
void QXSDK::QXSDKDebugLog(const std::string& message) {
    (void)message;
}

// Has no effect in this build and measures nothing, whatever times are passed.
void QXSDK::TestAnrEvent(const std::string& funName, long long startTime, long long maxTimeMilSec) {
    (void)funName;
    (void)startTime;
    (void)maxTimeMilSec;
}

// ---- Subscriptions ------------------------------------------------------------

void QXSDK::subscribeCallBackFunctions(int callbackindex, const std::string& gameobjectname,
                                       const std::string& metholdname) {
    // Catches the failure for a single event, so a direct caller gets no exception and Subscribe
    // can go on to its next event. The log is the only sign that the event was not subscribed.
    SdkJavaCall::Guarded("subscribeCallBackFunctions", [&] {
        SdkJavaCall::Static(kQXSDKClass, "sbUCBFns", callbackindex, gameobjectname, metholdname);
    });
}

// The setters from here on differ only in their events and in where the names come from. They
// return nothing, so success has to be read from the log.
void QXSDK::setLocalVideoCallBackName(const std::string& gameobjectname,
                                      const dellocalvideocloseCallBack& closefunc) {
    Subscribe("setLocalVideoCallBackName", gameobjectname,
              {{CALLBACK_TYPE_LOCALVIDEOS_CLOSED, MethodOf(closefunc)}});
}

void QXSDK::setBannerShowCallBack(const std::string& gameobjectname,
                                  const delBannerShowCallBack& showfunc) {
    Subscribe("setBannerShowCallBack", gameobjectname,
              {{CALLBACK_TYPE_BANNER_SHOW, MethodOf(showfunc)}});
}

void QXSDK::setBannerFailedCallBack(const std::string& gameobjectname,
                                    const delBannerFailedCallBack& func) {
    Subscribe("setBannerFailedCallBack", gameobjectname,
              {{CALLBACK_TYPE_BANNER_FAILED, MethodOf(func)}});
}

void QXSDK::setBannerClickCallBack(const std::string& gameobjectname,
                                   const delBannerClickCallBack& func) {
    Subscribe("setBannerClickCallBack", gameobjectname,
              {{CALLBACK_TYPE_BANNER_CLICK, MethodOf(func)}});
}

// Subscribes show, hide and click in this order. If closeadfunc cannot name its method, show stays
// subscribed, while hide and click are not reached, even when clickfunc is fine.
void QXSDK::setAdShowCloseClickCallBack(const std::string& gameobjectname,
                                        const delshowAdCallBack& showadfunc,
                                        const delcloseAdCallBack& closeadfunc,
                                        const delclickAdCallBack& clickfunc) {
    Subscribe("setAdShowCloseClickCallBack", gameobjectname,
              {{CALLBACK_TYPE_ADS_SHOW, MethodOf(showadfunc)},
               {CALLBACK_TYPE_ADS_HIDE, MethodOf(closeadfunc)},
               {CALLBACK_TYPE_ADS_CLICK, MethodOf(clickfunc)}});
}

// The success event is subscribed before the failure event, so an unbound success callback leaves
// both out.
void QXSDK::setAdFetchCallBack(const std::string& gameobjectname,
                               const delfetchSuccessAdCallBack& fetchSuccessFunc,
                               const delfetchFailedAdCallBack& fetchFailedFunc) {
    Subscribe("setAdFetchCallBack", gameobjectname,
              {{CALLBACK_TYPE_FETCHSUCCESSAD, MethodOf(fetchSuccessFunc)},
               {CALLBACK_TYPE_FETCHFAILEDAD, MethodOf(fetchFailedFunc)}});
}

// The finished event goes first: an unbound notfinishivfunc costs only the interrupt event, and a
// completed video is still reported.
void QXSDK::setRewardVedioCallBack(const std::string& gameobjectname,
                                   const delfinshRewardedVedioCallBack& finishivfunc,
                                   const delnotfinshRewardedVedioCallBack& notfinishivfunc) {
    Subscribe("setRewardVedioCallBack", gameobjectname,
              {{CALLBACK_TYPE_REWARDADS_FINISHED, MethodOf(finishivfunc)},
               {CALLBACK_TYPE_REWARDADS_INTERRUPT, MethodOf(notfinishivfunc)}});
}

// The two-callback setters from here on follow one pattern, success before failure. Both callbacks
// need to be bound; leaving out the failure one is logged as an error, though the success event
// stays subscribed.
void QXSDK::setFacebookLoginCallBack(const std::string& gameobjectname,
                                     const delFacebookLoginSuccessCallBack& successfunc,
                                     const delFacebookLoginFailedCallBack& failedfunc) {
    Subscribe("setFacebookLoginCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_LOGINSUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_LOGINFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFacebookReqPublishPermissionCallBack(
    const std::string& gameobjectname,
    const delFacebookReqPublishPermissionSuccessCallBack& successfunc,
    const delFacebookReqPublishPermissionFailedCallBack& failedfunc) {
    Subscribe("setFacebookReqPublishPermissionCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_REQPUBLISHPERMISSIONSUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_REQPUBLISHPERMISSIONFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFacebookGetFriendsImageCallBack(
    const std::string& gameobjectname, const delFacebookGetFriendsImageSuccessCallBack& successfunc,
    const delFacebookGetFriendsImageFailedCallBack& failedfunc) {
    Subscribe("setFacebookGetFriendsImageCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_GETFRIENDSIMAGESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_GETFRIENDSIMAGEFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFacebookShareCallBack(const std::string& gameobjectname,
                                     const delFacebookShareSuccessCallBack& successfunc,
                                     const delFacebookShareFailedCallBack& failedfunc) {
    Subscribe("setFacebookShareCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_SHARESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_SHAREFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFacebookInviteCallBack(const std::string& gameobjectname,
                                      const delFacebookInviteSuccessCallBack& successfunc,
                                      const delFacebookInviteFailedCallBack& failedfunc) {
    Subscribe("setFacebookInviteCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_INVITESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_INVITEFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFacebookGetGameFriendsCallBack(
    const std::string& gameobjectname, const delFacebookGetGameFriendsSuccessCallBack& successfunc,
    const delFacebookGetGameFriendsFailedCallBack& failedfunc) {
    Subscribe("setFacebookGetGameFriendsCallBack", gameobjectname,
              {{CALLBACK_TYPE_FACEBOOK_GETGAMEFRIENDSSUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FACEBOOK_GETGAMEFRIENDSFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFireBaseGetScoresCallBack(const std::string& gameobjectname,
                                         const delFireBaseGetScoresSuccessCallBack& successfunc,
                                         const delFireBaseGetScoresFailedCallBack& failedfunc) {
    Subscribe("setFireBaseGetScoresCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEGETSCORESSUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FIREBASEGETSCORESFAILED, MethodOf(failedfunc)}});
}

// Takes both methods from callbacks. The overload below differs only in the failure event, whose
// method name is given as text.
void QXSDK::setFireBaseDownloadFileCallBack(
    const std::string& gameobjectname, const delFireBaseDownloadFileSuccessCallBack& successfunc,
    const delFireBaseDownloadFileFailedCallBack& failedfunc) {
    Subscribe("setFireBaseDownloadFileCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEDOWNLOADFILESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FIREBASEDOWNLOADFILEFAILED, MethodOf(failedfunc)}});
}

// Mixes the two sources of names. The text for the failure event cannot fail to be read, but it
// comes second, so an unbound successfunc stops it as well.
void QXSDK::setFireBaseDownloadFileCallBack(
    const std::string& gameobjectname, const delFireBaseDownloadFileSuccessCallBack& successfunc,
    const std::string& failedfunc_name) {
    Subscribe("setFireBaseDownloadFileCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEDOWNLOADFILESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FIREBASEDOWNLOADFILEFAILED, TextName(failedfunc_name)}});
}

void QXSDK::setFireBaseGetMetaDataCallBack(const std::string& gameobjectname,
                                           const delFireBaseGetMetaDataSuccessCallBack& successfunc,
                                           const delFireBaseGetMetaDataFailedCallBack& failedfunc) {
    Subscribe("setFireBaseGetMetaDataCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEGETMATADATASUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FIREBASEGETMATADATAFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFireBaseIsNeedDownloadFileCallBack(
    const std::string& gameobjectname, const delFireBaseIsNeedDownloadFileCallBack& func) {
    Subscribe("setFireBaseIsNeedDownloadFileCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEISNEEDDOWNLOADFILE, MethodOf(func)}});
}

// Subscribes the same event as the callback form. With text there is no bound method to ask, so a
// name that does not exist on the scene object is not noticed here.
void QXSDK::setFireBaseIsNeedDownloadFileCallBack(const std::string& gameobjectname,
                                                  const std::string& func_name) {
    Subscribe("setFireBaseIsNeedDownloadFileCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEISNEEDDOWNLOADFILE, TextName(func_name)}});
}

void QXSDK::setFireBaseInfoboxGetUpdateCallBack(
    const std::string& gameobjectname,
    const delFireBaseInfoboxGetUpdateSuccessCallBack& successfunc,
    const delFireBaseInfoboxGetUpdateFailedCallBack& failedfunc) {
    Subscribe("setFireBaseInfoboxGetUpdateCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEINFOBOXGETUPDATESUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_FIREBASEINFOBOXGETUPDATEFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setFireBaseInfoboxIsNeedUpdateCallBack(
    const std::string& gameobjectname, const delFireBaseInfoboxIsNeedUpdateCallBack& func) {
    Subscribe("setFireBaseInfoboxIsNeedUpdateCallBack", gameobjectname,
              {{CALLBACK_TYPE_FIREBASEINFOBOXISNEEDUPDATE, MethodOf(func)}});
}

void QXSDK::setSelectAlbumCallBack(const std::string& gameobjectname,
                                   const delSelectAlbumSuccessCallBack& func) {
    Subscribe("setSelectAlbumCallBack", gameobjectname,
              {{CALLBACK_TYPE_SELECTALBUMSUCCESS, MethodOf(func)}});
}

void QXSDK::setTenjinDeepLinkCallBack(const std::string& gameobjectname,
                                      const delTenjinDeepLinkCallBack& func) {
    Subscribe("setTenjinDeepLinkCallBack", gameobjectname,
              {{CALLBACK_TYPE_TENJINDEEPLINK, MethodOf(func)}});
}

// Takes the method name as text; the variant ending in _ios takes a callback and does nothing in
// this build, so Android code has to use this one.
void QXSDK::setShowGDPRDialogCallBack_android(const std::string& gameobjectname,
                                              const std::string& func_name) {
    Subscribe("setShowGDPRDialogCallBack_android", gameobjectname,
              {{CALLBACK_TYPE_SHOWGDPRDIALOG, TextName(func_name)}});
}

// Works like setShowGDPRDialogCallBack_android: one event with a text name, while the _ios variant
// has no effect.
void QXSDK::setGetGameCenterScoresCallBack_android(const std::string& gameobjectname,
                                                   const std::string& func_name) {
    Subscribe("setGetGameCenterScoresCallBack_android", gameobjectname,
              {{CALLBACK_TYPE_GETGAMECENTERSCORES, TextName(func_name)}});
}

void QXSDK::setGoogleLoginCallBack(const std::string& gameobjectname,
                                   const delGoogleLoginSuccessCallBack& successfunc,
                                   const delGoogleLoginFailedCallBack& failedfunc) {
    Subscribe("setGoogleLoginCallBack", gameobjectname,
              {{CALLBACK_TYPE_GOOGLE_LOGINSUCCESS, MethodOf(successfunc)},
               {CALLBACK_TYPE_GOOGLE_LOGINFAILED, MethodOf(failedfunc)}});
}

void QXSDK::setGetUserInfoCallBack(const std::string& gameobjectname,
                                   const delGetUserInfoCallback& func) {
    Subscribe("setGetUserInfoCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_USERINFO_VALUES, MethodOf(func)}});
}

// The global, local and friends leader boards are three separate events. Subscribing one does not
// cover the others, so a screen that shows all three needs three setters.
void QXSDK::setGetGlobalLeaderBoardCallBack(const std::string& gameobjectname,
                                            const delGetGlobalLeaderBoardCallback& func) {
    Subscribe("setGetGlobalLeaderBoardCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_GLOBALLEADERBOARDVALUES, MethodOf(func)}});
}

void QXSDK::setGetLocalLeaderBoardCallBack(const std::string& gameobjectname,
                                           const delGetLocalLeaderBoardCallback& func) {
    Subscribe("setGetLocalLeaderBoardCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_LOCALLEADERBOARDVALUES, MethodOf(func)}});
}

void QXSDK::setGetFriendsLeaderBoardCallBack(const std::string& gameobjectname,
                                             const delGetFriendsLeaderBoardCallback& func) {
    Subscribe("setGetFriendsLeaderBoardCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_FRIENDSLEADERBOARDVALUES, MethodOf(func)}});
}

void QXSDK::setActiveRankClaimRewardCallBack(const std::string& gameobjectname,
                                             const delActiveRankClaimRewardCallback& func) {
    Subscribe("setActiveRankClaimRewardCallBack", gameobjectname,
              {{CALLBACK_TYPE_ACTIVERANK_CLAIMREWARDCALLBACK, MethodOf(func)}});
}

// The text form of the setter above. A string literal selects this overload only if the callback
// type cannot be made from it, so pass a std::string to be clear.
void QXSDK::setActiveRankClaimRewardCallBack(const std::string& gameobjectname,
                                             const std::string& func_name) {
    Subscribe("setActiveRankClaimRewardCallBack", gameobjectname,
              {{CALLBACK_TYPE_ACTIVERANK_CLAIMREWARDCALLBACK, TextName(func_name)}});
}

// The event constant has "ACTIVETIMEANDRANK" in its name while the setter has "ActiveTimeRank";
// both overloads use that same constant.
void QXSDK::setGetActiveTimeRankCallBack(const std::string& gameobjectname,
                                         const delGetActiveTimeAndRankCallback& func) {
    Subscribe("setGetActiveTimeRankCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_ACTIVETIMEANDRANKCALLBACK, MethodOf(func)}});
}

void QXSDK::setGetActiveTimeRankCallBack(const std::string& gameobjectname,
                                         const std::string& func_name) {
    Subscribe("setGetActiveTimeRankCallBack", gameobjectname,
              {{CALLBACK_TYPE_GET_ACTIVETIMEANDRANKCALLBACK, TextName(func_name)}});
}

void QXSDK::setJoinActiveCallBack(const std::string& gameobjectname,
                                  const delJoinActiveCallback& func) {
    Subscribe("setJoinActiveCallBack", gameobjectname,
              {{CALLBACK_TYPE_JOIN_ACTIVECALLBACK, MethodOf(func)}});
}

// Subscribes the same event as the callback form, so one object needs only one of the two.
void QXSDK::setJoinActiveCallBack(const std::string& gameobjectname, const std::string& func_name) {
    Subscribe("setJoinActiveCallBack", gameobjectname,
              {{CALLBACK_TYPE_JOIN_ACTIVECALLBACK, TextName(func_name)}});
}

void QXSDK::setActiveUploadScoreCallBack(const std::string& gameobjectname,
                                         const delActiveUploadScoreCallback& func) {
    Subscribe("setActiveUploadScoreCallBack", gameobjectname,
              {{CALLBACK_TYPE_ACTIVE_UPLOADSCORECALLBACK, MethodOf(func)}});
}

void QXSDK::setActiveUploadScoreCallBack(const std::string& gameobjectname,
                                         const std::string& func_name) {
    Subscribe("setActiveUploadScoreCallBack", gameobjectname,
              {{CALLBACK_TYPE_ACTIVE_UPLOADSCORECALLBACK, TextName(func_name)}});
}

void QXSDK::setUseRedeemCallBack(const std::string& gameobjectname,
                                 const delUseRedeemCallback& func) {
    Subscribe("setUseRedeemCallBack", gameobjectname,
              {{CALLBACK_TYPE_USE_REDEEM_CALLBACK, MethodOf(func)}});
}

void QXSDK::setOnNewIntentCallBack(const std::string& gameobjectname,
                                   const delOnNewIntentCallback& func) {
    Subscribe("setOnNewIntentCallBack", gameobjectname,
              {{CALLBACK_TYPE_ONNEWINTENT_CALLBACK, MethodOf(func)}});
}

// Subscribes two events, the purchase and the price. The names are plain text, so there is no
// unbound callback that could stop the second. The timeout event is left alone in this form.
void QXSDK::setPurchaseSuccCallBack_android(const std::string& gameobjectname,
                                            const std::string& purchasefunc_name,
                                            const std::string& getpricefunc_name) {
    Subscribe("setPurchaseSuccCallBack", gameobjectname,
              {{CALLBACK_TYPE_PURCHASE, TextName(purchasefunc_name)},
               {CALLBACK_TYPE_FETCH_PRICE, TextName(getpricefunc_name)}});
}

// Adds the timeout event as the third one; the first two are the same as in the shorter form. All
// names are strings of the same type, so their order decides which method gets which event.
void QXSDK::setPurchaseSuccCallBack_android(const std::string& gameobjectname,
                                            const std::string& purchasefunc_name,
                                            const std::string& getpricefunc_name,
                                            const std::string& timeoutfunc_name) {
    Subscribe("setPurchaseSuccCallBack", gameobjectname,
              {{CALLBACK_TYPE_PURCHASE, TextName(purchasefunc_name)},
               {CALLBACK_TYPE_FETCH_PRICE, TextName(getpricefunc_name)},
               {CALLBACK_TYPE_PURCHASE_TIMEOUT_CALLBACK, TextName(timeoutfunc_name)}});
}

// Differs from setPurchaseSuccCallBack_android only in the first event,
// CALLBACK_TYPE_PURCHASE_ORDER; the price event is the shared one. The operation name given to the
// guard is the same for all these purchase setters, so it does not tell them apart in a log line.
void QXSDK::setPurchaseOrderSuccCallBack_android(const std::string& gameobjectname,
                                                 const std::string& purchasefunc_name,
                                                 const std::string& getpricefunc_name) {
    Subscribe("setPurchaseSuccCallBack", gameobjectname,
              {{CALLBACK_TYPE_PURCHASE_ORDER, TextName(purchasefunc_name)},
               {CALLBACK_TYPE_FETCH_PRICE, TextName(getpricefunc_name)}});
}

// Uses CALLBACK_TYPE_PURCHASE_CUSTOM_CALLBACK as the purchase event, so the plain purchase event
// is not subscribed by this call.
void QXSDK::setPurchaseCustomSuccCallBack_android(const std::string& gameobjectname,
                                                  const std::string& purchasefunc_name,
                                                  const std::string& getpricefunc_name) {
    Subscribe("setPurchaseSuccCallBack", gameobjectname,
              {{CALLBACK_TYPE_PURCHASE_CUSTOM_CALLBACK, TextName(purchasefunc_name)},
               {CALLBACK_TYPE_FETCH_PRICE, TextName(getpricefunc_name)}});
}

// The custom purchase event together with the price and timeout events. The timeout constant is
// the one the four-name plain form uses as well.
void QXSDK::setPurchaseCustomSuccCallBack_android(const std::string& gameobjectname,
                                                  const std::string& purchasefunc_name,
                                                  const std::string& getpricefunc_name,
                                                  const std::string& timeoutfunc_name) {
    Subscribe("setPurchaseSuccCallBack", gameobjectname,
              {{CALLBACK_TYPE_PURCHASE_CUSTOM_CALLBACK, TextName(purchasefunc_name)},
               {CALLBACK_TYPE_FETCH_PRICE, TextName(getpricefunc_name)},
               {CALLBACK_TYPE_PURCHASE_TIMEOUT_CALLBACK, TextName(timeoutfunc_name)}});
}

// The setters for iOS from here on ignore their callbacks. MethodName is never read, so even an
// unbound callback raises and logs nothing.
void QXSDK::setShowGDPRDialogCallBack_ios(const delShowGDPRDialogCallBack& func) {
    (void)func;
}

void QXSDK::setGetGameCenterScoresCallBack_ios(const delGetGameCenterScoresCallBack& func) {
    (void)func;
}

void QXSDK::setAppleIDLoginCallBack(const delAppleLoginSuccessCallBack& successfunc,
                                    const delAppleLoginFailedCallBack& failedfunc) {
    (void)successfunc;
    (void)failedfunc;
}

// Subscribes no purchase event on Android; the variants ending in _android do that and take method
// names instead of callbacks.
void QXSDK::setPurchaseSuccCallBack_IOS(const delpurchaseCallBack& purchasefunc,
                                        const delgetProductPriceCallBack& getpricefunc,
                                        const delpurchaseTimeoutCallBack& timeoutfunc) {
    (void)purchasefunc;
    (void)getpricefunc;
    (void)timeoutfunc;
}

void QXSDK::setPurchaseSuccCustomCallBack_IOS(const delpurchaseCustomCallBack& purchasefunc,
                                              const delgetProductPriceCallBack& getpricefunc,
                                              const delpurchaseTimeoutCallBack& timeoutfunc) {
    (void)purchasefunc;
    (void)getpricefunc;
    (void)timeoutfunc;
}

void QXSDK::setPurchaseSuccCallBackTime_IOS(const delpurchaseCallBackTime& purchasefunc,
                                            const delgetProductPriceCallBack& getpricefunc) {
    (void)purchasefunc;
    (void)getpricefunc;
}

// ---- Version ------------------------------------------------------------------

std::string QXSDK::getQXSDKVersion() {
    // Raises when no version can be read. isQXSDKVersionUpperEqual turns that into false, so use
    // it where an exception is not wanted.
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getSDKVersion");
}

// True when the SDK's version is equal to or above ver. Parts are compared as numbers from the
// left and the first difference decides: "v3.10.0" against "3.9" compares 3 with 3, then 10 with
// 9, and gives true, where comparing text would say the opposite.
bool QXSDK::isQXSDKVersionUpperEqual(const std::string& ver) {
    // A copy without the "v"; it backs the views in want and is also the text shown in both log
    // messages.
    const std::string wanted(WithoutV(ver));
    // Declared outside the try block because the views in have point into it until the end of the
    // comparison.
    std::string sdkVersion;
    try {
        sdkVersion = getQXSDKVersion();
    } catch (const std::exception& e) {
        // No version (off Android, a Java failure or a null answer): no gate opens.
        platform::Log::Error("-----isQXSDKVersionUpperEqual-----Cannot read the SDK version for [" +
                             wanted + "]:" + e.what());
        // Answering false keeps a call that depends on the version from being made when the
        // version is unknown.
        return false;
    }
    // Both sides lose a leading "v", so "v3.5.2" and "3.5.2" count as equal whichever side has it.
    const auto have = VersionParts(WithoutV(sdkVersion));
    const auto want = VersionParts(wanted);
    try {
        // Parts beyond the shorter version count as 0, so 3.5 is below 3.5.2.
        for (std::size_t i = 0; i < std::max(have.size(), want.size()); ++i) {
            // Parts are parsed only when reached: "4.x" against "3.5.2" is decided by 4 over 3 and
            // the "x" is never read, while "3.x" fails at its second part and ends in the catch
            // below.
            int a = i < have.size() ? QXGameFramework::Core::Extensions::IntParse(have[i]) : 0;
            int b = i < want.size() ? QXGameFramework::Core::Extensions::IntParse(want[i]) : 0;
            // Returning at the first difference is what gives the left parts their weight: 4.0 is
            // above 3.9 although 0 is below 9.
            if (a > b) return true;
            if (a < b) return false;
        }
        // Reached when no part differs, so equal versions pass, and so does "3.5" against "3.5.0",
        // whose missing part counts as 0.
        return true;
    } catch (const std::exception&) {
        // The message names only the wanted version, but a bad part in the SDK's own version ends
        // here as well.
        platform::Log::Error(
            "-----isQXSDKVersionUpperEqual-----Invalid params on [isQXSDKVersionUpperEqual]:" +
            wanted);
        return false;
    }
}

// An empty text can mean that the SDK is below 3.5.2 or that its version could not be read; the
// log tells the second case.
std::string QXSDK::getANRResult() {
    // The check itself does not let a failed version read through as an exception, but the Java
    // call after it is unguarded and can still raise.
    if (!isQXSDKVersionUpperEqual("3.5.2")) return {};
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getArRlt");
}

}  // namespace TOLVANE::Tools::Wrapper
