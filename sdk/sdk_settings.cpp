/*
 * Keeps the settings in static variables that start from the constants below; Reset copies the
 * same constants back. Apply treats each name separately, so a refused value leaves the current
 * one in place and does not hold back the others. Nothing is reset first, so a second Apply builds
 * on the first.
 */
#include "sdk/sdk_settings.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace TOLVANE::QXSDKFramework {
namespace {

// The build's reward token key (the SDK enciphers with the same one).
const std::string kDefaultRewardTokenKey = "QXRewardTokenK1";
constexpr std::int64_t kDefaultRewardTokenMaxAgeSeconds = 5;
// 1 << 20 is 1048576.
constexpr std::size_t kDefaultMaxMessageLength = 1 << 20;
const std::string kDefaultFeedbackEmail = "support@example.com";

void Ignored(const char* name, const std::string& why) {
    platform::Log::Error(std::string("SdkSettings: setting ") + name + " ignored: " + why);
}

}  // namespace

// These definitions must stay below the constants: statics of one source file are initialised in
// order, and the strings copied here have to exist already.
std::string SdkSettings::rewardTokenKey = kDefaultRewardTokenKey;
std::int64_t SdkSettings::rewardTokenMaxAgeSeconds = kDefaultRewardTokenMaxAgeSeconds;
std::size_t SdkSettings::maxMessageLength = kDefaultMaxMessageLength;
std::string SdkSettings::feedbackEmail = kDefaultFeedbackEmail;

void SdkSettings::Reset() {
    rewardTokenKey = kDefaultRewardTokenKey;
    rewardTokenMaxAgeSeconds = kDefaultRewardTokenMaxAgeSeconds;
    maxMessageLength = kDefaultMaxMessageLength;
    feedbackEmail = kDefaultFeedbackEmail;
}

bool SdkSettings::IsValidRewardTokenKey(const std::string& key) {
    if (key.size() != 15) return false;
    // The range runs from space to tilde, so spaces are accepted, while control characters, DEL
    // and non-ASCII bytes are refused.
    for (unsigned char c : key)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void SdkSettings::Apply(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    if (auto it = settings.find("rewardTokenKey"); it != settings.end()) {
        // The value itself never reaches the log.
        if (!it->is_string() || !IsValidRewardTokenKey(it->get<std::string>())) {
            Ignored("rewardTokenKey", "not 15 printable ASCII characters");
        } else {
            rewardTokenKey = it->get<std::string>();
        }
    }
    if (auto it = settings.find("rewardTokenMaxAgeSeconds"); it != settings.end()) {
        // The type test comes first because get throws on a string. 5.0 is refused as a float; 0
        // is accepted and lets only a stamp equal to now pass.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
            Ignored("rewardTokenMaxAgeSeconds", "not a whole number of seconds, 0 or more");
        } else {
            rewardTokenMaxAgeSeconds = it->get<std::int64_t>();
        }
    }
    if (auto it = settings.find("maxMessageLength"); it != settings.end()) {
        // The JSON parser stores non-negative integers as unsigned, so -1 fails here, as does a
        // value built in code from a signed int.
        if (!it->is_number_unsigned() || it->get<std::size_t>() == 0) {
            Ignored("maxMessageLength", "not a positive whole number");
        } else {
            maxMessageLength = it->get<std::size_t>();
        }
    }
    if (auto it = settings.find("feedbackEmail"); it != settings.end()) {
        if (!it->is_string() || it->get<std::string>().empty()) {
            Ignored("feedbackEmail", "not a non-empty text");
        } else {
            feedbackEmail = it->get<std::string>();
        }
    }
}

}  // namespace TOLVANE::QXSDKFramework
