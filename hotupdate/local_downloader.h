#pragma once
// The bootstrap's own small downloader for local-debug mode: one GET on a
// worker thread (5-second time-out, body read in 1 KiB blocks into memory),
// its result handed to the main thread. A body past maxBytes (0: the
// largest stored file the bootstrap reads, maxStoredFileBytes) ends the
// download as failed, so a lying server cannot fill the memory. A redirect
// is followed only to an address the configuration's rule allows
// (HotUpdateInfo::IsAllowedConfigAddress). Each call
// keeps its own callbacks; the worker is joined when the process ends.

#include <cstdint>
#include <functional>
#include <string>

#include "hotupdate/dll_version.h"

namespace TOLVANE::HotUpdate {

class LocalDownloader {
  public:
    // The address of the last download started.
    static std::string downloadUrl;

    static void CreateDownload(const std::string& url,
                               std::function<void(const Bytes&)> successCallBack,
                               std::function<void(const std::string&)> failedCallBack,
                               std::uintmax_t maxBytes = 0);
};

}  // namespace TOLVANE::HotUpdate
