#pragma once
// Raised when a module image cannot be loaded; the text says why (a bad image
// with the dynamic loader's own message, a missing entry, a wrong ABI ...).

#include <stdexcept>
#include <string>

namespace platform {

class ModuleLoadError : public std::runtime_error {
  public:
    explicit ModuleLoadError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
