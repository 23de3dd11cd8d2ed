#pragma once
// PrivacyWebViewTools::AndroidViewTools: the privacy web view on Android, one
// object of the Java class `com.tolvane.privacywebtools.WebViewTools`. When
// made it tells the Java object the full path of the scene object that
// receives the page's messages ("registCallBackGameObjectName"); it then
// forwards opening ("openPrivacyWeb") and closing ("closeHtml"). Off Android
// there is no Java object and construction raises NullReferenceError; a
// failure on the Java side raises JavaException.
//
// Threading: main thread (the object is made and called by its component).

#include <memory>
#include <string>

#include "platform/java/java_object.h"
#include "sdk/view_tools.h"

namespace PrivacyWebViewTools {

class AndroidViewTools : public ViewTools {
  public:
    static constexpr const char* kJavaClass = "com.tolvane.privacywebtools.WebViewTools";

    explicit AndroidViewTools(const std::string& path);

    void OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                        const std::string& language, const std::string& privacyUrl) override;
    void CloseHtml() override;

  private:
    std::shared_ptr<platform::JavaObject> _ajo;
};

}  // namespace PrivacyWebViewTools
