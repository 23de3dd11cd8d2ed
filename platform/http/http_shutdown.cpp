/*
 * Holds one process-wide flag that transfers consult, and wakes the network thread when it is
 * raised.
 */
#include "platform/http/http_shutdown.h"

#include <atomic>

#include "platform/http/curl_support.h"
#include "platform/http/network_thread.h"

namespace platform {

namespace {

std::atomic<bool> g_shutting_down{false};

}  // namespace

void HttpShutdown::Prepare() {
    http_internal::EnsureCurlReady();
}

void HttpShutdown::Begin() {
    // The flag is stored before the wake, so the woken thread finds it set in its next round.
    g_shutting_down.store(true, std::memory_order_release);
    http_internal::NetworkThread::WakeIfStarted();
}

bool HttpShutdown::Active() {
    return g_shutting_down.load(std::memory_order_acquire);
}

void HttpShutdown::Reset() {
    g_shutting_down.store(false, std::memory_order_release);
}

}  // namespace platform
