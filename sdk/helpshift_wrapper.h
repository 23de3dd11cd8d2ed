#pragma once
// HelpshiftWrapper: the help desk, static calls on the SDK's helper class
// `com.tolvane.helpshift.HelpshiftHelper` (a Helpshift SDK behind it): set-up,
// the FAQ list and a conversation, each with optional metadata, and the
// subscriptions of the help desk's three session events. As with QXSDK's
// subscriptions only the name of the method a callback is bound to reaches
// the SDK, which sends the event to that method of the named scene object.
// Off Android a call raises NullReferenceError; only SubscribeCallBackFunctions
// catches errors (logged as "Error when HelpshiftWrapper.SubscribeCallBackFunctions:"
// + the message).
//
// Threading: any thread (the bridge attaches the calling thread).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/java_class.h"
#include "sdk/sdk_delegate.h"

// The help desk's callback types, beside the wrapper without a namespace.
using delSessionBeganCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
using delSessionEndedCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<>;
// (std::string newMessagesCount)
using delDidReceiveNotificationCallBack = TOLVANE::Tools::Wrapper::SdkDelegate<std::string>;

namespace TOLVANE::Tools::Wrapper {

class HelpshiftWrapper {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.helpshift.HelpshiftHelper";

    static constexpr int CALLBACK_TYPE_SessionBegan = 1;
    static constexpr int CALLBACK_TYPE_SessionEnded = 2;
    static constexpr int CALLBACK_TYPE_DidReceiveNotification = 3;

    // The class handle (made on first use and kept by the bridge; null off Android).
    static std::shared_ptr<platform::JavaClass> androidClass();

    static void Init(const std::string& apiKey, const std::string& domainName,
                     const std::string& appID);
    static void ShowFAQs(int enableContactUs);
    static void ShowFAQsWithMetadata(int enableContactUs,
                                     std::optional<std::vector<std::string>> keys,
                                     std::optional<std::vector<std::string>> values, int kvCount,
                                     std::optional<std::vector<std::string>> tags, int tCount);
    static void ShowConversation();
    // Calls "ShowConversationWithMetadata".
    static void ShowConversationMetadata(std::optional<std::vector<std::string>> keys,
                                         std::optional<std::vector<std::string>> values,
                                         int kvCount, std::optional<std::vector<std::string>> tags,
                                         int tCount);
    // "SubscribeGameCallBackFunctions"; errors are logged, not raised.
    static void SubscribeCallBackFunctions(int callbackindex, const std::string& gameobjectname,
                                           const std::string& metholdname);
    // Subscribes events 1, 2 and 3, in this order, with the method names of
    // the three callbacks. Catches nothing: an empty or unbound callback
    // raises after the subscriptions before it were made.
    static void SetSessionCallBack(const std::string& gameobjectname,
                                   const delSessionBeganCallBack& beganfunc,
                                   const delSessionEndedCallBack& endedfunc,
                                   const delDidReceiveNotificationCallBack& newMessagefunc);
};

}  // namespace TOLVANE::Tools::Wrapper
