#pragma once
// DownloadFileMac: the machine of one download job. It transfers the body of
// the unit's URL into "<savePath>.temp", checks its MD5, moves it over
// savePath with one atomic rename and optionally extracts it as a zip archive
// into unzipPath, exposing its state, byte counts and error text for the
// download manager to report. A machine serves exactly one transfer: `Run`
// (blocking, on the calling thread) or one of the four routines
// (`DownloadRoutine`, `DownloadChunkRoutine`, `DownloadRoutineHandlerFile`,
// `DownloadRoutineHandlerFileDirect`), which run on the main thread one step
// per frame over the engine's asynchronous web request.
//
// Threading: `Run` may run on a worker thread while the main thread reads the
// progress, state and error (so may `RunHoldingSmallBody` and, after it, on
// another thread, `FinishHeld`); `_curSize`, `_allSize`, `_state` and
// `_tryCount` are atomics and the error text is guarded, so any thread may
// read them at any time. The routines belong to the main thread. The settings
// may be read and replaced from any thread (a transfer takes them when it
// starts). Create machines with std::make_shared when their routines are
// used: a running routine keeps its machine alive.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "net/download_mac_state.h"
#include "net/download_settings.h"
#include "net/download_unit.h"
#include "platform/engine/routine.h"

namespace platform {
class HttpClient;
class HttpHeaders;
struct HttpClientResponse;
}  // namespace platform

namespace QXGameFramework::Download {

class Md5Stream;

class DownloadFileMac : public std::enable_shared_from_this<DownloadFileMac> {
  public:
    static constexpr std::string_view TAG = "DownloadFileMac";
    // Read buffer of the blocking transfer.
    static constexpr std::size_t DOWNLOAD_BLOCK = 262144;
    // Read buffer of the hash and write block of the routines.
    static constexpr std::size_t FILE_BLOCK = 262144;
    static constexpr std::string_view TEMP_SUFFIX = ".temp";
    static constexpr std::string_view USER_AGENT =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/100.0.4896.127 Safari/537.36";

    explicit DownloadFileMac(DownloadUnitPtr downUnit);
    ~DownloadFileMac();
    DownloadFileMac(const DownloadFileMac&) = delete;
    DownloadFileMac& operator=(const DownloadFileMac&) = delete;

    // Synchronous transfer on the calling thread; returns when the state is
    // Complete or Error. A failed final rename still leaves as an exception
    // (the manager turns it into the Error state).
    void Run();
    // Run in two halves, so that one thread can do the file steps of many
    // small transfers: the transfer on the calling thread, keeping a new body
    // of at most DOWNLOAD_BLOCK bytes (not an archive to extract) in memory
    // instead of writing it as it arrives. True when such a body waits for
    // FinishHeld, which writes the temporary file and ends the job as Run
    // would (on any one thread, after this returned); false when the job has
    // already ended as Run ends it.
    bool RunHoldingSmallBody();
    void FinishHeld();

    // The resumable transfers, run by the manager on the main thread.
    platform::Routine DownloadRoutine();
    platform::Routine DownloadChunkRoutine();
    platform::Routine DownloadRoutineHandlerFile();
    platform::Routine DownloadRoutineHandlerFileDirect();

    // Deletes every file and subfolder inside srcPath (which stays); nothing
    // when it does not exist. Logs and raises a failure again.
    static void DelectDir(const std::filesystem::path& srcPath);

    // The limits every later transfer and extraction uses.
    static DownloadSettings Settings();
    static void SetSettings(DownloadSettings settings);

    const DownloadUnitPtr& downUnit() const { return _downUnit; }
    std::string GetError() const;
    void SetError(std::string error);
    DownloadMacState GetState() const { return _state.load(); }
    void SetState(DownloadMacState state) { _state.store(state); }
    // "<savePath>.temp".
    std::filesystem::path TempPath() const;

    std::atomic<std::int64_t> _curSize{0};
    std::atomic<std::int64_t> _allSize{0};
    std::atomic<DownloadMacState> _state{DownloadMacState::None};
    std::atomic<std::int32_t> _tryCount{0};
    // Headers set on every request of the routines.
    std::map<std::string, std::string> defaultHeaders;

  private:
    struct RunTransfer;

    // How the answer to a request for the bytes from `from` on fits the file.
    enum class RangeFit {
        Append,   // the body continues the file at `from`
        Restart,  // the body is the file from byte 0 (a range answered 200 or from 0)
        Refuse,   // a range answer at another offset or of another total: write nothing
    };
    static RangeFit FitRangeAnswer(long status, const platform::HttpHeaders& headers,
                                   std::int64_t from, std::int64_t total, std::string& reason);

    // Steps of Run. Transfer leaves the body for Finish (true), or ends the
    // job; `mayHold` lets a small new body wait in memory.
    bool Transfer(bool mayHold);
    void Finish();
    void CloseConnection();
    bool ReadContentLength(const platform::HttpClientResponse& response);
    bool DownloadBody(platform::HttpClient& client, const platform::HttpClientResponse& first,
                      RunTransfer& transfer);
    // Shared finishing steps.
    // `streamed`, when given, is the digest of the bytes as they were
    // written; it stands for the file when it saw exactly the file's length.
    bool CheckMd5(const Md5Stream* streamed = nullptr);
    static std::string GetMD5HashFromFile(const std::filesystem::path& path);
    // Whether the unit asks for its file to be extracted.
    bool WillUnzip() const;
    bool Unzip();
    void DownloadRoutineEnd(const Md5Stream* streamed = nullptr);
    // Why a file of `length` bytes is past the unit's maxBytes; empty when
    // it is not (or the unit sets no limit).
    std::string OverLimit(std::int64_t length) const;
    // Sets Error with `error`, for a step whose failure is the job's end.
    void Fail(std::string error);
    // A debug line under TAG.
    static void Debug(std::string_view text);
    // Replaces "{0}", "{1}", ... in order with the given values.
    static std::string Format(std::string_view pattern,
                              std::initializer_list<std::string_view> values);

    // The routines' steps, defined with the routines.
    friend struct RoutineSteps;

    DownloadUnitPtr _downUnit;
    mutable std::mutex errorMutex_;
    std::string _error;
    // The blocking client of Run while a request is in flight.
    std::unique_ptr<platform::HttpClient> currentRequest;
    // The body between Transfer and Finish.
    std::unique_ptr<RunTransfer> transfer_;
};

using DownloadFileMacPtr = std::shared_ptr<DownloadFileMac>;

}  // namespace QXGameFramework::Download
