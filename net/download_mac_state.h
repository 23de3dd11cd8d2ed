#pragma once
// DownloadMacState: the states of a download machine (DownloadFileMac), and
// their names for log lines. A plain value type.

#include <cstdint>
#include <string_view>

namespace QXGameFramework::Download {

enum class DownloadMacState : std::int32_t {
    None = 0,
    ResetSize = 1,
    Download = 2,
    Md5 = 3,
    Complete = 4,
    Error = 5,
};

// "None", "ResetSize", "Download", "Md5", "Complete" or "Error".
constexpr std::string_view DownloadMacStateName(DownloadMacState state) {
    switch (state) {
        case DownloadMacState::None:
            return "None";
        case DownloadMacState::ResetSize:
            return "ResetSize";
        case DownloadMacState::Download:
            return "Download";
        case DownloadMacState::Md5:
            return "Md5";
        case DownloadMacState::Complete:
            return "Complete";
        case DownloadMacState::Error:
            return "Error";
    }
    return "None";
}

}  // namespace QXGameFramework::Download
