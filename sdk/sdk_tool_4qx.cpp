/*
 * Passes most calls straight on to QXSDK. TGAEvent does work of its own first: it has PropertyText
 * turn the two arrays into one text, then logs and sends that text.
 */
#include "sdk/sdk_tool_4qx.h"

#include <algorithm>

#include "core/game_def.h"
#include "sdk/qxsdk.h"

namespace QXGameFrameworkHelper::SDK {

using TOLVANE::Tools::Wrapper::QXSDK;

void SdkTool4QX::Init() {
    // Changes this one object only; the static operations never read the field.
    _gamePlatform = "android";
}

std::string SdkTool4QX::GetInternalPath() {
    return QXSDK::GetInternalPath();
}

std::string SdkTool4QX::GetTGADistinctID() {
    return QXSDK::getTGADistinctID();
}

std::string SdkTool4QX::GetEmailBody() {
    return QXSDK::getEmailBody();
}

void SdkTool4QX::UploadFirebaseExceptionFile(const std::string& name, const std::string& path) {
    QXSDK::uploadFirebaseExceptionFile(name, path);
}

std::string SdkTool4QX::PropertyText(
    const std::optional<std::vector<std::string>>& keyProperty,
    const std::optional<std::vector<QXGameFramework::Json::JsonProperty>>& valueProperty) {
    // Absent differs from empty here: two present but empty arrays still go through the JSON
    // object below.
    if (!keyProperty || !valueProperty) return {};
    QXGameFramework::Json::JsonObject properties;
    // Three keys and two values give two pairs, and the third key is dropped; the bound keeps both
    // indexes in range.
    const std::size_t pairs = std::min(keyProperty->size(), valueProperty->size());
    for (std::size_t i = 0; i < pairs; ++i) properties.Set((*keyProperty)[i], (*valueProperty)[i]);
    return properties.ToString();
}

void SdkTool4QX::TGAEvent(
    const std::string& eventStr, const std::optional<std::vector<std::string>>& keyProperty,
    const std::optional<std::vector<QXGameFramework::Json::JsonProperty>>& valueProperty) {
    const std::string text = PropertyText(keyProperty, valueProperty);
    QXGameFrameworkHelper::Core::GameDef::DebugLog(TAG, text);
    QXSDK::TGAEvent(eventStr, text);
}

}  // namespace QXGameFrameworkHelper::SDK
