#pragma once
// The addressable-asset system's operations and their handles.
//
// AddressableOperation is the state of one operation (a load, an
// instantiation, a location query): its status, progress, error and whether
// its handle has been released. It is an engine AsyncOperation, so a routine
// can yield it. The work of an operation is done when it completes: after
// its frame count has passed (the system's per-frame pass counts the frames)
// or at once by WaitForCompletion, which needs no frame to pass, so a
// synchronous load on the main thread cannot deadlock.
//
// AsyncOperationHandle<T> is the typed handle code keeps: Status, Result,
// OperationException, PercentComplete, WaitForCompletion, Completed. Handles
// are copies of one shared state; releasing one (Addressables::Release)
// releases them all and lets go of the result (the asset is unloaded once no
// live handle holds it): a released handle keeps its status and error, its
// result reads as empty, and IsValid() is false.
//
// Threading: main thread.

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/async_operation.h"

namespace platform {

enum class AsyncOperationStatus { None, Succeeded, Failed };

const char* AsyncOperationStatusName(AsyncOperationStatus status);

class AddressableOperation : public AsyncOperation,
                             public std::enable_shared_from_this<AddressableOperation> {
  public:
    using Work = std::function<void(AddressableOperation&)>;

    AddressableOperation(std::string debugName, int frames, Work work)
        : debugName_(std::move(debugName)),
          frames_(frames < 0 ? 0 : frames),
          work_(std::move(work)) {}

    bool IsDone() const override { return done_; }
    float Progress() const override;
    AsyncOperationStatus Status() const { return status_; }
    std::exception_ptr OperationException() const { return error_; }
    // The error's message, empty when there is none.
    std::string ErrorText() const;
    bool IsReleased() const { return released_; }
    const std::string& DebugName() const { return debugName_; }

    // Completes the operation now when it has not completed.
    void WaitForCompletion() { Complete(); }
    // Runs fn when the operation completes (at once when it has).
    void OnCompleted(std::function<void()> fn);

    // The system's side: one frame passed; completes once the frames are over.
    void Tick();
    void Complete();
    void MarkReleased() {
        released_ = true;
        ClearResult();
        // A released operation reports to nobody; its callbacks hold its
        // handles, so keeping them would keep it alive for good.
        completed_.clear();
    }
    // Run once when the handle is released (an instance destroys itself).
    void SetOnRelease(std::function<void()> fn) { onRelease_ = std::move(fn); }
    void RunOnRelease() {
        if (auto fn = std::exchange(onRelease_, {})) fn();
    }

  protected:
    virtual void ClearResult() {}

  private:
    std::string debugName_;
    int frames_;
    int framesPassed_ = 0;
    Work work_;
    bool done_ = false;
    bool released_ = false;
    AsyncOperationStatus status_ = AsyncOperationStatus::None;
    std::exception_ptr error_;
    std::vector<std::function<void()>> completed_;
    std::function<void()> onRelease_;
};

// An operation with a result of type T, set by its work.
template <class T>
class AddressableResultOperation final : public AddressableOperation {
  public:
    using AddressableOperation::AddressableOperation;
    T result{};

  protected:
    void ClearResult() override { result = T{}; }
};

template <class T>
class AsyncOperationHandle {
  public:
    using Operation = AddressableResultOperation<T>;

    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<Operation> op) : op_(std::move(op)) {}

    // False for an empty handle and once the handle was released.
    bool IsValid() const { return op_ && !op_->IsReleased(); }
    bool IsDone() const { return op_ && op_->IsDone(); }
    AsyncOperationStatus Status() const { return op_ ? op_->Status() : AsyncOperationStatus::None; }
    float PercentComplete() const { return op_ ? op_->Progress() : 0.0f; }
    std::exception_ptr OperationException() const {
        return op_ ? op_->OperationException() : nullptr;
    }
    // The result; a default value unless the operation succeeded.
    const T& Result() const {
        static const T none{};
        return op_ && op_->Status() == AsyncOperationStatus::Succeeded ? op_->result : none;
    }
    // Completes the operation at once and returns its result.
    const T& WaitForCompletion() const {
        if (op_) op_->WaitForCompletion();
        return Result();
    }
    void Completed(std::function<void(const AsyncOperationHandle&)> fn) const {
        if (!op_ || !fn) return;
        auto self = *this;
        op_->OnCompleted([self, fn = std::move(fn)] { fn(self); });
    }

    // For yielding from a routine and for releasing.
    std::shared_ptr<AddressableOperation> OperationState() const { return op_; }
    operator AsyncOperationPtr() const { return op_; }

  private:
    std::shared_ptr<Operation> op_;
};

}  // namespace platform
