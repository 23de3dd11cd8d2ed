#pragma once
// DownloadSettings: the limits of the download subsystem and of the JSON
// request helpers, with their defaults. A server or an archive from outside
// can make a transfer or an extraction as long and as large as it likes;
// these bound both:
//  - the largest configuration download (a unit's maxBytes: the bootstrap
//    puts it on its configuration job);
//  - the largest expansion of one archive in bytes and in entries (past them
//    the job fails as an unzip error and the partial output is removed);
//  - the total deadline of every blocking transfer and the low-speed limit of
//    every transfer (a server that drips a byte a second fails the attempt
//    instead of holding it for ever);
//  - the largest answer of a JSON request helper, and the deadline of one
//    whose record sets no time-out.
// Read through DownloadFileMac::Settings(), replaced with SetSettings(); the
// player takes them from the "download" object of its settings file.
// A plain value type.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace QXGameFramework::Download {

struct DownloadSettings {
    // The configuration table is a small CSV file; 16 MiB leaves it ample room.
    std::int64_t maxConfigBytes = std::int64_t{16} << 20;
    // Sum of the sizes of the entries of one archive.
    std::uint64_t maxUnzipBytes = std::uint64_t{1} << 30;
    // Number of entries of one archive.
    std::uint64_t maxUnzipEntries = 10000;
    // Whole blocking request of Run, connecting included.
    std::int32_t totalDeadlineSeconds = 3600;
    // A transfer slower than lowSpeedBytesPerSecond on average for
    // lowSpeedSeconds ends as a time-out (0 turns the limit off).
    std::int32_t lowSpeedBytesPerSecond = 1024;
    std::int32_t lowSpeedSeconds = 30;
    // Body of one answer to a JSON request helper; a longer one fails the
    // request as a network error and is read no further.
    std::uint64_t maxReplyBytes = std::uint64_t{16} << 20;
    // Whole JSON request whose record's time-out is 0 (none).
    std::int32_t requestDeadlineSeconds = 60;
    // Requests of the resumable routines in flight at once (0: no bound);
    // more wait their turn a frame at a time before they are sent, so that a
    // batch of small files keeps a few requests per connection of the
    // network thread (16 per host) instead of hundreds queued there.
    std::int32_t routineRequestsInFlight = 64;

    // `base` with the members named in `settings` (a JSON object with the
    // member names above) replaced; a value of the wrong type or out of range
    // is logged and ignored.
    static DownloadSettings FromJson(const nlohmann::json& settings, DownloadSettings base);
};

}  // namespace QXGameFramework::Download
