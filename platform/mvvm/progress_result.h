#pragma once
// ProgressResult: the UI framework's result of an asynchronous load that
// reports progress. The side that does the work sees it as an
// IProgressPromise (UpdateProgress, SetResult, SetException); the caller reads
// progress, result and error, registers callbacks, or awaits it in a Task.
//
// A result completes once: the first SetResult or SetException wins and later
// ones are ignored, as are progress reports after completion. A completion
// callback registered after completion runs at once. Callbacks run on the
// thread that reports, in registration order.
//
// Threading: main thread (the UI framework's loads all run there).

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform::mvvm {

template <class TProgress, class TResult>
class IProgressPromise {
  public:
    virtual ~IProgressPromise() = default;
    virtual void UpdateProgress(TProgress progress) = 0;
    virtual void SetResult(TResult result) = 0;
    virtual void SetException(std::exception_ptr error) = 0;
    virtual bool IsDone() const = 0;

    template <class E>
    void SetException(const E& error) {
        SetException(std::make_exception_ptr(error));
    }
};

template <class TProgress, class TResult>
class ProgressResult final : public IProgressPromise<TProgress, TResult> {
  public:
    using ProgressCallback = std::function<void(TProgress)>;
    using Callback = std::function<void(ProgressResult&)>;

    static std::shared_ptr<ProgressResult> Create() { return std::make_shared<ProgressResult>(); }

    using IProgressPromise<TProgress, TResult>::SetException;

    void UpdateProgress(TProgress progress) override {
        if (done_) return;
        progress_ = progress;
        auto snapshot = progressCallbacks_;
        for (auto& cb : snapshot) cb(progress);
    }
    void SetResult(TResult result) override {
        if (done_) return;
        result_ = std::move(result);
        Complete();
    }
    void SetException(std::exception_ptr error) override {
        if (done_) return;
        error_ = error ? error : std::make_exception_ptr(std::runtime_error("unknown error"));
        Complete();
    }
    bool IsDone() const override { return done_; }

    TProgress Progress() const { return progress_; }
    // The result; a default value until the result is set.
    const TResult& Result() const { return result_; }
    // The error of a failed result, else null.
    std::exception_ptr Exception() const { return error_; }

    void OnProgress(ProgressCallback cb) {
        if (cb) progressCallbacks_.push_back(std::move(cb));
    }
    void OnCallback(Callback cb) {
        if (!cb) return;
        if (done_) {
            cb(*this);
            return;
        }
        callbacks_.push_back(std::move(cb));
    }

  private:
    void Complete() {
        done_ = true;
        progressCallbacks_.clear();
        auto snapshot = std::exchange(callbacks_, {});
        for (auto& cb : snapshot) cb(*this);
    }

    TProgress progress_{};
    TResult result_{};
    std::exception_ptr error_;
    bool done_ = false;
    std::vector<ProgressCallback> progressCallbacks_;
    std::vector<Callback> callbacks_;
};

// co_await on a result inside a Task: resumes when it completes and gives the
// result, or rethrows its error.
template <class TProgress, class TResult>
auto operator co_await(std::shared_ptr<ProgressResult<TProgress, TResult>> result) {
    struct Awaiter {
        std::shared_ptr<ProgressResult<TProgress, TResult>> r;
        bool await_ready() const noexcept { return r->IsDone(); }
        void await_suspend(std::coroutine_handle<> h) {
            r->OnCallback([h](ProgressResult<TProgress, TResult>&) { h.resume(); });
        }
        TResult await_resume() {
            if (auto e = r->Exception()) std::rethrow_exception(e);
            return r->Result();
        }
    };
    return Awaiter{std::move(result)};
}

}  // namespace platform::mvvm
