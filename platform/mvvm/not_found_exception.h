#pragma once
// NotFoundException: the UI framework's error for something it was asked to
// find and could not (a view, a window, the global window manager). The
// message is the name of what was missing.
//
// Threading: a plain value; any thread.

#include <stdexcept>
#include <string>

namespace platform::mvvm {

class NotFoundException : public std::runtime_error {
  public:
    explicit NotFoundException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform::mvvm
