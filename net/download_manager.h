#pragma once
// DownloadManager: the single entry point for file downloads, a component
// singleton (DownloadManager::GetInstance()). A DownloadUnit is started with
// one of seven variants: on a pool worker (DownloadAsync), as an awaitable
// task (DownloadTask), blocking on the caller's thread (DownloadSync), or as
// one of the four resumable routines of DownloadFileMac on this component.
// Duplicates are refused; every job sits in concurrent tables, and once per
// frame on the main thread the manager reports progress, completion and
// failure through the unit's callbacks (at the latest two frames after the
// transfer ended) and re-submits failed jobs that asked for it after 3, 10,
// 15, 20 and 25 seconds of game time.
//
// Two transfers never write one temporary file: a start while a running or
// routine job writes the same savePath fails with "下载任务有相同下载地址";
// the check and the registration are one critical section.
//
// Threading: starting operations and the table operations may be called from
// any thread (they are meant for the main thread); thread jobs run on the
// download pool and touch only the tables and their own machine, and a small
// body's file steps and the end of its job run on the pool's one file lane.
// Callbacks, routines and the per-frame passes run on the main thread.

#include <array>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/mono_singleton.h"
#include "net/download_after_error_info.h"
#include "net/download_file_mac.h"
#include "net/download_job_table.h"
#include "net/download_unit.h"

namespace QXGameFramework::Download {

class DownloadManager : public Core::MonoSingleton<DownloadManager> {
  public:
    static constexpr std::string_view TAG = "DownloadManager";
    static constexpr std::array<float, 5> retryIntervals{3, 10, 15, 20, 25};

    using MacTable = DownloadJobTable<DownloadFileMacPtr>;
    using RetryTable = DownloadJobTable<std::shared_ptr<DownloadAfterErrorInfo>>;

    // Variant 0: Run on a pool worker.
    void DownloadAsync(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    // Variant 3: Run on a pool worker; the future is ready when the worker
    // ends (at once when refused) and holds the exception that left Run.
    std::future<void> DownloadTask(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    // Variant 1: Run on the caller's thread; true when the job completed. The
    // job enters no table and no callback is called.
    bool DownloadSync(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    // Variants 2, 4, 5 and 6: the machine's routines on this component (4 to 6
    // inside the catching wrapper).
    void DownloadRoutine(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    void DownloadChunkRoutine(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    void DownloadRoutineHandlerFile(const DownloadUnitPtr& info, bool checkAutoRetry = false);
    void DownloadRoutineHandlerFileDirect(const DownloadUnitPtr& info, bool checkAutoRetry = false);

    // Drops every job of that name from allJob and autoRetryJob (an empty
    // name does nothing). Running transfers go on and are reported.
    void RemoveAllList(std::string_view nameStr);
    void RemoveErrorDownloadUnit(const DownloadUnitPtr& errorInfo);
    // Empties all six tables; a routine job then ends unreported.
    void ClearAllList();
    // True when the network is reachable by carrier data or a local network.
    static bool CheckNetworkActive();
    // One step of the automatic re-downloads (run each frame by Update).
    void AutoDownloadAfterErrorCheck();

    const MacTable& allJob() const { return tables_->allJob; }
    const MacTable& runningJob() const { return tables_->runningJob; }
    const MacTable& completeJob() const { return tables_->completeJob; }
    const MacTable& errorJob() const { return tables_->errorJob; }
    const MacTable& routineJob() const { return tables_->routineJob; }
    const RetryTable& autoRetryJob() const { return tables_->autoRetryJob; }

  protected:
    // The per-frame passes: completion, progress, failure, collection of
    // routine jobs, automatic re-downloads.
    void Update() override;

  private:
    // The tables, shared with the pool workers so that they outlive the component.
    struct Tables {
        MacTable allJob;
        MacTable runningJob;
        MacTable completeJob;
        MacTable errorJob;
        MacTable routineJob;
        RetryTable autoRetryJob;
        // savePaths that a transfer is writing right now, guarded by writersMutex.
        std::mutex writersMutex;
        std::unordered_set<std::string> writers;
    };
    enum class Started { Refused, Started };

    bool CanStart(const DownloadUnitPtr& unit, bool checkAutoRetry);
    Started StartThreadJob(const DownloadUnitPtr& info, bool checkAutoRetry, int variant,
                           std::shared_ptr<std::promise<void>> done);
    Started StartRoutineJob(const DownloadUnitPtr& info, bool checkAutoRetry, int variant);
    Started StartSync(const DownloadUnitPtr& info, bool checkAutoRetry, bool& complete);
    Started StartVariant(const DownloadUnitPtr& info, int variant, bool checkAutoRetry);
    // A thread job on its worker; a small body's file steps and the job's end
    // may follow on the file lane.
    static void RunThreadJob(const std::shared_ptr<Tables>& tables, const DownloadFileMacPtr& mac,
                             const std::shared_ptr<std::promise<void>>& done);
    // Runs a step of the job; an exception leaving it sets the Error state
    // and is returned.
    static std::exception_ptr Contained(DownloadFileMac& mac, const std::function<void()>& step);
    // Moves the ended job to its table, frees its file (registered as
    // `writerKey`) and fulfils `done`.
    static void EndThreadJob(Tables& tables, const DownloadFileMacPtr& mac,
                             const std::string& writerKey, std::exception_ptr escaped,
                             const std::shared_ptr<std::promise<void>>& done);
    static bool AcquireWriter(Tables& tables, const std::string& savePath);
    static void ReleaseWriter(Tables& tables, const std::string& savePath);
    static void ReleaseWriterKey(Tables& tables, const std::string& key);

    void CompletionPass();
    void ProgressPass();
    void FailurePass();
    void CollectionPass();

    std::shared_ptr<Tables> tables_ = std::make_shared<Tables>();
};

}  // namespace QXGameFramework::Download
