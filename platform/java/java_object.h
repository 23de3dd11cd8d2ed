#pragma once
// One Java object made with no constructor arguments (the web-view helper is
// the one class used this way), by JavaBridge::NewObject. Instance calls go to
// the installed host on the calling thread. There is no getter in front of an
// object, so each call attaches the calling thread itself.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/java/java_value.h"
#include "platform/java/null_reference_error.h"

namespace platform {

class JavaObject {
  public:
    JavaObject(std::string className, JavaObjectId id)
        : className_(std::move(className)), id_(id) {}

    const std::string& ClassName() const { return className_; }
    JavaObjectId Id() const { return id_; }

    // Calls an instance method; result and failures as JavaClass::CallStatic.
    template <class R = void, class... Args>
    R Call(std::string_view method, Args&&... args) const {
        return ResultAs<R>(
            CallRaw(method, ToJavaArgs(std::forward<Args>(args)...), ResultTypeOf<R>()), method);
    }

    template <class... Args>
    bool CallBool(std::string_view method, Args&&... args) const {
        return Call<int>(method, std::forward<Args>(args)...) == 1;
    }

    JavaResult CallRaw(std::string_view method, std::vector<JavaArg> args,
                       JavaType resultType) const;

  private:
    std::string className_;
    JavaObjectId id_;
};

}  // namespace platform
