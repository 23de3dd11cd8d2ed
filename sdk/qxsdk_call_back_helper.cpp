/*
 * Receives the SDK's text messages, turns each into typed values and queues a call of the matching
 * delegate field for the main thread. One table ties method names to member functions: the
 * constructor registers a handler for each row, and RegistCallBacks looks up the same names when
 * it tells the SDK where to send its events. Message methods do not call delegates themselves;
 * they go through Queue, which hands an action to QXSDKLoom, and that action finds the receiver
 * again when it runs. Construction therefore comes first, then Init, and delegates can be assigned
 * up to the moment a queued action runs.
 */
#include "sdk/qxsdk_call_back_helper.h"

#include <exception>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/extensions.h"
#include "platform/engine/log.h"
#include "sdk/qxsdk.h"
#include "sdk/qxsdk_loom.h"
#include "sdk/reward_token_check.h"
#include "sdk/sdk_settings.h"

namespace TOLVANE::QXSDKFramework {
namespace {

using TOLVANE::Tools::Wrapper::QXSDK;
using Self = QXSDKCallBackHelper;
using TextMethod = void (Self::*)(std::string_view);
using PlainMethod = void (Self::*)();

// Every message method under the name the SDK addresses it by. Methods without
// a text parameter ignore the text that comes with the message.
struct MessageMethod {
    // The exact text used both for registering the handler and for subscribing with the SDK, so
    // its spelling is part of the contract and not just a label.
    const char* name;
    // Exactly one of text and plain is set in each row. The constructor tests text first and takes
    // plain for granted when text is null, so a row with neither would register a handler that
    // calls through a null pointer.
    TextMethod text;
    PlainMethod plain;
};

// A new message method needs a row here before RegistCallBacks can use it, because NameOf finds
// names nowhere else. The column must match the method's signature: text methods go second,
// methods without parameters third.
const MessageMethod kMessageMethods[] = {
    {"PurchaseCallBack", &Self::PurchaseCallBack, nullptr},
    {"PurchaseTimeoutCallBack", &Self::PurchaseTimeoutCallBack, nullptr},
    {"GetPriceCallBack", &Self::GetPriceCallBack, nullptr},
    {"PurchaseNoUseCallBack", &Self::PurchaseNoUseCallBack, nullptr},
    {"BannerShowCallBack", nullptr, &Self::BannerShowCallBack},
    {"BannerFailedCallBack", nullptr, &Self::BannerFailedCallBack},
    {"BannerClickCallBack", nullptr, &Self::BannerClickCallBack},
    {"OnBigAdStartCallBack", nullptr, &Self::OnBigAdStartCallBack},
    {"OnBigAdCloseCallBack", nullptr, &Self::OnBigAdCloseCallBack},
    {"OnBigAdClickCallBack", nullptr, &Self::OnBigAdClickCallBack},
    {"OnFullScreenAdLoadSuccessCallBack", &Self::OnFullScreenAdLoadSuccessCallBack, nullptr},
    {"OnFullScreenAdLoadFailedCallBack", &Self::OnFullScreenAdLoadFailedCallBack, nullptr},
    {"OnRewardedVideoFinishCallBack", &Self::OnRewardedVideoFinishCallBack, nullptr},
    {"OnRewardedVideoFailCallBack", &Self::OnRewardedVideoFailCallBack, nullptr},
    {"OnFacebookLoginSuccessCallBack", nullptr, &Self::OnFacebookLoginSuccessCallBack},
    {"OnFacebookLoginFailedCallBack", nullptr, &Self::OnFacebookLoginFailedCallBack},
    {"OnFacebookLoadHeadImageSuccessCallback", &Self::OnFacebookLoadHeadImageSuccessCallback,
     nullptr},
    {"OnFacebookLoadHeadImageFailedCallback", nullptr,
     &Self::OnFacebookLoadHeadImageFailedCallback},
    {"OnGoogleLoginSuccessCallBack", nullptr, &Self::OnGoogleLoginSuccessCallBack},
    {"OnGoogleLoginFailedCallBack", nullptr, &Self::OnGoogleLoginFailedCallBack},
    {"OnAppleLoginSuccessCallBack", nullptr, &Self::OnAppleLoginSuccessCallBack},
    {"OnAppleLoginFailedCallBack", nullptr, &Self::OnAppleLoginFailedCallBack},
    {"OnFirebaseDownloadFileSuccessCallBack", nullptr,
     &Self::OnFirebaseDownloadFileSuccessCallBack},
    {"OnFirebaseDownloadFileFailedCallBack", &Self::OnFirebaseDownloadFileFailedCallBack, nullptr},
    {"OnFirebaseGetMetaDataSuccessCallBack", &Self::OnFirebaseGetMetaDataSuccessCallBack, nullptr},
    {"OnFirebaseGetMetaDataFailedCallBack", nullptr, &Self::OnFirebaseGetMetaDataFailedCallBack},
    {"OnFirebaeIsNeedDownloadFileCallBack", &Self::OnFirebaeIsNeedDownloadFileCallBack, nullptr},
    {"SetGDPRCallBack", &Self::SetGDPRCallBack, nullptr},
    {"OnActiveRankClaimRewardCallBack", &Self::OnActiveRankClaimRewardCallBack, nullptr},
    {"OnActiveRankGetActiveTimeCallBack", &Self::OnActiveRankGetActiveTimeCallBack, nullptr},
    {"OnActiveRankJoinCallBack", &Self::OnActiveRankJoinCallBack, nullptr},
    {"OnActiveRankUploadScoreCallBack", &Self::OnActiveRankUploadScoreCallBack, nullptr},
    {"OnGetRedeemCallBack", &Self::OnGetRedeemCallBack, nullptr},
    {"OnNewIntentCallBack", &Self::OnNewIntentCallBack, nullptr},
};

// Finds a method's name by comparing member pointers row by row. The type M picks the column at
// compile time; the two pointer types cannot be compared with each other, so a plain if would not
// compile. Rows holding null in that column do not match, since callers pass the address of a real
// method.
template <class M>
std::string NameOf(M method) {
    for (const auto& m : kMessageMethods) {
        if constexpr (std::is_same_v<M, TextMethod>) {
            if (m.text == method) return m.name;
        } else {
            if (m.plain == method) return m.name;
        }
    }
    // A method left out of the table stops the subscription with an exception instead of giving
    // the SDK an empty name.
    throw std::logic_error("QXSDKCallBackHelper: a message method without a name");
}

// A callback of type D bound to one of this receiver's message methods: what
// a subscription operation reads the method's name from.
template <class D, class M>
D Bind(Self* self, M method) {
    // The text form receives its own std::string and lends it to the method as a view for the
    // length of the call. Both lambdas keep self as a bare pointer, which does not prolong the
    // receiver's life.
    if constexpr (std::is_same_v<M, TextMethod>) {
        return D::Method(NameOf(method),
                         [self, method](std::string text) { (self->*method)(text); });
    } else {
        return D::Method(NameOf(method), [self, method] { (self->*method)(); });
    }
}

// Queues the call of one delegate field with its values; the field is read
// from the current receiver when QXSDKLoom's step runs the action.
template <class Field, class... V>
void Queue(Field Self::*field, V... values) {
    // Without a loom the event is dropped silently; no delegate is called on the current thread
    // instead.
    auto* loom = QXSDKLoom::GetInstance();
    if (!loom) return;
    // The action owns its values, moved into the closure, because the message text they came from
    // may be gone by the time it runs.
    loom->QueueOnMainThread(
        [field, ... values = std::move(values)] {
            // Looking the receiver up now, rather than capturing it, lets the action end quietly
            // if the receiver has gone. It also means a delegate assigned after queueing is still
            // called, and one cleared in the meantime is skipped.
            auto* helper = Self::GetInstance();
            if (helper && (helper->*field)) (helper->*field)(values...);
        },
        0);
}

void LogError(const std::string& text) {
    platform::Log::Error(text);
}

// A 32-bit integer in the invariant culture (blanks and a sign allowed).
bool ParseInt(std::string_view field, int& out) {
    // Turns IntParse's exception into a false result. On failure out is set to 0, so a caller may
    // log the problem and still go on with a defined number.
    try {
        out = QXGameFramework::Core::Extensions::IntParse(field);
        return true;
    } catch (const std::exception&) {
        out = 0;
        return false;
    }
}

// Splits at every separator, left to right, keeping empty fields.
std::vector<std::string> SplitAll(std::string_view text, std::string_view separator) {
    // With "##", the text "a##b####c" gives "a", "b", "" and "c". An empty text gives one empty
    // field, so the result has at least one entry. The separator must not be empty: it would be
    // found at position 0 each time and the loop would not advance.
    std::vector<std::string> fields;
    for (;;) {
        auto at = text.find(separator);
        // At the last field find returns npos, and substr then takes everything left, so the field
        // is stored before the test for the end.
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + separator.size());
    }
}

// Splits at '#' into at most `count` fields; the last keeps the rest.
std::vector<std::string> SplitAtMost(std::string_view text, std::size_t count) {
    // Makes at most count - 1 cuts. With count 2, "1#a#b" gives "1" and "a#b"; a text without '#'
    // comes back as a single field. The result is not empty, so callers may read entry 0 without
    // checking, but must check the size before reading further.
    std::vector<std::string> fields;
    while (fields.size() + 1 < count) {
        auto at = text.find('#');
        if (at == std::string_view::npos) break;
        fields.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    fields.emplace_back(text);
    return fields;
}

// The four active-rank messages: "success#json", the JSON keeping any '#'.
template <class Field>
void ActiveRank(std::string_view text, const char* method, Field Self::*field) {
    // An empty message is still answered, with 0 and an empty text, so a listener waiting for a
    // reply gets one.
    if (text.empty()) {
        Queue(field, 0, std::string());
        return;
    }
    const std::string whole(text);
    auto fields = SplitAtMost(text, 2);
    // The two faults are treated differently. "x#{}" logs an error and still queues 0 with "{}",
    // while "1" has no second field, so it logs and queues nothing.
    int success = 0;
    if (!ParseInt(fields[0], success))
        LogError(std::string("-----") + method + "-----Invalid params :" + whole);
    if (fields.size() < 2) {
        LogError(std::string("-----") + method + "-----Too few params :" + whole);
        return;
    }
    Queue(field, success, std::move(fields[1]));
}

}  // namespace

// Each instance registers its own handlers here, even one that Init later refuses to subscribe.
// Registering comes before subscribing, so a handler exists for a name by the time the SDK learns
// it.
QXSDKCallBackHelper::QXSDKCallBackHelper() {
    for (const auto& m : kMessageMethods) {
        // Copied into a std::string so that the handler owns the name and can join it into the
        // error text.
        std::string name = m.name;
        if (m.text) {
            RegisterMessage(name, [this, name, method = m.text](std::string_view text) {
                // Outside input: past the budget the message is dropped unread.
                if (text.size() > SdkSettings::maxMessageLength) {
                    // Logs the size and the limit but not the content, which keeps an oversized
                    // text out of the log. A message exactly at the limit is still handled.
                    LogError("QXSDKCallBackHelper." + name + ": a message of " +
                             std::to_string(text.size()) + " bytes is over the limit of " +
                             std::to_string(SdkSettings::maxMessageLength) + "; dropped");
                    return;
                }
                (this->*method)(text);
            });
        } else {
            // The length limit is not applied here because the text is not read at all, whatever
            // its size.
            RegisterMessage(name,
                            [this, method = m.plain](std::string_view) { (this->*method)(); });
        }
    }
}

// Subscribing is kept out of the constructor because it depends on this object already being the
// registered instance. HasInstance is asked first, so Instance is reached only when there is one.
void QXSDKCallBackHelper::Init() {
    // A second copy is on its way out: the SDK keeps addressing the first.
    if (!HasInstance() || Instance() != this) {
        platform::Log::Warning("QXSDKCallBackHelper: a second receiver subscribes nothing");
        return;
    }
    RegistCallBacks();
}

void QXSDKCallBackHelper::RegistCallBacks() {
    // Read once so that all subscriptions carry the same object name, which is how the SDK
    // addresses this receiver. Without a game object the name is empty.
    const std::string name = gameObject() ? gameObject()->name() : std::string();

    // These calls take method names as plain text. The order is success, price, timeout, which
    // differs from the table's order, and as all three are strings the compiler would not notice a
    // swap.
    QXSDK::setPurchaseCustomSuccCallBack_android(name, NameOf(&Self::PurchaseCallBack),
                                                 NameOf(&Self::GetPriceCallBack),
                                                 NameOf(&Self::PurchaseTimeoutCallBack));
    QXSDK::setShowGDPRDialogCallBack_android(name, NameOf(&Self::SetGDPRCallBack));

    // Asked once and kept, so that both version-dependent blocks below choose the same form.
    const bool namesAsText = QXSDK::isQXSDKVersionUpperEqual("v2.8.7.0");

    QXSDK::setBannerShowCallBack(name,
                                 Bind<delBannerShowCallBack>(this, &Self::BannerShowCallBack));
    QXSDK::setBannerFailedCallBack(
        name, Bind<delBannerFailedCallBack>(this, &Self::BannerFailedCallBack));
    QXSDK::setBannerClickCallBack(name,
                                  Bind<delBannerClickCallBack>(this, &Self::BannerClickCallBack));
    // The three callbacks go in the order show, close, click; each one carries its own method name
    // to the SDK.
    QXSDK::setAdShowCloseClickCallBack(name,
                                       Bind<delshowAdCallBack>(this, &Self::OnBigAdStartCallBack),
                                       Bind<delcloseAdCallBack>(this, &Self::OnBigAdCloseCallBack),
                                       Bind<delclickAdCallBack>(this, &Self::OnBigAdClickCallBack));
    QXSDK::setAdFetchCallBack(
        name, Bind<delfetchSuccessAdCallBack>(this, &Self::OnFullScreenAdLoadSuccessCallBack),
        Bind<delfetchFailedAdCallBack>(this, &Self::OnFullScreenAdLoadFailedCallBack));
    // The finish callback comes first and the failure callback second. Finishing does not by
    // itself mean a reward: OnRewardedVideoFinishCallBack decides that when the message arrives.
    QXSDK::setRewardVedioCallBack(
        name, Bind<delfinshRewardedVedioCallBack>(this, &Self::OnRewardedVideoFinishCallBack),
        Bind<delnotfinshRewardedVedioCallBack>(this, &Self::OnRewardedVideoFailCallBack));
    QXSDK::setFacebookLoginCallBack(
        name, Bind<delFacebookLoginSuccessCallBack>(this, &Self::OnFacebookLoginSuccessCallBack),
        Bind<delFacebookLoginFailedCallBack>(this, &Self::OnFacebookLoginFailedCallBack));
    QXSDK::setFacebookGetFriendsImageCallBack(
        name,
        Bind<delFacebookGetFriendsImageSuccessCallBack>(
            this, &Self::OnFacebookLoadHeadImageSuccessCallback),
        Bind<delFacebookGetFriendsImageFailedCallBack>(
            this, &Self::OnFacebookLoadHeadImageFailedCallback));
    QXSDK::setGoogleLoginCallBack(
        name, Bind<delGoogleLoginSuccessCallBack>(this, &Self::OnGoogleLoginSuccessCallBack),
        Bind<delGoogleLoginFailedCallBack>(this, &Self::OnGoogleLoginFailedCallBack));
    // Subscribes nothing in this build: the Apple login methods get no events.
    QXSDK::setAppleIDLoginCallBack(
        Bind<delAppleLoginSuccessCallBack>(this, &Self::OnAppleLoginSuccessCallBack),
        Bind<delAppleLoginFailedCallBack>(this, &Self::OnAppleLoginFailedCallBack));

    // From SDK 2.8.7.0 on, some rows pass the method name as text; both forms
    // give the SDK the same event, object and method, in the same order.
    auto downloadSuccess = Bind<delFireBaseDownloadFileSuccessCallBack>(
        this, &Self::OnFirebaseDownloadFileSuccessCallBack);
    // Only the failure argument changes form with the version; the success callback is bound once
    // above and shared by both branches.
    if (namesAsText) {
        QXSDK::setFireBaseDownloadFileCallBack(name, downloadSuccess,
                                               NameOf(&Self::OnFirebaseDownloadFileFailedCallBack));
    } else {
        QXSDK::setFireBaseDownloadFileCallBack(
            name, downloadSuccess,
            Bind<delFireBaseDownloadFileFailedCallBack>(
                this, &Self::OnFirebaseDownloadFileFailedCallBack));
    }
    QXSDK::setFireBaseGetMetaDataCallBack(name,
                                          Bind<delFireBaseGetMetaDataSuccessCallBack>(
                                              this, &Self::OnFirebaseGetMetaDataSuccessCallBack),
                                          Bind<delFireBaseGetMetaDataFailedCallBack>(
                                              this, &Self::OnFirebaseGetMetaDataFailedCallBack));

    // Rows 25 to 29: one event each, by name or by a bound callback.
    if (namesAsText) {
        // The calls in the two branches must stay paired: a row added to one needs its counterpart
        // in the other, or the event would be subscribed on only some SDK versions.
        QXSDK::setFireBaseIsNeedDownloadFileCallBack(
            name, NameOf(&Self::OnFirebaeIsNeedDownloadFileCallBack));
        QXSDK::setActiveRankClaimRewardCallBack(name,
                                                NameOf(&Self::OnActiveRankClaimRewardCallBack));
        QXSDK::setGetActiveTimeRankCallBack(name, NameOf(&Self::OnActiveRankGetActiveTimeCallBack));
        QXSDK::setJoinActiveCallBack(name, NameOf(&Self::OnActiveRankJoinCallBack));
        QXSDK::setActiveUploadScoreCallBack(name, NameOf(&Self::OnActiveRankUploadScoreCallBack));
    } else {
        QXSDK::setFireBaseIsNeedDownloadFileCallBack(
            name, Bind<delFireBaseIsNeedDownloadFileCallBack>(
                      this, &Self::OnFirebaeIsNeedDownloadFileCallBack));
        QXSDK::setActiveRankClaimRewardCallBack(
            name,
            Bind<delActiveRankClaimRewardCallback>(this, &Self::OnActiveRankClaimRewardCallBack));
        QXSDK::setGetActiveTimeRankCallBack(
            name,
            Bind<delGetActiveTimeAndRankCallback>(this, &Self::OnActiveRankGetActiveTimeCallBack));
        QXSDK::setJoinActiveCallBack(
            name, Bind<delJoinActiveCallback>(this, &Self::OnActiveRankJoinCallBack));
        QXSDK::setActiveUploadScoreCallBack(
            name, Bind<delActiveUploadScoreCallback>(this, &Self::OnActiveRankUploadScoreCallBack));
    }

    // This row and the next use bound callbacks whatever the SDK version, so they stand outside
    // the branch.
    QXSDK::setUseRedeemCallBack(name, Bind<delUseRedeemCallback>(this, &Self::OnGetRedeemCallBack));
    QXSDK::setOnNewIntentCallBack(name,
                                  Bind<delOnNewIntentCallback>(this, &Self::OnNewIntentCallBack));
}

// ---- Message methods ----------------------------------------------------------

void QXSDKCallBackHelper::PurchaseCallBack(std::string_view retstr) {
    // The message has five fields parted by "##", with numbers in the second and the fifth. For
    // example "p1##1##a##b##0" queues "p1", 1, "a", "b", 0. A single '#' inside a field does no
    // harm, but a "##" inside one makes six fields.
    auto f = SplitAll(retstr, "##");
    // Any other count, including the single empty field of an empty message, is reported to the
    // delegate as success 0 with empty texts and is not logged. Past this test the indexes 0 to 4
    // are valid.
    if (f.size() != 5) {
        Queue(&Self::delPurchaseCustom, std::string(), 0, std::string(), std::string(), 0);
        return;
    }
    const std::string whole(retstr);
    // The two numbers are parsed independently: a bad one is logged and becomes 0, while the other
    // keeps its value and the call is still queued.
    int success = 0, restore = 0;
    if (!ParseInt(f[1], success))
        LogError("-----PurchaseCallBack-----Invalid params on [purchaseCallBack]:" + whole);
    if (!ParseInt(f[4], restore))
        LogError("-----PurchaseCallBack------Invalid  params on [purchaseCallBack]:" + whole);
    Queue(&Self::delPurchaseCustom, std::move(f[0]), success, std::move(f[2]), std::move(f[3]),
          restore);
}

void QXSDKCallBackHelper::PurchaseTimeoutCallBack(std::string_view purchaseid) {
    Queue(&Self::delPurchaseTimeout, std::string(purchaseid));
}

void QXSDKCallBackHelper::GetPriceCallBack(std::string_view retstr) {
    // The message has four fields parted by a single '#', the success number last: "a#b#c#1"
    // queues "a", "b", "c", 1. As the split has no limit, a '#' inside a field gives five fields
    // and leads to the default reply below.
    auto f = retstr.empty() ? std::vector<std::string>() : SplitAll(retstr, "#");
    if (f.size() != 4) {
        Queue(&Self::delGetPrice, std::string(), std::string(), std::string(), 0);
        return;
    }
    int success = 0;
    ParseInt(f[3], success);  // a bad success field counts as 0, unlogged
    Queue(&Self::delGetPrice, std::move(f[0]), std::move(f[1]), std::move(f[2]), success);
}

// Gives the table a handler for this name; the message is accepted, and nothing is read or queued.
void QXSDKCallBackHelper::PurchaseNoUseCallBack(std::string_view retstr) {
    (void)retstr;
}

// Events without text queue an empty value list, so the delegate is called with no arguments. The
// methods of this shape differ only in the field they name.
void QXSDKCallBackHelper::BannerShowCallBack() {
    Queue(&Self::delBannerShow);
}
void QXSDKCallBackHelper::BannerFailedCallBack() {
    Queue(&Self::delBannerFailed);
}
void QXSDKCallBackHelper::BannerClickCallBack() {
    Queue(&Self::delBannerClick);
}
void QXSDKCallBackHelper::OnBigAdStartCallBack() {
    Queue(&Self::delFullScreenAdShow);
}
void QXSDKCallBackHelper::OnBigAdCloseCallBack() {
    Queue(&Self::delFullScreenAdClose);
}
void QXSDKCallBackHelper::OnBigAdClickCallBack() {
    Queue(&Self::delFullScreenAdClick);
}
// The view is copied into a std::string because the delegate runs later, when the message buffer
// need no longer exist. The other methods that forward a text do the same for this reason.
void QXSDKCallBackHelper::OnFullScreenAdLoadSuccessCallBack(std::string_view adtype) {
    Queue(&Self::delFullScreenAdLoadSuccess, std::string(adtype));
}
void QXSDKCallBackHelper::OnFullScreenAdLoadFailedCallBack(std::string_view adtype) {
    Queue(&Self::delFullScreenAdLoadFailed, std::string(adtype));
}

void QXSDKCallBackHelper::OnRewardedVideoFinishCallBack(std::string_view videoTag) {
    // Only a genuine, fresh reward token earns the reward: a forged or
    // replayed finish message is "not earned".
    if (RewardTokenCheck::Passes()) {
        Queue(&Self::delRewardVideoShouldEarnReward, std::string(videoTag));
    } else {
        // Ends in the same delegate as OnRewardedVideoFailCallBack, with the same tag, so a
        // listener cannot tell a refused token from a failed video. One finish message queues
        // exactly one of the two outcomes.
        Queue(&Self::delRewardVideoNotEarnReward, std::string(videoTag));
    }
}

void QXSDKCallBackHelper::OnRewardedVideoFailCallBack(std::string_view videoTag) {
    Queue(&Self::delRewardVideoNotEarnReward, std::string(videoTag));
}

void QXSDKCallBackHelper::OnFacebookLoginSuccessCallBack() {
    Queue(&Self::delFacebookLoginSuccess);
}
void QXSDKCallBackHelper::OnFacebookLoginFailedCallBack() {
    Queue(&Self::delFacebookLoginFailed);
}
void QXSDKCallBackHelper::OnFacebookLoadHeadImageSuccessCallback(std::string_view filePath) {
    Queue(&Self::delFacebookHeadImageLoadSuccess, std::string(filePath));
}
void QXSDKCallBackHelper::OnFacebookLoadHeadImageFailedCallback() {
    Queue(&Self::delFacebookHeadImageLoadFailed);
}
void QXSDKCallBackHelper::OnGoogleLoginSuccessCallBack() {
    Queue(&Self::delGoogleLoginSuccess);
}
void QXSDKCallBackHelper::OnGoogleLoginFailedCallBack() {
    Queue(&Self::delGoogleLoginFailed);
}
void QXSDKCallBackHelper::OnAppleLoginSuccessCallBack() {
    Queue(&Self::delAppleLoginSuccess);
}
void QXSDKCallBackHelper::OnAppleLoginFailedCallBack() {
    Queue(&Self::delAppleLoginFailed);
}
void QXSDKCallBackHelper::OnFirebaseDownloadFileSuccessCallBack() {
    Queue(&Self::delFirebaseDownloadFileSuccess);
}
// The error code stays text all the way to the delegate; it is not parsed as a number.
void QXSDKCallBackHelper::OnFirebaseDownloadFileFailedCallBack(std::string_view errorCode) {
    Queue(&Self::delFirebaseDownloadFileFailed, std::string(errorCode));
}
void QXSDKCallBackHelper::OnFirebaseGetMetaDataSuccessCallBack(std::string_view data) {
    Queue(&Self::delFirebaseGetMetaDataSuccess, std::string(data));
}
void QXSDKCallBackHelper::OnFirebaseGetMetaDataFailedCallBack() {
    Queue(&Self::delFirebaseGetMetaDataFailed);
}

// The whole message is one number, with nothing to split. A text that is not a number is logged
// and then delivered as 0, so the delegate is called in either case.
void QXSDKCallBackHelper::OnFirebaeIsNeedDownloadFileCallBack(std::string_view sNeedDownload) {
    int need = 0;
    if (!ParseInt(sNeedDownload, need))
        LogError("-----OnFirebaeIsNeedDownloadFileCallBack-----Invalid params :" +
                 std::string(sNeedDownload));
    Queue(&Self::delFirebaseIsNeedDownloadFile, need);
}

void QXSDKCallBackHelper::SetGDPRCallBack(std::string_view retstr) {
    // An empty message counts as a reply with show 0 and two empty texts, and it is not logged as
    // an error.
    if (retstr.empty()) {
        Queue(&Self::delGDPR, 0, std::string(), std::string());
        return;
    }
    const std::string whole(retstr);
    // Three fields at most: a vendor URL holding '#' stays whole.
    auto f = SplitAtMost(retstr, 3);
    // For example "1#a#b#c" gives show 1, then "a", then "b#c". A bad first field is logged and
    // becomes 0, and the call is still queued if the other two fields are there.
    int show = 0;
    if (!ParseInt(f[0], show)) LogError("-----SetGDPRCallBack-----Invalid params :" + whole);
    // With fewer than three fields nothing is queued, unlike the empty message above, and f[1] and
    // f[2] are not touched.
    if (f.size() < 3) {
        LogError("-----SetGDPRCallBack-----Too few params :" + whole);
        return;
    }
    Queue(&Self::delGDPR, show, std::move(f[1]), std::move(f[2]));
}

// The four rank methods share ActiveRank and differ in the name written to the log and the
// delegate called. The name is typed out here and not taken from the table, so a rename has to
// cover both.
void QXSDKCallBackHelper::OnActiveRankClaimRewardCallBack(std::string_view nSucJsonData) {
    ActiveRank(nSucJsonData, "OnActiveRankClaimRewardCallBack", &Self::delRankTryClaimReward);
}
void QXSDKCallBackHelper::OnActiveRankGetActiveTimeCallBack(std::string_view nSucJsonData) {
    ActiveRank(nSucJsonData, "OnActiveRankGetActiveTimeCallBack", &Self::delRankGetActiveTime);
}
void QXSDKCallBackHelper::OnActiveRankJoinCallBack(std::string_view nSucJsonData) {
    ActiveRank(nSucJsonData, "OnActiveRankJoinCallBack", &Self::delRankJoin);
}
void QXSDKCallBackHelper::OnActiveRankUploadScoreCallBack(std::string_view nSucJsonData) {
    ActiveRank(nSucJsonData, "OnActiveRankUploadScoreCallBack", &Self::delRankUploadScore);
}

// The text is passed on whole, without splitting or a success number, so any '#' in it reaches the
// delegate.
void QXSDKCallBackHelper::OnGetRedeemCallBack(std::string_view str) {
    Queue(&Self::delUseRedeem, std::string(str));
}
void QXSDKCallBackHelper::OnNewIntentCallBack(std::string_view data) {
    Queue(&Self::delNewIntent, std::string(data));
}

}  // namespace TOLVANE::QXSDKFramework
