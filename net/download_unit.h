#pragma once
// DownloadUnit: one file to fetch, as the caller describes it (URL, target
// path, expected MD5, unzip folder, time-outs, retry limit and three
// callbacks). Callers create it with std::make_shared and hand the pointer to
// the download manager, which keys its tables by the object's identity.
//
// Threading: the caller fills the unit on the main thread before it is
// submitted. While a thread job runs, its worker writes `size` (and `md5` when
// `isS3md5` is set); the manager reads them on the main thread only after the
// job has finished. `isStop` is atomic so any thread may set it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/http/redirect_check.h"

namespace QXGameFramework::Download {

class DownloadUnit;
using DownloadUnitPtr = std::shared_ptr<DownloadUnit>;

// Called once on the main thread when the job has completed.
using DownloadCompleteCallBack = std::function<void(const DownloadUnitPtr& downUnit)>;
// Called once on the main thread when the job has failed; msg is the machine's error.
using DownloadErrorCallBack =
    std::function<void(const DownloadUnitPtr& downUnit, const std::string& msg)>;
// Called on the main thread each frame while the job runs, and once with
// (size, size) just before the completion callback.
using DownloadProgressCallBack =
    std::function<void(const DownloadUnitPtr& downUnit, long long curSize, long long allSize)>;

class DownloadUnit {
  public:
    std::int32_t downloadID = 0;
    std::string name;
    std::int32_t version = 0;
    std::string downUrl;
    std::string savePath;
    std::int64_t size = 0;
    std::string md5;
    bool isS3md5 = false;
    std::atomic<bool> isStop{false};
    bool isUnzip = false;
    std::string unzipPath;
    bool isDeleAfterUnzip = false;
    bool clearTempFile = true;
    bool autoDownloadAfterError = false;
    std::int32_t downLoadType = 0;
    DownloadErrorCallBack errorFunc;
    DownloadProgressCallBack progressFunc;
    DownloadCompleteCallBack completeFunc;
    std::int32_t timeOut = 60;
    std::int32_t readWriteTimeOut = 300;
    std::int32_t chunk = 1048576;
    std::int32_t downErrorCount = 3;
    // The largest file this job accepts, in bytes; 0 (the default) sets no
    // limit. An announced length or a body past it fails the job as a
    // download error ("下载中途出错:" + reason) and the temporary file is
    // removed. The bootstrap gives its configuration job
    // DownloadSettings::maxConfigBytes.
    std::int64_t maxBytes = 0;
    // Judges every redirect hop of the job's requests before it is followed
    // (the hop's absolute URL); a refused hop fails the request as a network
    // error and the target is never asked. Empty: the HTTP layer's own rules
    // only. It runs on the thread of the transfer, so it must judge from
    // what it holds. The bootstrap and the resource update give their jobs
    // the rule their addresses pass.
    platform::RedirectCheck redirectCheck;
};

}  // namespace QXGameFramework::Download
