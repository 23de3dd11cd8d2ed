#pragma once
// SdkJavaCall: the one way the SDK wrappers reach the maker's Java classes.
// A call names the class, the Java method and the arguments in order, each
// typed by its C++ value (std::string String, int, long long long, float,
// bool boolean, std::vector<std::string> String[], an absent
// std::optional<std::vector<std::string>> a null String[]), and asks for a
// typed result (void, int, long long, double or std::string). A bool result is
// true when the Java int result is 1.
//
// The class handle comes from the bridge on every call (no handle off
// Android, so the call raises NullReferenceError; the thread is attached on
// Android). Errors reach the caller, except through Guarded, which catches
// and logs them as the SDK wrappers do: "Error when QuenmarkIAPSDK." + the
// operation's name + ":" + the error's message.
//
//   std::string path = SdkJavaCall::Static<std::string>(kQXSDKClass, "GInPth");
//   bool ready = SdkJavaCall::StaticBool(kQXSDKClass, "iSFB");
//   SdkJavaCall::Guarded("subscribeCallBackFunctions", [&] { ... });
//
// Threading: any thread; the host answers on the calling thread.

#include <memory>
#include <string_view>
#include <utility>

#include "platform/java/java_bridge.h"
#include "platform/java/java_class.h"
#include "platform/java/null_reference_error.h"

namespace TOLVANE::Tools::Wrapper {

class SdkJavaCall {
  public:
    // The class handle of a Java class: null off Android.
    static std::shared_ptr<platform::JavaClass> ClassHandle(std::string_view className) {
        return platform::JavaBridge::GetClass(className);
    }

    // A static call of `method` on the class; returns its result as R.
    template <class R = void, class... Args>
    static R Static(std::string_view className, std::string_view method, Args&&... args) {
        return platform::Deref(ClassHandle(className))
            .template CallStatic<R>(method, std::forward<Args>(args)...);
    }

    // A static call whose bool answer is the Java int result being 1.
    template <class... Args>
    static bool StaticBool(std::string_view className, std::string_view method, Args&&... args) {
        return Static<int>(className, method, std::forward<Args>(args)...) == 1;
    }

    // Runs `call`; any error it raises is logged as "Error when
    // QuenmarkIAPSDK.<operation>:<message>" and swallowed. True when the call
    // ended without an error.
    template <class F>
    static bool Guarded(std::string_view operation, F&& call) {
        try {
            std::forward<F>(call)();
            return true;
        } catch (const std::exception& e) {
            LogError(operation, e.what());
        } catch (...) {
            LogError(operation, "unknown error");
        }
        return false;
    }

    // Writes the wrappers' error line.
    static void LogError(std::string_view operation, std::string_view message);
};

}  // namespace TOLVANE::Tools::Wrapper
