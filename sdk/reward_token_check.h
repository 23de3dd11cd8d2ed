#pragma once
// RewardTokenCheck: decides whether a finished rewarded video earns its
// reward. It opens the SDK's current reward token (QXSDK::gEtDeTeSFRV, Base64
// under the shared key) with CryptoRf, reads the time stamp between its first
// and second "_" (whole seconds since 1970 UTC) and passes when that moment is
// not after now and at most SdkSettings::rewardTokenMaxAgeSeconds before it.
// Now is the SDK's network time (QXSDK::getRealNetUTCTimeSec), or the device's
// UTC clock when the SDK answers 0. A token that cannot be read or checked
// (no SDK, not Base64, no time field) fails the check and is logged.
//
// Threading: main thread (the receiver's message methods run there).

#include <cstdint>
#include <functional>

namespace TOLVANE::QXSDKFramework {

class RewardTokenCheck {
  public:
    // Milliseconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    // True when the current reward token is genuine and fresh.
    static bool Passes();

    // The device clock read when the SDK has no network time; null restores
    // the system clock.
    static void SetDeviceClock(Clock clock);
};

}  // namespace TOLVANE::QXSDKFramework
