#pragma once
// The Java bridge: the platform switch, the installed host, the per-name cache
// of class handles and the hook through which hosts deliver SDK callbacks.
// Every member may be called from any thread; hosts are called on the calling
// thread and never under the bridge's lock.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/java/java_class.h"
#include "platform/java/java_host.h"
#include "platform/java/java_object.h"

namespace platform {

class JavaBridge {
  public:
    using MessageSink =
        std::function<void(std::string object, std::string method, std::string text)>;

    // Whether the process runs as on Android (off by default): off Android
    // there are no handles and every call through one raises NullReferenceError.
    static void SetAndroid(bool android);
    static bool IsAndroid();

    // The host that answers calls (the player or a test installs one).
    static void InstallHost(std::shared_ptr<JavaHost> host);
    static std::shared_ptr<JavaHost> Host();

    // The handle of a class: null off Android. On Android the calling thread is
    // attached first (on every call), then the handle is returned, made once
    // per name even when several threads ask at the same time. The host's
    // FindClass failure raises JavaException and leaves no handle cached.
    static std::shared_ptr<JavaClass> GetClass(std::string_view className);

    // A new Java object of the class, made with no constructor arguments: null
    // off Android; on Android the thread is attached and the host makes it.
    static std::shared_ptr<JavaObject> NewObject(std::string_view className);

    // The receiver of SDK callbacks (the engine connects its main-thread
    // SendMessage here). Hosts call SendMessage to deliver one; false when no
    // sink is set.
    static void SetMessageSink(MessageSink sink);
    static bool SendMessage(std::string object, std::string method, std::string text);

    // Back to the start state (off Android, no host, no handles, no sink); for tests.
    static void Reset();

    // The installed host, or JavaException naming the call when there is none.
    static std::shared_ptr<JavaHost> RequireHost(std::string_view what);
};

}  // namespace platform
