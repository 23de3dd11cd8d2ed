/*
 * Splits the decrypted token at its first two underscores, parses the text between them as seconds
 * and compares it with the current time. A stamp that does not parse simply fails the check, while
 * other standard exceptions raised on the way go to Fail.
 */
#include "sdk/reward_token_check.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/extensions.h"
#include "platform/engine/log.h"
#include "sdk/crypto_rf.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_settings.h"

namespace TOLVANE::QXSDKFramework {
namespace {

using TOLVANE::Tools::Wrapper::QXSDK;

std::int64_t SystemMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

RewardTokenCheck::Clock& DeviceClock() {
    // Starts empty, which makes Passes fall back to SystemMillis; a null clock brings that state
    // back.
    static RewardTokenCheck::Clock clock;
    return clock;
}

void Fail(const std::string& why) {
    platform::Log::Error("RewardTokenCheck: reward not earned: " + why);
}

}  // namespace

void RewardTokenCheck::SetDeviceClock(Clock clock) {
    DeviceClock() = std::move(clock);
}

bool RewardTokenCheck::Passes() {
    try {
        CryptoRf rf;
        const std::string opened = rf.Decrypt(QXSDK::gEtDeTeSFRV());
        const auto first = opened.find('_');
        // Without a first underscore, second becomes npos as well, so one test covers both.
        // "a_100_b" gives first 1, second 5 and stamp "100".
        const auto second = first == std::string::npos ? first : opened.find('_', first + 1);
        if (second == std::string::npos) return false;  // empty, or no time field
        const std::string stamp = opened.substr(first + 1, second - first - 1);

        std::int64_t now = QXSDK::getRealNetUTCTimeSec();
        // Both clocks count milliseconds, hence the division: 12999 becomes 12.
        if (now == 0) now = (DeviceClock() ? DeviceClock()() : SystemMillis()) / 1000;

        // With now 100 and a maximum age of 5, stamps 95 to 100 pass, while 94 and 101 fail.
        std::int64_t t = 0;
        try {
            t = QXGameFramework::Core::Extensions::LongParse(stamp);
        } catch (const std::exception&) {
            return false;
        }
        // Written without now - t, which a hostile stamp could overflow.
        return t <= now && t >= now - SdkSettings::rewardTokenMaxAgeSeconds;
    } catch (const std::exception& e) {
        // No SDK, a Java failure or a token that is not Base64: not earned.
        Fail(e.what());
        return false;
    }
}

}  // namespace TOLVANE::QXSDKFramework
