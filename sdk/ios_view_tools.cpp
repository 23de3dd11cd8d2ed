/*
 * Gives every web view operation and callback an empty body, so calls in any order change nothing
 * and report nothing; the casts to void mark the parameters as deliberately unused.
 */
#include "sdk/ios_view_tools.h"

namespace PrivacyWebViewTools {

IosViewTools::IosViewTools(const std::string& path) {
    (void)path;
}

void IosViewTools::OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                                  const std::string& language, const std::string& privacyUrl) {
    (void)path;
    (void)isGdpr;
    (void)language;
    (void)privacyUrl;
}

void IosViewTools::CloseHtml() {}

void IosViewTools::SetCallBack() {}

void IosViewTools::CallbackOpenWebState(const std::string& msg) {
    (void)msg;
}

void IosViewTools::CallbackDeletePlayerData(const std::string& msg) {
    (void)msg;
}

void IosViewTools::CallbackOpenEmail(const std::string& msg) {
    (void)msg;
}

}  // namespace PrivacyWebViewTools
