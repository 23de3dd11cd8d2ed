#include "platform/java/java_bridge.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/engine/log.h"
#include "platform/java/java_exception.h"
#include "platform/java/java_vm.h"

namespace platform {
namespace {

// One cached class handle. Its own lock makes the handle exactly once even
// when several threads ask first, without holding the map's lock while the
// host answers. (Not std::call_once: a lookup that throws must leave the entry
// free for the next caller, and call_once's exceptional path is not reliable
// under ThreadSanitizer.)
struct ClassEntry {
    std::mutex mutex;
    std::shared_ptr<JavaClass> handle;
};

struct BridgeState {
    std::atomic<bool> android{false};
    std::mutex mutex;
    std::shared_ptr<JavaHost> host;
    std::map<std::string, std::shared_ptr<ClassEntry>, std::less<>> classes;
    JavaBridge::MessageSink sink;
};

BridgeState& State() {
    static BridgeState state;
    return state;
}

std::shared_ptr<ClassEntry> EntryFor(std::string_view className) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(className);
    if (it == s.classes.end()) {
        it = s.classes.emplace(std::string(className), std::make_shared<ClassEntry>()).first;
    }
    return it->second;
}

}  // namespace

void JavaBridge::SetAndroid(bool android) {
    State().android.store(android);
}

bool JavaBridge::IsAndroid() {
    return State().android.load();
}

void JavaBridge::InstallHost(std::shared_ptr<JavaHost> host) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.host = std::move(host);
}

std::shared_ptr<JavaHost> JavaBridge::Host() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.host;
}

std::shared_ptr<JavaHost> JavaBridge::RequireHost(std::string_view what) {
    auto host = Host();
    if (!host) throw JavaException("no Java host installed for " + std::string(what));
    return host;
}

std::shared_ptr<JavaClass> JavaBridge::GetClass(std::string_view className) {
    if (!IsAndroid()) return nullptr;
    JavaVM::AttachCurrentThread();
    auto entry = EntryFor(className);
    std::lock_guard lock(entry->mutex);
    if (entry->handle) return entry->handle;
    // A failed lookup leaves no handle, so the next caller tries again.
    auto host = RequireHost(className);
    try {
        host->FindClass(std::string(className));
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        throw JavaException(e.what());
    }
    entry->handle = std::make_shared<JavaClass>(std::string(className));
    return entry->handle;
}

std::shared_ptr<JavaObject> JavaBridge::NewObject(std::string_view className) {
    if (!IsAndroid()) return nullptr;
    JavaVM::AttachCurrentThread();
    auto host = RequireHost(className);
    JavaObjectId id = 0;
    try {
        id = host->NewObject(std::string(className));
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        throw JavaException(e.what());
    }
    if (id == 0) throw JavaException("Java host made no object of " + std::string(className));
    return std::make_shared<JavaObject>(std::string(className), id);
}

void JavaBridge::SetMessageSink(MessageSink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

bool JavaBridge::SendMessage(std::string object, std::string method, std::string text) {
    MessageSink sink;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    if (!sink) {
        Log::Warning("JavaBridge: no receiver for the callback " + object + "." + method);
        return false;
    }
    sink(std::move(object), std::move(method), std::move(text));
    return true;
}

void JavaBridge::Reset() {
    auto& s = State();
    s.android.store(false);
    std::lock_guard lock(s.mutex);
    s.host.reset();
    s.classes.clear();
    s.sink = nullptr;
}

}  // namespace platform
