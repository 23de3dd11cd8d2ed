#pragma once
// SdkSettings: the SDK bridge's built-in settings - the key the SDK enciphers
// its reward tokens with, how old a reward token may be, the size budget
// of one SDK callback message and the address of feedback mails. The values start as built into the
// release and may be overridden from a settings object (the player's settings file, member "sdk").
// The key is never logged. Main thread.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace TOLVANE::QXSDKFramework {

class SdkSettings {
  public:
    // The reward token key shared with the SDK: 15 printable ASCII characters.
    static std::string rewardTokenKey;
    // A reward token is fresh when its time stamp is at most this many seconds
    // before now (and not after now).
    static std::int64_t rewardTokenMaxAgeSeconds;
    // Longest callback text the receiver reads; a longer message is dropped.
    static std::size_t maxMessageLength;

    // The support address feedback mails go to.
    static std::string feedbackEmail;

    // Back to the built-in values.
    static void Reset();
    // Applies the overrides of a settings object; unknown names are ignored,
    // values of the wrong type or form are logged (by name only) and ignored.
    static void Apply(const nlohmann::json& settings);
    // 15 printable ASCII characters.
    static bool IsValidRewardTokenKey(const std::string& key);
};

}  // namespace TOLVANE::QXSDKFramework
