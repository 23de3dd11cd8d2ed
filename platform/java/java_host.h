#pragma once
// The Java side of the bridge: whatever answers the calls (the desktop host,
// a recording host in tests, a real VM on a phone). The bridge calls a host on
// the thread that makes the call, so an implementation must be thread-safe.
// A failure on the Java side is thrown as JavaException.

#include <string>
#include <vector>

#include "platform/java/java_value.h"

namespace platform {

class JavaHost {
  public:
    virtual ~JavaHost() = default;

    // Looks a class up when its handle is first made; throws JavaException
    // when the class does not exist. Accepts every class by default.
    virtual void FindClass(const std::string& className) { (void)className; }

    // A static method call; returns a value of `resultType`.
    virtual JavaResult CallStatic(const std::string& className, const std::string& method,
                                  const std::vector<JavaArg>& args, JavaType resultType) = 0;

    // Makes an object of the class with no constructor arguments; returns its id (not 0).
    virtual JavaObjectId NewObject(const std::string& className) = 0;

    // An instance method call on an object made by NewObject.
    virtual JavaResult CallInstance(const std::string& className, JavaObjectId object,
                                    const std::string& method, const std::vector<JavaArg>& args,
                                    JavaType resultType) = 0;
};

}  // namespace platform
