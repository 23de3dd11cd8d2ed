/*
 * Keeps one level for the whole process; SetLevel replaces it and loggers read it at each message,
 * so a change reaches existing loggers too.
 */
#include "platform/mvvm/log_manager.h"

#include "platform/engine/log.h"

namespace platform::mvvm {

namespace {
LogLevel gLevel = LogLevel::Warn;
}  // namespace

LogLevel LogManager::Level() {
    return gLevel;
}

void LogManager::SetLevel(LogLevel level) {
    gLevel = level;
}

// Levels compare by enum order: at Error, 4 <= 3 fails, so warnings stop.
bool ILog::IsWarnEnabled() const {
    return gLevel <= LogLevel::Warn;
}

bool ILog::IsErrorEnabled() const {
    return gLevel <= LogLevel::Error;
}

void ILog::Warn(std::string_view message) const {
    if (IsWarnEnabled()) platform::Log::Warning(name_ + ": " + std::string(message));
}

void ILog::Error(std::string_view message) const {
    if (IsErrorEnabled()) platform::Log::Error(name_ + ": " + std::string(message));
}

}  // namespace platform::mvvm
