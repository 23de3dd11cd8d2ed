#pragma once
// A failure on the Java side of a call (an unknown method, a Java exception),
// as the caller of the bridge sees it.

#include <stdexcept>
#include <string>

namespace platform {

class JavaException : public std::runtime_error {
  public:
    explicit JavaException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
