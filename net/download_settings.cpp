/*
 * Overlays whole-number limits from a JSON object on a given set of settings, one key at a time,
 * so a bad value costs only its own setting.
 */
#include "net/download_settings.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/log.h"

namespace QXGameFramework::Download {

namespace {

// Replaces `into` with the named whole number when it is there, not negative
// and fits; anything else is logged and leaves `into` as it was.
template <class T>
void TakeCount(const nlohmann::json& settings, const char* name, T& into) {
    auto found = settings.find(name);
    // A missing key is normal and is not logged.
    if (found == settings.end()) return;
    const nlohmann::json& value = *found;
    // The type test comes first because reading a string as a number would throw. 3.0 is refused
    // too, being stored as a float. The sign is checked before the unsigned comparison, where -1
    // would turn into a huge number.
    bool fits =
        value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!fits) {
        platform::Log::Error(std::string("DownloadSettings: ") + name + " " + value.dump() +
                             " ignored (a whole number of 0 or more is expected)");
        return;
    }
    into = value.get<T>();
}

}  // namespace

// `base` is a copy, so the caller's settings stay unchanged and supply the values for absent or
// refused keys.
DownloadSettings DownloadSettings::FromJson(const nlohmann::json& settings, DownloadSettings base) {
    if (!settings.is_object()) return base;
    TakeCount(settings, "maxConfigBytes", base.maxConfigBytes);
    TakeCount(settings, "maxUnzipBytes", base.maxUnzipBytes);
    TakeCount(settings, "maxUnzipEntries", base.maxUnzipEntries);
    TakeCount(settings, "totalDeadlineSeconds", base.totalDeadlineSeconds);
    TakeCount(settings, "lowSpeedBytesPerSecond", base.lowSpeedBytesPerSecond);
    TakeCount(settings, "lowSpeedSeconds", base.lowSpeedSeconds);
    TakeCount(settings, "maxReplyBytes", base.maxReplyBytes);
    TakeCount(settings, "requestDeadlineSeconds", base.requestDeadlineSeconds);
    TakeCount(settings, "routineRequestsInFlight", base.routineRequestsInFlight);
    return base;
}

}  // namespace QXGameFramework::Download
