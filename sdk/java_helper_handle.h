#pragma once
// JavaHelperHandle: the kept class handle of one of the SDK's Java helper
// classes, for the wrappers that fetch their handle when they are made and
// keep it. Off Android there is no handle (null); a handle missing because
// it was first asked for off Android is fetched again on the next use.
//
// Threading: any thread; the bridge attaches the calling thread on each fetch.

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/java/java_bridge.h"
#include "platform/java/java_class.h"

namespace TOLVANE::Tools::Wrapper {

class JavaHelperHandle {
  public:
    explicit JavaHelperHandle(std::string className) : className_(std::move(className)) { Get(); }

    // The handle, or null off Android.
    std::shared_ptr<platform::JavaClass> Get() {
        if (!platform::JavaBridge::IsAndroid()) return nullptr;
        auto handle = platform::JavaBridge::GetClass(className_);
        std::lock_guard lock(mutex_);
        if (!handle_) handle_ = std::move(handle);
        return handle_;
    }

    // The handle's class, or NullReferenceError off Android.
    platform::JavaClass& Class() { return platform::Deref(Get()); }

  private:
    const std::string className_;
    std::mutex mutex_;
    std::shared_ptr<platform::JavaClass> handle_;
};

}  // namespace TOLVANE::Tools::Wrapper
