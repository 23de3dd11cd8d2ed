/*
 * Passes each URL to the one handler installed for the process, or logs it when there is none.
 */
#include "platform/engine/url_opener.h"

#include <mutex>

#include "platform/engine/log.h"

namespace platform {
namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UrlOpener::Handler& CurrentHandler() {
    static UrlOpener::Handler handler;
    return handler;
}

}  // namespace

void UrlOpener::Open(const std::string& url) {
    Handler handler;
    {
        std::lock_guard lock(HandlerMutex());
        // Copied under the lock and called after its release: the mutex is not recursive, so a
        // handler that calls SetHandler or Open would otherwise deadlock.
        handler = CurrentHandler();
    }
    if (handler) {
        handler(url);
        return;
    }
    Log::Info("UrlOpener: opening " + url);
}

void UrlOpener::SetHandler(Handler handler) {
    std::lock_guard lock(HandlerMutex());
    CurrentHandler() = std::move(handler);
}

}  // namespace platform
