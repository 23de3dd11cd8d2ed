#pragma once
// The engine's log: levels, sinks and a hook called on the thread that logs.
// Any thread may log; sinks are called under the log's lock, in order.
//
// The threaded log-message hook sees every entry as the engine reports it: a
// condition (the text), a stack text and one of five kinds (information lines
// are the plain kind). Hooks run on the logging thread after the sinks and
// outside the log's lock, so a hook may log in turn; its own lines reach the
// hooks again on the same thread. An error a hook raises is swallowed (it is
// written to stderr only), so a hook never breaks the code that logged.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

// The kinds of entry the log-message hook reports.
enum class LogKind { Error, Assert, Warning, Log, Exception };

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);
    // An assertion failure (error level; kind Assert for the hooks).
    static void Assert(std::string_view text);
    // An exception and the stack text where it was raised (error level; kind
    // Exception for the hooks).
    static void Exception(std::string_view message, std::string_view stackTrace);

    // Called for every entry on the thread that wrote it. Error and assert
    // entries carry the stack of the logging call, the others an empty text.
    using MessageHook =
        std::function<void(std::string_view condition, std::string_view stackTrace, LogKind kind)>;
    // Adds a hook and returns its id. After RemoveMessageHook(id) the hook is
    // no longer started; calls already running on other threads finish.
    static int AddMessageHook(MessageHook hook);
    static void RemoveMessageHook(int id);

    // Adds a sink and returns its id; RemoveSink(id) takes it away again.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Writes every line to stderr as well (on by default; tests turn it off).
    static void SetConsole(bool on);
};

}  // namespace platform
