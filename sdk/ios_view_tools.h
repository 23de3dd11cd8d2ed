#pragma once
// PrivacyWebViewTools::IosViewTools: the privacy web view of the iOS build.
// Every operation, the native callbacks included, has no effect in this
// Android build.
//
// Threading: any thread (it does nothing).

#include <string>

#include "sdk/view_tools.h"

namespace PrivacyWebViewTools {

class IosViewTools : public ViewTools {
  public:
    explicit IosViewTools(const std::string& path);

    void OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                        const std::string& language, const std::string& privacyUrl) override;
    void CloseHtml() override;
    void SetCallBack();

    static void CallbackOpenWebState(const std::string& msg);
    static void CallbackDeletePlayerData(const std::string& msg);
    static void CallbackOpenEmail(const std::string& msg);
};

}  // namespace PrivacyWebViewTools
