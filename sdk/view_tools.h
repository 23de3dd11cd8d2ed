#pragma once
// PrivacyWebViewTools::ViewTools: the platform's privacy web view as the
// web-view component sees it - open the privacy page, close it. One derived
// type per platform: AndroidViewTools (a Java web view) and IosViewTools (no
// effect in this Android build).
//
// Threading: main thread, as the component that owns it.

#include <string>

namespace PrivacyWebViewTools {

class ViewTools {
  public:
    virtual ~ViewTools() = default;

    virtual void OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                                const std::string& language, const std::string& privacyUrl) = 0;
    virtual void CloseHtml() = 0;
};

}  // namespace PrivacyWebViewTools
