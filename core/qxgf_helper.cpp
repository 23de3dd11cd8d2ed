#include "core/qxgf_helper.h"

#include <clocale>
#include <ctime>
#include <locale>

#include "core/extensions.h"
#include "platform/engine/log.h"

namespace QXGameFramework::Core {

std::atomic<bool> QXGFHelper::ShowLog{false};
std::function<void()> QXGFHelper::InitSucCallBack;

void QXGFHelper::InitCulture() {
    // A named global locale also sets the C locale; classic() is named "C".
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    // The calling thread follows the global locale again.
    uselocale(LC_GLOBAL_LOCALE);
}

void QXGFHelper::DebugLog(std::string_view tag, std::string_view str) {
    if (!ShowLog.load(std::memory_order_relaxed)) return;
    std::string line = Extensions::DateTimeNowToString("yyyy-MM-dd HH:mm:ss ");
    line.append(tag);
    line.append(" : ");
    line.append(str);
    platform::Log::Info(line);
}

std::int64_t QXGFHelper::RoundToSeconds(std::chrono::system_clock::duration sinceEpoch) {
    using namespace std::chrono;
    auto ticks = duration_cast<nanoseconds>(sinceEpoch).count();
    constexpr std::int64_t kPerSecond = 1'000'000'000;
    std::int64_t q = ticks / kPerSecond;
    std::int64_t r = ticks % kPerSecond;
    if (r < 0) {  // floor division
        r += kPerSecond;
        --q;
    }
    if (r * 2 > kPerSecond || (r * 2 == kPerSecond && (q % 2) != 0)) ++q;
    return q;
}

std::int64_t QXGFHelper::GetCurUtcSecLong() {
    return RoundToSeconds(std::chrono::system_clock::now().time_since_epoch());
}

std::int64_t QXGFHelper::GetCurSecLong() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return RoundToSeconds(now.time_since_epoch() + seconds(tm.tm_gmtoff));
}

}  // namespace QXGameFramework::Core
