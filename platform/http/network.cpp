/*
 * Keeps the reported reachability in one atomic; relaxed order is enough because no other data is
 * published with it.
 */
#include "platform/http/network.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<NetworkReachability> g_reachability{NetworkReachability::ViaLocalAreaNetwork};

}  // namespace

NetworkReachability Network::Reachability() {
    return g_reachability.load(std::memory_order_relaxed);
}

void Network::SetReachabilityForTest(NetworkReachability state) {
    g_reachability.store(state, std::memory_order_relaxed);
}

}  // namespace platform
