#pragma once
// The engine's log: levels, sinks and a hook called on the thread that logs.
// Any thread may log; sinks are called under the log's lock, in order.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Adds a sink and returns its id; RemoveSink(id) takes it away again.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Writes every line to stderr as well (on by default; tests turn it off).
    static void SetConsole(bool on);
};

}  // namespace platform
