#include "core/catchable_enumerator.h"

#include <exception>
#include <string>

#include "platform/engine/log.h"

namespace QXGameFramework::Core {

CatchableEnumerator::CatchableEnumerator(platform::EnumeratorPtr enumerator,
                                         std::function<void()> exceptionCallback)
    : inner(std::move(enumerator)) {
    if (exceptionCallback) this->exceptionCallback.push_back(std::move(exceptionCallback));
}

void CatchableEnumerator::BindExceptionCallback(std::function<void()> callback) {
    if (callback) exceptionCallback.push_back(std::move(callback));
}

void CatchableEnumerator::RaiseCallbacks() {
    auto callbacks = exceptionCallback;  // a callback may bind more
    for (auto& cb : callbacks) cb();
}

bool CatchableEnumerator::MoveNext() {
    currentMade_ = false;
    current_ = {};
    if (*hasException) {
        // A nested routine failed: this one ends and passes the failure up.
        RaiseCallbacks();
        return false;
    }
    if (!inner) return false;
    try {
        return inner->MoveNext();
    } catch (const std::exception& e) {
        platform::Log::Error(e.what());
    } catch (...) {
        platform::Log::Error("unknown error");
    }
    RaiseCallbacks();
    return false;
}

const platform::Yield& CatchableEnumerator::Current() const {
    if (currentMade_) return current_;
    currentMade_ = true;
    current_ = inner ? inner->Current() : platform::Yield{};
    auto* nested = std::get_if<platform::EnumeratorPtr>(&current_);
    if (!nested || !*nested) return current_;
    std::function<void()> marker = [flag = hasException] { *flag = true; };
    if (auto* catchable = dynamic_cast<CatchableEnumerator*>(nested->get())) {
        catchable->BindExceptionCallback(std::move(marker));
    } else {
        current_ = platform::EnumeratorPtr(
            std::make_shared<CatchableEnumerator>(*nested, std::move(marker)));
    }
    return current_;
}

void CatchableEnumerator::Reset() {
    currentMade_ = false;
    current_ = {};
    if (inner) inner->Reset();
}

}  // namespace QXGameFramework::Core
