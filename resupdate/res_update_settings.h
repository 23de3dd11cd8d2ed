#pragma once
// ResUpdateSettings: the built-in settings of the resource update - the
// content-delivery base address the group configuration is fetched from, and
// the size budget of one configuration table (a download or a stored file
// past it is refused). Replaced from the player's settings file (member
// "resupdate": "cdnBaseUrl", "maxTableBytes") or by the player's --cdn.
// Whether plain HTTP is allowed off loopback is the hot update's
// allowPlainHttpCdn: one switch for the one CDN. A plain value type;
// ResDownloadManager holds the current one (main thread).

#include <cstdint>
#include <string>

namespace QXGameFrameworkHelper::Download {

struct ResUpdateSettings {
    // A placeholder: the release sets its CDN; HTTPS with certificate checks.
    std::string cdnBaseUrl = "https://cdn.qxgame.example";
    // The tables are small CSV files; 16 MiB leaves them ample room.
    std::int64_t maxTableBytes = std::int64_t{16} << 20;
};

}  // namespace QXGameFrameworkHelper::Download
