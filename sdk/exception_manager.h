#pragma once
// ExceptionManager: watches every log entry of the process. For each error or
// exception it advances a report number kept in the counter file
// "exceptionCount.dat", builds a report text, sends it as the analytics event
// "kvt_game_exception" (in pieces of 1000 characters, at most 10) and, unless
// the report matches a filter, writes it to a report file in the "Exception"
// folder and hands the file to the SDK for upload. At most 20 such reports
// are made per run (a report counts whether or not its file can be written
// or its upload succeeds); filtered reports have a limit of their own, so
// that a repeating filtered error cannot send an event for every entry. The
// report number stops at the largest int, never wrapping. Creating the
// singleton does all the set-up (Init): the report folder is emptied and the
// engine's log-message hook subscribed.
//
// Threading: the hook calls AddExceptionMessage on whichever thread logged,
// possibly several at once. Report handling runs one entry at a time under a
// lock that the same thread may take again (the report's own plain log line
// comes back through the hook on that thread). Entries logged while the hook
// handles a report on the same thread - its own lines and its own failures -
// make no report. The singleton hooks belong to the main thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/mono_singleton.h"
#include "platform/engine/log.h"

namespace QXGameFrameworkHelper::SDK {

class ExceptionManager : public QXGameFramework::Core::MonoSingleton<ExceptionManager> {
  public:
    static constexpr const char* _gameName = "QXGameFramework";
    static constexpr const char* kEventName = "kvt_game_exception";
    static constexpr int kPieceLength = 1000;  // characters (code points) per piece
    static constexpr int kMaxPieces = 10;

    // The report text being built.
    std::string contentStr = "release \n";
    // Unfiltered reports made in this run (their files written or not), and
    // their limit.
    int messageCount = 0;
    int maxMessageCount = 20;
    // Filtered reports sent in this run; they stop at the same limit.
    int filteredCount = 0;
    std::filesystem::path _exceptionRootPath;
    std::filesystem::path _exceptionCountPath;
    int _exceptionCount = 0;

    ExceptionManager();
    ~ExceptionManager() override;

    // Set-up: storage paths, the stored report number, an empty report folder,
    // then the log-message hook. Off Android it stops at the storage folder
    // (logged) and makes no reports.
    void Init() override;

    // Handles one log entry (isMainThread is not used).
    void AddExceptionMessage(const std::string& condition, const std::string& stackTrace,
                             platform::LogKind type, bool isMainThread);
    // The stored report number: 1 when the counter file is missing, unreadable,
    // not an integer or below 2.
    int GetDataNum();
    // Replaces the counter file with the decimal text of num (written to a
    // temporary file, then renamed over it).
    void SetDataNum(int num);
    // The report folder combined with "<distinct id>#<_exceptionCount>"; the
    // id is made safe as a file name first.
    std::string GetLastestFilePath();
    // True when the text holds one of the filter texts.
    bool Fileter(const std::string& exceptionStr);

  protected:
    void OnDestroyed() override;

  private:
    struct Watch;
    // Shared with the hook so that a hook call still running on another
    // thread never outlives what it touches.
    std::shared_ptr<Watch> watch_;
    int hookId_ = 0;
};

}  // namespace QXGameFrameworkHelper::SDK
