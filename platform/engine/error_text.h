#pragma once
// ExceptionText: the message carried by a stored exception, for the error
// texts that asynchronous operations and tasks report.
// Threading: a pure function; any thread.

#include <exception>
#include <string>

namespace platform {

// what() of a std::exception; "unknown error" for anything else or for none.
inline std::string ExceptionText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace platform
