#pragma once
// The error of a call through a missing handle: off Android there is no Java
// class handle, and every call through one fails with this error.

#include <memory>
#include <stdexcept>

namespace platform {

class NullReferenceError : public std::runtime_error {
  public:
    NullReferenceError()
        : std::runtime_error("Object reference not set to an instance of an object") {}
};

// The object behind a handle, or NullReferenceError when there is none; calls
// through a class or object handle go through this.
template <class T>
T& Deref(const std::shared_ptr<T>& handle) {
    if (!handle) throw NullReferenceError();
    return *handle;
}

}  // namespace platform
