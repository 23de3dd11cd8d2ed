#pragma once
// DownloadAssetCallback: one pending resource request of ResDownloadManager -
// the caller's three download callbacks, the resource table it belongs to
// (dirName) and whether a waiting file may replace the one in use (force).
// A plain value, used on the main thread.

#include <string>

#include "net/download_unit.h"

namespace QXGameFrameworkHelper::Download {

struct DownloadAssetCallback {
    QXGameFramework::Download::DownloadErrorCallBack errorFunc;
    QXGameFramework::Download::DownloadProgressCallBack progressFunc;
    QXGameFramework::Download::DownloadCompleteCallBack completeFunc;
    std::string dirName;
    bool force = false;
};

}  // namespace QXGameFrameworkHelper::Download
