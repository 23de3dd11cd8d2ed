#pragma once
// QXGFHelper: the framework's log switch and timestamped log lines, the
// process-wide number/date culture, and the current time in whole seconds.
//
// A component singleton (MonoSingleton<QXGFHelper>) whose creation hook Init()
// calls InitCulture() and then InitSucCallBack; the static part is what every
// subsystem calls.
//
// Threading: DebugLog and the time functions may be called on any thread.
// ShowLog is an atomic flag, read without a lock. InitCulture and
// InitSucCallBack belong to the main thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/mono_singleton.h"

namespace QXGameFramework::Core {

class QXGFHelper : public MonoSingleton<QXGFHelper> {
public:
    // The creation hook's set-up: the invariant culture, then InitSucCallBack.
    void Init() override {
        InitCulture();
        if (InitSucCallBack) InitSucCallBack();
    }

    // When true, DebugLog writes its lines; set only by the game modules.
    static std::atomic<bool> ShowLog;
    // Called once at the end of Init; set only by the game modules.
    static std::function<void()> InitSucCallBack;

    // Makes the invariant ("C") culture the culture of the process and of the
    // calling thread: the global C++ locale becomes std::locale::classic(), which
    // also sets the C locale (LC_ALL) to "C", and the calling thread drops any
    // thread-local locale it chose with uselocale. Nothing of the system depends
    // on the locale in the first place (numbers and dates go through Extensions'
    // locale-free code); this keeps third-party code that does from seeing a
    // device language's decimal comma.
    static void InitCulture();

    // While ShowLog is on, writes at information level
    // "yyyy-MM-dd HH:mm:ss " + tag + " : " + str (local time); otherwise nothing.
    static void DebugLog(std::string_view tag, std::string_view str);

    // Seconds since 1970-01-01 00:00:00 UTC, rounded to nearest, halves to even.
    static std::int64_t GetCurUtcSecLong();
    // The same for the local wall-clock time taken as if it were UTC.
    static std::int64_t GetCurSecLong();

    // The rounding both time functions use: a duration since the epoch to
    // whole seconds, to nearest with halves to even.
    static std::int64_t RoundToSeconds(std::chrono::system_clock::duration sinceEpoch);
};

}  // namespace QXGameFramework::Core
