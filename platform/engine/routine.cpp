/*
 * Advances a coroutine one step per MoveNext and hands out what it yielded; the owning Routine
 * destroys the coroutine frame.
 */
#include "platform/engine/routine.h"

#include <stdexcept>

namespace platform {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::MoveNext() {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    // Taking the error out of the promise makes it surface once; the coroutine is then done, so
    // the next MoveNext returns false.
    if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
}

const Yield& Routine::Current() const {
    static const Yield none;
    return handle_ ? handle_.promise().current : none;
}

void Routine::Reset() {
    throw std::logic_error("a routine cannot be reset");
}

}  // namespace platform
