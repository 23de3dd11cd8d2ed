#include "platform/java/java_class.h"

#include "platform/java/java_bridge.h"
#include "platform/java/java_exception.h"

namespace platform {

JavaResult JavaClass::CallStaticRaw(std::string_view method, std::vector<JavaArg> args,
                                    JavaType resultType) const {
    auto host = JavaBridge::RequireHost(name_ + "." + std::string(method));
    try {
        return host->CallStatic(name_, std::string(method), args, resultType);
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        // Whatever the host threw is a failure on the Java side for the caller.
        throw JavaException(e.what());
    }
}

}  // namespace platform
