#include "sdk/android_view_tools.h"

#include "platform/java/java_bridge.h"
#include "platform/java/null_reference_error.h"

namespace PrivacyWebViewTools {

AndroidViewTools::AndroidViewTools(const std::string& path)
    : _ajo(platform::JavaBridge::NewObject(kJavaClass)) {
    platform::Deref(_ajo).Call("registCallBackGameObjectName", path);
}

void AndroidViewTools::OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                                      const std::string& language, const std::string& privacyUrl) {
    platform::Deref(_ajo).Call("openPrivacyWeb", path, isGdpr, language, privacyUrl);
}

void AndroidViewTools::CloseHtml() {
    platform::Deref(_ajo).Call("closeHtml");
}

}  // namespace PrivacyWebViewTools
