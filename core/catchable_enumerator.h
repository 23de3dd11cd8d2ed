#pragma once
// CatchableEnumerator: a routine wrapper that catches any error raised while
// its routine advances, logs the error's message, calls its error callbacks
// and ends the routine. A routine nested inside (yielded) is wrapped in turn,
// with a marker that fails this wrapper at its next advance, so a failure at
// any depth ends each level in turn and only the outermost wrapper's
// callbacks (its creator's) run. Implements platform::IEnumerator; the engine
// runs it like any routine.
//
// Threading: main thread, as the routines it wraps.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/routine.h"

namespace QXGameFramework::Core {

class CatchableEnumerator final : public platform::IEnumerator {
  public:
    // exceptionCallback may be empty.
    explicit CatchableEnumerator(platform::EnumeratorPtr enumerator,
                                 std::function<void()> exceptionCallback = {});

    // Adds one more callback; all bound callbacks run, in order of binding.
    void BindExceptionCallback(std::function<void()> exceptionCallback);

    bool MoveNext() override;
    // The wrapped routine's current value, with a nested routine wrapped.
    const platform::Yield& Current() const override;
    void Reset() override;

  private:
    void RaiseCallbacks();

    platform::EnumeratorPtr inner;
    std::vector<std::function<void()>> exceptionCallback;
    // Set by the marker of a nested wrapper; shared so the marker never
    // outlives what it sets.
    std::shared_ptr<bool> hasException = std::make_shared<bool>(false);
    // Current() of this advance, made once (a nested routine is wrapped once).
    mutable platform::Yield current_;
    mutable bool currentMade_ = false;
};

}  // namespace QXGameFramework::Core
