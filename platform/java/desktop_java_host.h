#pragma once
// The Java host of the desktop player: answers the SDK calls the system makes
// itself on `com.zarp.sdk.base.QXSDK` - the internal storage folder ("GInPth"),
// a device id that stays the same across runs ("gDID", kept in a file in the
// writable data folder) and the two analytics calls ("TGE", "AoDE", each
// appended as one JSON line to the events file) - and the device facts a
// phone would give: SDK and app versions, free memory and disk, language and
// country (from LANG), network time, a connected network and a ready
// rewarded video, a device text for mails, an analytics distinct id. It
// keeps the callback subscriptions ("sbUCBFns") and answers a purchase
// ("QXpae", "QXpaeS") and a Facebook or Google login with the success callback
// to the subscribed receiver, as a store or login dialog would once the user
// agrees; the exception report upload ("ulFiEF") is written to the events
// file. On `com.tolvane.gameframework.GameAndroidToolExtra` it answers
// "getInternalPath" and "moveTaskToBack". On `com.tolvane.GDPRTcf.GDPRTcfTools`
// "getTcfString" gives the consent string a consent dialog stores once the
// user accepts everything (a TCF v2 core segment). The player may add answers
// of its own (SetProvider, for static and instance calls). Any other method
// is logged once per (class, method) and answered with its result type's
// default.
// Thread-safe: calls may come from any thread.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/java/java_host.h"

namespace platform {

class DesktopJavaHost : public JavaHost {
  public:
    static constexpr const char* kSdkClass = "com.zarp.sdk.base.QXSDK";
    static constexpr const char* kToolExtraClass = "com.tolvane.gameframework.GameAndroidToolExtra";
    static constexpr const char* kTcfClass = "com.tolvane.GDPRTcf.GDPRTcfTools";
    // The stored consent: all purposes and special features accepted.
    static constexpr const char* kAcceptAllConsent =
        "CQHKQ0AQHKQ0AAHADCENCWEv_____wAAAAYgImQAYAAgiYA";
    static constexpr const char* kDeviceIdFile = "device_id.txt";
    // Event kinds the host answers (the SDK's numbering).
    static constexpr int kPurchaseEvent = 2;
    static constexpr int kFacebookLoginSuccessEvent = 23;
    static constexpr int kGoogleLoginSuccessEvent = 75;
    static constexpr int kPurchaseCustomEvent = 88;

    DesktopJavaHost(std::filesystem::path internalStorage, std::filesystem::path writableData,
                    std::filesystem::path eventsFile, bool verbose);

    JavaResult CallStatic(const std::string& className, const std::string& method,
                          const std::vector<JavaArg>& args, JavaType resultType) override;
    JavaObjectId NewObject(const std::string& className) override;
    JavaResult CallInstance(const std::string& className, JavaObjectId object,
                            const std::string& method, const std::vector<JavaArg>& args,
                            JavaType resultType) override;

    // The device id "gDID" answers (made and stored on first use).
    std::string DeviceId();

    // Computes the answer of (class, method) from the call's arguments; it
    // takes precedence over the built-in answers and runs outside the host's
    // lock. An answer of another type than the caller expects is not used.
    using Provider = std::function<JavaResult(const std::vector<JavaArg>& args)>;
    void SetProvider(const std::string& className, const std::string& method, Provider provider);

  private:
    // The provider's answer of (class, method), when it has one of the expected type.
    std::optional<JavaResult> Provided(const std::string& className, const std::string& method,
                                       const std::vector<JavaArg>& args, JavaType resultType);
    // The built-in device fact for an SDK method, if it has one.
    std::optional<JavaResult> DeviceFact(const std::string& method);
    // The answers that change state: subscriptions, purchases, logins.
    std::optional<JavaResult> Interaction(const std::string& method,
                                          const std::vector<JavaArg>& args);
    // Sends the message subscribed for the first of `events` that has one.
    void Callback(std::initializer_list<int> events, const std::string& text);
    void AppendEvent(const std::string& method, const std::vector<JavaArg>& args);
    void AppendLine(const std::string& text);
    std::string DeviceIdLocked();  // mutex_ held
    JavaResult Unknown(const std::string& className, const std::string& method,
                       JavaType resultType);

    const std::filesystem::path internalStorage_;
    const std::filesystem::path writableData_;
    const std::filesystem::path eventsFile_;
    const bool verbose_;

    std::mutex mutex_;
    std::optional<std::string> deviceId_;
    std::set<std::pair<std::string, std::string>> reported_;
    std::map<std::pair<std::string, std::string>, Provider> providers_;
    std::map<int, std::pair<std::string, std::string>> subscriptions_;  // event -> object, method
    bool facebookLoggedIn_ = false;
    bool googleLoggedIn_ = false;
    int orders_ = 0;
    JavaObjectId nextObject_ = 1;
};

}  // namespace platform
