#pragma once
// The device's network reachability as the phone reports it. On the desktop
// the network counts as a local area network unless a test sets another
// state. Thread-safe (an atomic).

namespace platform {

enum class NetworkReachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class Network {
  public:
    static NetworkReachability Reachability();
    // Replaces the reported state until the next call (tests, the player's options).
    static void SetReachabilityForTest(NetworkReachability state);
};

}  // namespace platform
