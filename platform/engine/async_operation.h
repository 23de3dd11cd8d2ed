#pragma once
// An operation that finishes on its own (a web request, a file read, an asset
// load). Routines yield a shared pointer to one and resume once IsDone() reads
// true. IsDone and Progress are read on the main thread; the work behind them
// may run anywhere.

#include <memory>

namespace platform {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
    // 0 to 1; 1 once done.
    virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace platform
