#pragma once
// ILog and LogManager: the UI framework's named loggers. A logger writes
// through the engine's log with its name in front; warnings are written only
// while the framework's level lets them through (IsWarnEnabled), so a caller
// can skip building a message nobody will see. The level is shared by every
// logger and starts at Warn.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>

namespace platform::mvvm {

enum class LogLevel { All, Debug, Info, Warn, Error, Off };

class ILog {
  public:
    explicit ILog(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    bool IsWarnEnabled() const;
    bool IsErrorEnabled() const;
    void Warn(std::string_view message) const;
    void Error(std::string_view message) const;

  private:
    std::string name_;
};

class LogManager {
  public:
    static std::shared_ptr<ILog> GetLogger(std::string name) {
        return std::make_shared<ILog>(std::move(name));
    }
    static LogLevel Level();
    static void SetLevel(LogLevel level);
};

}  // namespace platform::mvvm
