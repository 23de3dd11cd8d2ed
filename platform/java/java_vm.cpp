/*
 * Keeps an attached flag and a call counter per thread, plus one atomic total for the process.
 */
#include "platform/java/java_vm.h"

#include <atomic>

namespace platform {
namespace {

struct ThreadAttachment {
    bool attached = false;
    std::uint64_t count = 0;
};

thread_local ThreadAttachment tAttachment;
std::atomic<std::uint64_t> gTotalAttachCount{0};

}  // namespace

void JavaVM::AttachCurrentThread() {
    tAttachment.attached = true;
    ++tAttachment.count;
    // Relaxed order is enough, since the total is a bare count that publishes no other data.
    gTotalAttachCount.fetch_add(1, std::memory_order_relaxed);
}

void JavaVM::DetachCurrentThread() {
    // The counters stay, so attach, detach, attach leaves AttachCount at 2.
    tAttachment.attached = false;
}

bool JavaVM::IsCurrentThreadAttached() {
    return tAttachment.attached;
}

std::uint64_t JavaVM::AttachCount() {
    return tAttachment.count;
}

std::uint64_t JavaVM::TotalAttachCount() {
    return gTotalAttachCount.load(std::memory_order_relaxed);
}

}  // namespace platform
