#pragma once
// SdkTool4QX: a small facade over QXSDK for the game modules and the
// exception reporter - internal storage folder, analytics distinct id, the
// device text of mails, an analytics event built from parallel key and value
// arrays, and the upload of an exception report file.
//
// Threading: the facade's operations keep no state and may be called from any
// thread (the exception reporter calls TGAEvent on the logging thread); the
// singleton hooks belong to the main thread.

#include <optional>
#include <string>
#include <vector>

#include "core/json_object.h"
#include "core/mono_singleton.h"

namespace QXGameFrameworkHelper::SDK {

class SdkTool4QX : public QXGameFramework::Core::MonoSingleton<SdkTool4QX> {
  public:
    static constexpr const char* TAG = "SdkTool4QX";

    // "windows" when constructed, "android" once Init has run.
    std::string _gamePlatform = "windows";

    void Init() override;

    static std::string GetInternalPath();
    static std::string GetTGADistinctID();
    static std::string GetEmailBody();
    static void UploadFirebaseExceptionFile(const std::string& name, const std::string& path);

    // Sends the event with a property text built from the arrays: a JSON
    // object with one member per position that both arrays have (the shorter
    // array bounds the pairs), or the empty text when either array is absent.
    // The text is logged under TAG (a plain line) before the call.
    static void TGAEvent(const std::string& eventStr,
                         const std::optional<std::vector<std::string>>& keyProperty = std::nullopt,
                         const std::optional<std::vector<QXGameFramework::Json::JsonProperty>>&
                             valueProperty = std::nullopt);
    // The property text TGAEvent sends.
    static std::string PropertyText(
        const std::optional<std::vector<std::string>>& keyProperty,
        const std::optional<std::vector<QXGameFramework::Json::JsonProperty>>& valueProperty);
};

}  // namespace QXGameFrameworkHelper::SDK
