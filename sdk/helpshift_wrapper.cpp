/*
 * Forwards help desk requests to the Java helper class and subscribes scene object methods to its
 * session events. Each request is one static call that keeps no state here, so the arguments reach
 * Java as the caller gave them. SetSessionCallBack builds on SubscribeCallBackFunctions, the one
 * place where a failing Java call is logged instead of reaching the caller.
 */
#include "sdk/helpshift_wrapper.h"

#include <utility>

#include "platform/engine/log.h"
#include "sdk/sdk_java_call.h"

namespace TOLVANE::Tools::Wrapper {

std::shared_ptr<platform::JavaClass> HelpshiftWrapper::androidClass() {
    return SdkJavaCall::ClassHandle(kJavaClass);
}

void HelpshiftWrapper::Init(const std::string& apiKey, const std::string& domainName,
                            const std::string& appID) {
    SdkJavaCall::Static(kJavaClass, "Init", apiKey, domainName, appID);
}

void HelpshiftWrapper::ShowFAQs(int enableContactUs) {
    SdkJavaCall::Static(kJavaClass, "ShowFAQs", enableContactUs);
}

void HelpshiftWrapper::ShowFAQsWithMetadata(int enableContactUs,
                                            std::optional<std::vector<std::string>> keys,
                                            std::optional<std::vector<std::string>> values,
                                            int kvCount,
                                            std::optional<std::vector<std::string>> tags,
                                            int tCount) {
    // The arrays are taken by value and moved on, so they are spent after this call. The counts
    // are sent as given and are not compared with the array sizes.
    SdkJavaCall::Static(kJavaClass, "ShowFAQsWithMetadata", enableContactUs, std::move(keys),
                        std::move(values), kvCount, std::move(tags), tCount);
}

void HelpshiftWrapper::ShowConversation() {
    SdkJavaCall::Static(kJavaClass, "ShowConversation");
}

void HelpshiftWrapper::ShowConversationMetadata(std::optional<std::vector<std::string>> keys,
                                                std::optional<std::vector<std::string>> values,
                                                int kvCount,
                                                std::optional<std::vector<std::string>> tags,
                                                int tCount) {
    // The Java method name has "With" in it, unlike the C++ name; a search for one does not find
    // the other.
    SdkJavaCall::Static(kJavaClass, "ShowConversationWithMetadata", std::move(keys),
                        std::move(values), kvCount, std::move(tags), tCount);
}

void HelpshiftWrapper::SubscribeCallBackFunctions(int callbackindex,
                                                  const std::string& gameobjectname,
                                                  const std::string& metholdname) {
    // A failed subscription ends here, so the caller cannot tell it from a successful one except
    // by the log.
    try {
        SdkJavaCall::Static(kJavaClass, "SubscribeGameCallBackFunctions", callbackindex,
                            gameobjectname, metholdname);
    } catch (const std::exception& e) {
        platform::Log::Error(
            std::string("Error when HelpshiftWrapper.SubscribeCallBackFunctions:") + e.what());
    }
}

void HelpshiftWrapper::SetSessionCallBack(const std::string& gameobjectname,
                                          const delSessionBeganCallBack& beganfunc,
                                          const delSessionEndedCallBack& endedfunc,
                                          const delDidReceiveNotificationCallBack& newMessagefunc) {
    // MethodName runs while the arguments are built, before the try block inside the call, so its
    // error reaches the caller. If endedfunc cannot name its method, event 1 stays subscribed
    // while 2 and 3 are not; a failing Java call for event 1 is only logged, and 2 and 3 still
    // follow.
    SubscribeCallBackFunctions(CALLBACK_TYPE_SessionBegan, gameobjectname, beganfunc.MethodName());
    SubscribeCallBackFunctions(CALLBACK_TYPE_SessionEnded, gameobjectname, endedfunc.MethodName());
    SubscribeCallBackFunctions(CALLBACK_TYPE_DidReceiveNotification, gameobjectname,
                               newMessagefunc.MethodName());
}

}  // namespace TOLVANE::Tools::Wrapper
