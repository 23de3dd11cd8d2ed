#pragma once
// DownloadAfterErrorInfo: the download manager's record of a failed job that
// waits for its next automatic re-download: how many re-downloads have been
// started, how long it has waited and whether the wait is running. The last
// failure text is kept so that a re-download the manager cannot start still
// reaches the job's error callback.
//
// Threading: read and written by the manager on the main thread only.

#include <cstdint>
#include <string>

namespace QXGameFramework::Download {

struct DownloadAfterErrorInfo {
    std::int32_t CheckNum = 0;
    float CheckTime = 0;
    bool CheckTrigger = true;
    std::string lastError;
};

}  // namespace QXGameFramework::Download
