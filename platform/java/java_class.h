#pragma once
// The handle of one Java class, made by JavaBridge::GetClass once per class
// name and shared. Static calls go to the installed host on the calling
// thread; the handle itself holds only the name, so it may be used from any
// thread. The getter (JavaBridge::GetClass) attaches the thread; a call does
// not attach again.
//
//   auto cls = JavaBridge::GetClass("com.zarp.sdk.base.QXSDK");  // null off Android
//   std::string path = Deref(cls).CallStatic<std::string>("GInPth");

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/java/java_value.h"
#include "platform/java/null_reference_error.h"

namespace platform {

class JavaClass {
  public:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    // Calls a static method with the arguments typed by their C++ values and
    // returns its result as R (void, int, long long, double, float, std::string
    // or std::vector<std::string>).
    // A host failure or an answer of the wrong type raises JavaException.
    template <class R = void, class... Args>
    R CallStatic(std::string_view method, Args&&... args) const {
        return ResultAs<R>(
            CallStaticRaw(method, ToJavaArgs(std::forward<Args>(args)...), ResultTypeOf<R>()),
            method);
    }

    // A bool result: true when the int result is 1.
    template <class... Args>
    bool CallStaticBool(std::string_view method, Args&&... args) const {
        return CallStatic<int>(method, std::forward<Args>(args)...) == 1;
    }

    JavaResult CallStaticRaw(std::string_view method, std::vector<JavaArg> args,
                             JavaType resultType) const;

  private:
    std::string name_;
};

}  // namespace platform
