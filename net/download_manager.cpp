/*
 * Starts transfers on pool workers, on the caller's thread or as coroutines, and turns their ends
 * into callbacks. A start passes the duplicate checks, enters allJob unless it is the blocking
 * kind, and claims its savePath in the writers set until the file work is over. Pool jobs put
 * themselves into completeJob or errorJob, while routine jobs are polled through their machine's
 * state by CollectionPass. Update drains these tables, and a failure that asked for retries waits
 * in autoRetryJob until StartVariant runs the same kind of transfer again.
 */
#include "net/download_manager.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <utility>

#include "core/catchable_enumerator.h"
#include "core/qxgf_helper.h"
#include "core/thread_pool.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/http/http_shutdown.h"
#include "platform/http/network.h"

namespace QXGameFramework::Download {

namespace {

namespace fs = std::filesystem;

// Workers of the thread jobs (blocking transfers).
constexpr std::size_t kDownloadThreads = 4;
// Bytes of small bodies waiting for the file lane at most; past it a worker
// writes its files itself, so the memory they hold stays bounded.
constexpr std::int64_t kLaneBacklogBytes = 16 << 20;

// The process-wide pool of the thread jobs and its file lane, joined at
// process exit. The transfers still running then are cancelled first, so that
// the join never waits for a slow server.
//
// The lane is one thread that does the file steps (create, write, rename) of
// the small bodies the workers received. Done by the workers themselves,
// those steps contend for the folder they share: the kernel spins on its lock
// and its data moves between processors, and 500 small files cost more than
// twice what they cost on one thread. The lane outlives the workers that post
// to it, and at exit writes what they handed over before it goes.
struct FileLane {
    // Has to stay at one worker: with two, the marker posted by the destructor could finish while
    // another task is still writing.
    Core::ThreadPool pool{1, "DownloadFileLane: work failed: ", "DownloadFileLane: work failed"};
    ~FileLane() {
        std::promise<void> drained;
        std::future<void> written = drained.get_future();
        // The marker is posted after the workers are joined, so no file task can come in behind
        // it. It refers to the local promise, which the wait below keeps alive until the marker
        // has run.
        pool.Post([&drained] { drained.set_value(); });
        written.wait();
    }
};

// Members end in reverse order: the workers are joined before the lane
// drains, and the lane's tasks still find the backlog count. The HTTP library
// the workers use is set up first, so its clean-up at exit comes after them.
struct DownloadPoolAtExit {
    // The comma expression calls Prepare for its effect while the members are being built, before
    // either pool exists; the flag itself is just true.
    bool httpReady = (platform::HttpShutdown::Prepare(), true);
    // Sum of the sizes posted to the lane and not yet picked up: raised before the post, lowered
    // when the lane starts on the body.
    std::atomic<std::int64_t> laneBacklogBytes{0};
    FileLane lane;
    Core::ThreadPool pool{kDownloadThreads,
                          "DownloadThreadPool: work failed: ", "DownloadThreadPool: work failed"};
    // A destructor's body runs before its members are destroyed, so the shutdown has begun by the
    // time the pool's destructor joins the workers.
    ~DownloadPoolAtExit() { platform::HttpShutdown::Begin(); }
};

DownloadPoolAtExit& DownloadThreads() {
    // Built on the first call, which C++ makes safe from several threads at once, and destroyed at
    // process exit.
    static DownloadPoolAtExit holder;
    return holder;
}

void Debug(std::string_view text) {
    Core::QXGFHelper::DebugLog(DownloadManager::TAG, text);
}

// Writers of one file compare equal whatever the spelling of the path.
std::string WriterKey(const std::string& savePath) {
    // The error-code overload does not throw for a path that cannot be made absolute; the spelling
    // as given is then used. For example, "a/./f.bin" and "a/b/../f.bin" both become "<current
    // folder>/a/f.bin".
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(savePath), ec);
    return (ec ? fs::path(savePath) : full).lexically_normal().string();
}

// A routine that calls `release` once when it ends, fails or is dropped: the
// routine job's registration as the writer of its file lasts exactly as long
// as the transfer.
class LeasedRoutine final : public platform::IEnumerator {
  public:
    // The file must already be claimed when this is built, since the release happens whatever
    // becomes of the routine.
    LeasedRoutine(platform::EnumeratorPtr inner, std::function<void()> release)
        : inner_(std::move(inner)), release_(std::move(release)) {}
    ~LeasedRoutine() override { Release(); }
    LeasedRoutine(const LeasedRoutine&) = delete;
    LeasedRoutine& operator=(const LeasedRoutine&) = delete;

    bool MoveNext() override {
        try {
            bool more = inner_->MoveNext();
            if (!more) Release();
            return more;
        } catch (...) {
            // The file is freed before the exception travels on, so a wrapper that catches it
            // finds the path available again.
            Release();
            throw;
        }
    }
    const platform::Yield& Current() const override { return inner_->Current(); }
    void Reset() override { inner_->Reset(); }

  private:
    void Release() {
        // The callback is emptied before it is called, so the destructor does nothing after a
        // normal end. A second release could erase the claim another transfer has made on the same
        // path in the meantime.
        if (release_) std::exchange(release_, {})();
    }

    platform::EnumeratorPtr inner_;
    std::function<void()> release_;
};

// Ties a variant number, as stored in downLoadType, to its log name and to the machine method that
// creates the routine.
struct RoutineVariant {
    int number;
    const char* name;
    platform::Routine (DownloadFileMac::*start)();
};

// Gives null for numbers outside the table, such as 0, 1 and 3, which StartRoutineJob turns into a
// refusal. The table is static, so the returned pointer stays valid.
const RoutineVariant* RoutineVariantOf(int variant) {
    static const RoutineVariant kVariants[] = {
        {2, "DownloadRoutine", &DownloadFileMac::DownloadRoutine},
        {4, "DownloadChunkRoutine", &DownloadFileMac::DownloadChunkRoutine},
        {5, "DownloadRoutineHandlerFile", &DownloadFileMac::DownloadRoutineHandlerFile},
        {6, "DownloadRoutineHandlerFileDirect", &DownloadFileMac::DownloadRoutineHandlerFileDirect},
    };
    for (const auto& v : kVariants) {
        if (v.number == variant) return &v;
    }
    return nullptr;
}

}  // namespace

// ---- Starting ---------------------------------------------------------------------

bool DownloadManager::CanStart(const DownloadUnitPtr& unit, bool checkAutoRetry) {
    // This check reserves nothing. Two threads may both pass it, and the later TryAddUniquePath or
    // AcquireWriter decides between them.
    if (!unit) return false;
    const std::string& savePath = unit->savePath;
    if (tables_->allJob.ContainsOrPath(unit, savePath)) return false;
    if (checkAutoRetry) {
        if (tables_->autoRetryJob.Contains(unit)) {
            platform::Log::Error("错误下载，1 已在自动检查队列中");
            return false;
        }
        // Catches a different unit object that describes the same download, which the lookup by
        // unit above cannot find.
        if (tables_->autoRetryJob.Any([&](const RetryTable::Entry& e) {
                return e.first->savePath == savePath && e.first->downUrl == unit->downUrl;
            })) {
            platform::Log::Error("错误下载，2 已在自动检查队列中");
            return false;
        }
    }
    return true;
}

// Returns false when the path is already claimed. A successful claim has to be matched by one
// release, or later transfers to that path keep failing.
bool DownloadManager::AcquireWriter(Tables& tables, const std::string& savePath) {
    std::string key = WriterKey(savePath);
    std::lock_guard lock(tables.writersMutex);
    return tables.writers.insert(std::move(key)).second;
}

void DownloadManager::ReleaseWriter(Tables& tables, const std::string& savePath) {
    ReleaseWriterKey(tables, WriterKey(savePath));
}

void DownloadManager::ReleaseWriterKey(Tables& tables, const std::string& key) {
    std::lock_guard lock(tables.writersMutex);
    // Erases the key without asking who inserted it, so a job whose claim failed must not call
    // this.
    tables.writers.erase(key);
}

// The file is not claimed here but on the worker, so a path conflict found there ends as a failed
// job, not as a refusal. On Refused, `done` is left unfulfilled for the caller to settle.
DownloadManager::Started DownloadManager::StartThreadJob(const DownloadUnitPtr& info,
                                                         bool checkAutoRetry, int variant,
                                                         std::shared_ptr<std::promise<void>> done) {
    const char* name = variant == 0 ? "DownloadAsync" : "DownloadTask";
    if (!CanStart(info, checkAutoRetry)) return Started::Refused;
    auto mac = std::make_shared<DownloadFileMac>(info);
    // Remembered so that an automatic retry starts the same kind of transfer.
    info->downLoadType = variant;
    if (!tables_->allJob.TryAddUniquePath(info, mac)) {
        Debug(std::string(name) + " : allJob TryAdd false" + info->downUrl);
        return Started::Refused;
    }
    DownloadThreads().pool.Post(
        [tables = tables_, mac, done = std::move(done)] { RunThreadJob(tables, mac, done); });
    return Started::Started;
}

void DownloadManager::RunThreadJob(const std::shared_ptr<Tables>& tables,
                                   const DownloadFileMacPtr& mac,
                                   const std::shared_ptr<std::promise<void>>& done) {
    const DownloadUnitPtr& unit = mac->downUnit();
    // A job stopped while it waited in the queue has claimed no file and is not in runningJob, so
    // it goes straight to errorJob.
    if (unit->isStop.load()) {
        mac->SetError("主动停止下载");
        mac->SetState(DownloadMacState::Error);
        tables->errorJob.TryAdd(unit, mac);
        // A value, not an exception: the future tells that the job has ended, and the outcome is
        // in the machine's state.
        if (done) done->set_value();
        return;
    }
    // The key the job's file is registered under, kept to release the same
    // entry at the end.
    std::string key = WriterKey(unit->savePath);
    bool registered = false;
    {
        // The check and the registration as a writer are one step, so two
        // workers can never both pass it for one file.
        std::lock_guard lock(tables->writersMutex);
        registered = tables->writers.insert(key).second;
        if (registered) tables->runningJob.TryAdd(unit, mac);
    }
    if (!registered) {
        mac->SetError("下载任务有相同下载地址");
        mac->SetState(DownloadMacState::Error);
        tables->errorJob.TryAdd(unit, mac);
        if (done) done->set_value();
        return;
    }
    Debug("开始下载 " + unit->downUrl);
    DownloadPoolAtExit& threads = DownloadThreads();
    // Read once, before the transfer: with 16,777,215 bytes waiting the body may still be held,
    // with 16,777,216 this worker writes the file itself.
    const bool mayHold = threads.laneBacklogBytes.load() < kLaneBacklogBytes;
    bool held = false;
    std::exception_ptr escaped = Contained(*mac, [&] {
        if (mayHold) {
            // If this throws, `held` stays false and the job is ended below on this worker, with
            // the exception kept in `escaped`.
            held = mac->RunHoldingSmallBody();
        } else {
            mac->Run();
        }
    });
    if (!held) {
        EndThreadJob(*tables, mac, key, escaped, done);
        return;
    }
    // Copied once so that the lane subtracts exactly what is added here, even if the unit's size
    // changes later.
    const std::int64_t bytes = unit->size;
    // Added before the post; otherwise the lane could subtract first and drive the count below
    // zero.
    threads.laneBacklogBytes.fetch_add(bytes);
    // The job stays in runningJob and keeps its file claimed until the lane has finished it.
    // Holding `threads` by reference works because the lane is a member of that object and is
    // joined before the count is destroyed.
    threads.lane.pool.Post([tables, mac, key = std::move(key), done, bytes, &threads] {
        threads.laneBacklogBytes.fetch_sub(bytes);
        // Contained is evaluated as an argument, so FinishHeld has run and the state is final
        // before EndThreadJob looks at it.
        EndThreadJob(*tables, mac, key, Contained(*mac, [&] { mac->FinishHeld(); }), done);
    });
}

std::exception_ptr DownloadManager::Contained(DownloadFileMac& mac,
                                              const std::function<void()>& step) {
    try {
        step();
        return nullptr;
    } catch (const std::exception& e) {
        // A failed final rename or any other escape ends the job as failed.
        mac.SetError(e.what());
        mac.SetState(DownloadMacState::Error);
        // Keeps the original exception so that EndThreadJob can pass it to the future of
        // DownloadTask.
        return std::current_exception();
    } catch (...) {
        mac.SetError("unknown error");
        mac.SetState(DownloadMacState::Error);
        return std::current_exception();
    }
}

// The order matters: once the job is in completeJob or errorJob, the main thread may report or
// restart it. A retry that found the file still claimed would fail as a duplicate, and a late
// removal from runningJob could take out the new attempt's entry.
void DownloadManager::EndThreadJob(Tables& tables, const DownloadFileMacPtr& mac,
                                   const std::string& writerKey, std::exception_ptr escaped,
                                   const std::shared_ptr<std::promise<void>>& done) {
    const DownloadUnitPtr& unit = mac->downUnit();
    tables.runningJob.TryRemove(unit);
    ReleaseWriterKey(tables, writerKey);
    // A machine that stopped in a state other than Complete counts as failed, even if no exception
    // escaped.
    if (mac->GetState() == DownloadMacState::Complete) {
        tables.completeJob.TryAdd(unit, mac);
    } else {
        tables.errorJob.TryAdd(unit, mac);
    }
    if (!done) return;
    // Fulfilled last, so whoever wakes on the future finds the job already moved and its file
    // free. A failure that is recorded only in the state still gives a plain value.
    if (escaped) {
        done->set_exception(escaped);
    } else {
        done->set_value();
    }
}

DownloadManager::Started DownloadManager::StartRoutineJob(const DownloadUnitPtr& info,
                                                          bool checkAutoRetry, int variant) {
    const RoutineVariant* kind = RoutineVariantOf(variant);
    if (kind == nullptr || !info) return Started::Refused;
    Debug(std::string(kind->name) + ": " + info->downUrl);
    if (!CanStart(info, checkAutoRetry)) return Started::Refused;
    auto mac = std::make_shared<DownloadFileMac>(info);
    info->downLoadType = variant;
    // The release at the routine's end uses this copy, so it frees the path claimed here even if
    // the unit's savePath is changed meanwhile.
    const std::string savePath = info->savePath;
    if (!tables_->allJob.TryAddUniquePath(info, mac)) {
        Debug(std::string(kind->name) + " : TryAdd false" + info->downUrl);
        return Started::Refused;
    }
    // From here on CollectionPass watches the machine's state; a routine job does not enter
    // runningJob.
    tables_->routineJob.TryAdd(info, mac);
    if (!AcquireWriter(*tables_, savePath)) {
        // Another transfer still writes this file; the collection pass reports it.
        mac->SetError("下载任务有相同下载地址");
        mac->SetState(DownloadMacState::Error);
        // Counted as started because the Error state will be collected. With Refused, the retry
        // step would report the failure itself and it would be reported twice.
        return Started::Started;
    }
    // The lease goes around the bare routine and inside the catching wrapper, so a throwing step
    // frees the file before the handler sets the Error state.
    platform::EnumeratorPtr routine = std::make_shared<LeasedRoutine>(
        platform::Routine::Share(((*mac).*(kind->start))()),
        [tables = tables_, savePath] { ReleaseWriter(*tables, savePath); });
    if (variant != 2) {
        std::string line = std::string(kind->name) + " err " + info->downUrl + " " + savePath;
        routine = std::make_shared<Core::CatchableEnumerator>(routine, [mac, line] {
            mac->SetState(DownloadMacState::Error);
            platform::Log::Error(line);
        });
    }
    StartCoroutine(routine);
    return Started::Started;
}

DownloadManager::Started DownloadManager::StartSync(const DownloadUnitPtr& info,
                                                    bool checkAutoRetry, bool& complete) {
    // Set first so that a refusal also reads as not completed.
    complete = false;
    if (!CanStart(info, checkAutoRetry)) return Started::Refused;
    auto mac = std::make_shared<DownloadFileMac>(info);
    info->downLoadType = 1;
    // This job does not enter allJob, so the writers set is what keeps other transfers off its
    // file while it runs.
    if (!AcquireWriter(*tables_, info->savePath)) {
        Debug("DownloadSync 下载任务有相同下载地址 " + info->downUrl);
        return Started::Refused;
    }
    try {
        mac->Run();
    } catch (const std::exception& e) {
        Debug("Error DownloadSync " + std::string(DownloadMacStateName(mac->GetState())) + " " +
              info->downUrl + " " + e.what() + " ");
        mac->SetError(e.what());
        mac->SetState(DownloadMacState::Error);
    }
    ReleaseWriter(*tables_, info->savePath);
    complete = mac->GetState() == DownloadMacState::Complete;
    return Started::Started;
}

DownloadManager::Started DownloadManager::StartVariant(const DownloadUnitPtr& info, int variant,
                                                       bool checkAutoRetry) {
    switch (variant) {
        case 0:
            return StartThreadJob(info, checkAutoRetry, 0, nullptr);
        case 1: {
            bool complete = false;
            return StartSync(info, checkAutoRetry, complete);
        }
        case 3:
            // A retry needs a fresh promise: the one from the first attempt is already fulfilled,
            // and setting it again would throw. Nobody waits on this one.
            return StartThreadJob(info, checkAutoRetry, 3, std::make_shared<std::promise<void>>());
        default:
            // Also takes unknown numbers, which StartRoutineJob refuses.
            return StartRoutineJob(info, checkAutoRetry, variant);
    }
}

void DownloadManager::DownloadAsync(const DownloadUnitPtr& info, bool checkAutoRetry) {
    StartThreadJob(info, checkAutoRetry, 0, nullptr);
}

std::future<void> DownloadManager::DownloadTask(const DownloadUnitPtr& info, bool checkAutoRetry) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    // A refused start never touches the promise. Destroying it unfulfilled would make the caller's
    // future throw a broken-promise error.
    if (StartThreadJob(info, checkAutoRetry, 3, done) == Started::Refused) done->set_value();
    return future;
}

bool DownloadManager::DownloadSync(const DownloadUnitPtr& info, bool checkAutoRetry) {
    bool complete = false;
    StartSync(info, checkAutoRetry, complete);
    return complete;
}

void DownloadManager::DownloadRoutine(const DownloadUnitPtr& info, bool checkAutoRetry) {
    StartRoutineJob(info, checkAutoRetry, 2);
}

void DownloadManager::DownloadChunkRoutine(const DownloadUnitPtr& info, bool checkAutoRetry) {
    StartRoutineJob(info, checkAutoRetry, 4);
}

void DownloadManager::DownloadRoutineHandlerFile(const DownloadUnitPtr& info, bool checkAutoRetry) {
    StartRoutineJob(info, checkAutoRetry, 5);
}

void DownloadManager::DownloadRoutineHandlerFileDirect(const DownloadUnitPtr& info,
                                                       bool checkAutoRetry) {
    StartRoutineJob(info, checkAutoRetry, 6);
}

// ---- Tables -----------------------------------------------------------------------

void DownloadManager::RemoveAllList(std::string_view nameStr) {
    // Without this, an empty name would match the units that have no name.
    if (nameStr.empty()) return;
    auto removed = tables_->allJob.RemoveIf(
        [&](const MacTable::Entry& e) { return e.first->name == nameStr; });
    for (const auto& unit : removed) tables_->autoRetryJob.TryRemove(unit);
}

void DownloadManager::RemoveErrorDownloadUnit(const DownloadUnitPtr& errorInfo) {
    // Makes the unit and its savePath startable again. A transfer still under way is not stopped
    // and keeps its file claimed until it ends.
    tables_->allJob.TryRemove(errorInfo);
}

// The writers set is left alone because running transfers still use their files. A thread job that
// ends after this still adds itself to completeJob or errorJob and is reported.
void DownloadManager::ClearAllList() {
    tables_->allJob.Clear();
    tables_->runningJob.Clear();
    tables_->completeJob.Clear();
    tables_->errorJob.Clear();
    tables_->routineJob.Clear();
    tables_->autoRetryJob.Clear();
}

bool DownloadManager::CheckNetworkActive() {
    auto state = platform::Network::Reachability();
    return state == platform::NetworkReachability::ViaCarrierData ||
           state == platform::NetworkReachability::ViaLocalAreaNetwork;
}

// ---- Per-frame passes ---------------------------------------------------------------

void DownloadManager::Update() {
    // Collection comes after the reporting passes, so a routine that ended before this Update in
    // frame 10 is collected in frame 10 and reported in frame 11.
    CompletionPass();
    ProgressPass();
    FailurePass();
    CollectionPass();
    AutoDownloadAfterErrorCheck();
}

void DownloadManager::CompletionPass() {
    for (const auto& [unit, mac] : tables_->completeJob.Snapshot()) {
        // The snapshot is a copy, and an earlier callback may have emptied the table. Reporting
        // only after a successful removal gives one report per entry.
        if (!tables_->completeJob.TryRemove(unit)) continue;
        tables_->autoRetryJob.TryRemove(unit);
        // A last progress call with both numbers equal, so that a progress display ends full. The
        // unit stays in allJob, so starting it again is refused until it is removed there.
        if (unit->progressFunc) unit->progressFunc(unit, unit->size, unit->size);
        Debug("下载完成" + unit->downUrl);
        if (unit->completeFunc) unit->completeFunc(unit);
    }
}

void DownloadManager::ProgressPass() {
    for (const auto& [unit, mac] : tables_->runningJob.Snapshot()) {
        if (unit->progressFunc)
            unit->progressFunc(unit, mac->_curSize.load(), mac->_allSize.load());
    }
}

void DownloadManager::FailurePass() {
    for (const auto& [unit, mac] : tables_->errorJob.Snapshot()) {
        if (!tables_->errorJob.TryRemove(unit)) continue;
        std::string error = mac->GetError();
        if (unit->autoDownloadAfterError) {
            // A record left by an earlier failure is reused, so the retry count goes on instead of
            // starting again at zero.
            auto record = tables_->autoRetryJob.Find(unit);
            if (!record) {
                auto fresh = std::make_shared<DownloadAfterErrorInfo>();
                tables_->autoRetryJob.TryAdd(unit, fresh);
                // Looked up again so that the record changed below is the one the table holds.
                record = tables_->autoRetryJob.Find(unit);
            }
            if (record) {
                (*record)->CheckTrigger = true;
                (*record)->lastError = error;
            }
            Debug("下载错误 " + unit->downUrl + "加入重试");
        } else {
            Debug("下载错误 " + unit->downUrl + " " + error);
            // Reached when no retry is wanted or the retries are used up. The unit is still in
            // allJob, so RemoveErrorDownloadUnit has to come before a new start.
            if (unit->errorFunc) unit->errorFunc(unit, error);
        }
    }
}

void DownloadManager::CollectionPass() {
    auto jobs = tables_->routineJob.Snapshot();
    for (const auto& [unit, mac] : jobs) {
        switch (mac->GetState()) {
            case DownloadMacState::Complete:
                tables_->completeJob.TryAdd(unit, mac);
                break;
            case DownloadMacState::Error:
                tables_->errorJob.TryAdd(unit, mac);
                break;
            default:
                if (unit->progressFunc) {
                    unit->progressFunc(unit, mac->_curSize.load(), mac->_allSize.load());
                }
                break;
        }
    }
    // A fresh snapshot, because the progress callbacks above may have changed the tables. An ended
    // job leaves routineJob once it is in a result table, so it is not collected again next frame.
    for (const auto& [unit, mac] : tables_->routineJob.Snapshot()) {
        if (tables_->completeJob.Contains(unit) || tables_->errorJob.Contains(unit)) {
            tables_->routineJob.TryRemove(unit);
        }
    }
}

void DownloadManager::AutoDownloadAfterErrorCheck() {
    const float frameTime = platform::Time::deltaTime();
    for (const auto& [unit, info] : tables_->autoRetryJob.Snapshot()) {
        if (!tables_->autoRetryJob.Contains(unit)) continue;  // removed by an earlier step
        // Time counts only between a failure and the next attempt; while a retry is running the
        // trigger is off and the time stays at 0.
        if (info->CheckTrigger) info->CheckTime += frameTime;
        // The count is tested first because it is the index into the intervals. With frames of 0.5
        // s, the first retry starts on the sixth counted frame, when 3.0 is no longer below 3.
        if (info->CheckNum >= static_cast<int>(retryIntervals.size()) ||
            info->CheckTime < retryIntervals[static_cast<std::size_t>(info->CheckNum)]) {
            continue;
        }
        info->CheckNum += 1;
        info->CheckTime = 0;
        info->CheckTrigger = false;
        // The fifth retry, after the 25 s wait, raises the count from 4 to 5. Retrying is switched
        // off before that attempt starts, so if it fails too, FailurePass calls errorFunc.
        if (info->CheckNum >= static_cast<int>(retryIntervals.size())) {
            unit->autoDownloadAfterError = false;
            tables_->autoRetryJob.TryRemove(unit);
        }
        // The failed attempt is still in allJob, and CanStart would refuse the unit because of it.
        RemoveErrorDownloadUnit(unit);
        // The retry table is not checked here: the unit's own record is usually still in it and
        // would block the retry.
        if (StartVariant(unit, unit->downLoadType, false) == Started::Refused) {
            // Nothing will report this job again: hand its last failure over
            // instead of leaving it waiting for ever.
            tables_->autoRetryJob.TryRemove(unit);
            Debug("下载错误 " + unit->downUrl + " " + info->lastError);
            if (unit->errorFunc) unit->errorFunc(unit, info->lastError);
        }
    }
}

}  // namespace QXGameFramework::Download
