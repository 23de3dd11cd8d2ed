/*
 * Fans each entry out to stderr, the sinks and the hooks. The public logging calls differ only in
 * the level, kind and stack text they pass to Emit, which does the delivery. Sinks, hooks and the
 * console flag share one state and one mutex, which is also taken to add or remove a receiver.
 */
#include "platform/engine/log.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    // Shared pointers let Emit copy the list cheaply and finish calling a hook that is removed
    // meanwhile.
    std::map<int, std::shared_ptr<const Log::MessageHook>> hooks;
    // Serves sinks and hooks alike; since ids grow, walking either map follows the order of
    // adding.
    int nextId = 1;
    bool console = true;
};

// Never destroyed: worker threads that are joined while the process exits
// may still log, whenever their owners were made.
union ImmortalLogState {
    LogState state;
    ImmortalLogState() : state() {}
    ~ImmortalLogState() {}
};

LogState& State() {
    // Built on the first call; the union's empty destructor leaves the members untouched at exit.
    static ImmortalLogState holder;
    return holder.state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}

// The calling thread's stack, one frame a line (the logging frames left out).
std::string StackText() {
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    constexpr int kSkip = 3;  // StackText, Emit and the Log entry point
    if (count <= kSkip) return {};
    char** names = ::backtrace_symbols(frames + kSkip, count - kSkip);
    std::string text;
    for (int i = 0; i < count - kSkip; ++i) {
        text += names ? names[i] : "?";
        text += '\n';
    }
    // backtrace_symbols returns one malloc'ed block, so a single free releases all the names;
    // freeing null after a failure does nothing.
    std::free(names);
    return text;
}

// Writes one entry to the console and the sinks, then hands it to the hooks
// outside the lock. stackTrace is null for "capture it when it is wanted".
void Emit(LogLevel level, LogKind kind, std::string_view text, const std::string* stackTrace) {
    auto& s = State();
    std::vector<std::shared_ptr<const Log::MessageHook>> hooks;
    {
        std::lock_guard lock(s.mutex);
        if (s.console) {
            // The explicit length is needed because a string_view need not end in a null
            // character.
            std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()),
                         text.data());
        }
        // The mutex is held here and is not recursive, so a sink must not log or add or remove
        // receivers.
        for (auto& [id, sink] : s.sinks) sink(level, text);
        hooks.reserve(s.hooks.size());
        for (auto& [id, hook] : s.hooks) hooks.push_back(hook);
    }
    // Leaving here spares the cost of a stack capture that nothing would read.
    if (hooks.empty()) return;
    std::string captured;
    if (!stackTrace) {
        if (kind == LogKind::Error || kind == LogKind::Assert) captured = StackText();
        stackTrace = &captured;
    }
    for (const auto& hook : hooks) {
        try {
            (*hook)(text, *stackTrace, kind);
        } catch (const std::exception& e) {
            // Goes straight to stderr, because logging it would call the failing hook again.
            std::fprintf(stderr, "[error] log hook failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[error] log hook failed\n");
        }
    }
}

LogKind KindOf(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return LogKind::Log;
        case LogLevel::Warning:
            return LogKind::Warning;
        case LogLevel::Error:
            return LogKind::Error;
    }
    return LogKind::Log;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    Emit(level, KindOf(level), text, nullptr);
}

void Log::Assert(std::string_view text) {
    Emit(LogLevel::Error, LogKind::Assert, text, nullptr);
}

void Log::Exception(std::string_view message, std::string_view stackTrace) {
    const std::string stack(stackTrace);
    // A non-null pointer, even to an empty text, keeps Emit from capturing a stack of its own.
    Emit(LogLevel::Error, LogKind::Exception, message, &stack);
}

int Log::AddMessageHook(MessageHook hook) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.hooks.emplace(id, std::make_shared<const MessageHook>(std::move(hook)));
    return id;
}

void Log::RemoveMessageHook(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.hooks.erase(id);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::SetConsole(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = on;
}

}  // namespace platform
