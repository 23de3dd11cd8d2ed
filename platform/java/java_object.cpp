#include "platform/java/java_object.h"

#include "platform/java/java_bridge.h"
#include "platform/java/java_exception.h"
#include "platform/java/java_vm.h"

namespace platform {

JavaResult JavaObject::CallRaw(std::string_view method, std::vector<JavaArg> args,
                               JavaType resultType) const {
    JavaVM::AttachCurrentThread();
    auto host = JavaBridge::RequireHost(className_ + "." + std::string(method));
    try {
        return host->CallInstance(className_, id_, std::string(method), args, resultType);
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        throw JavaException(e.what());
    }
}

}  // namespace platform
