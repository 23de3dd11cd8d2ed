// The four resumable transfers of DownloadFileMac. They run on the main
// thread over the engine's asynchronous web request, one step per frame, and
// wait 3 seconds (game time) between retries.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/extensions.h"
#include "net/download_file_mac.h"
#include "net/md5_stream.h"
#include "net/temp_file.h"
#include "platform/engine/log.h"
#include "platform/http/web_request.h"

namespace QXGameFramework::Download {

namespace {

namespace fs = std::filesystem;
using platform::HttpMethod;
using platform::WaitForSeconds;
using platform::WebRequest;
using platform::WebRequestPtr;

constexpr float kRetryWait = 3;
constexpr std::string_view kBodyFailure = "下载中途出错:";
// A body of kLargeBody bytes or more is received in blocks of kLargeBuffer.
constexpr std::int64_t kLargeBody = std::int64_t{4} << 20;
constexpr long kLargeBuffer = 256 * 1024;

bool Succeeded(const WebRequest& request) {
    return request.result() == WebRequest::Result::Success;
}

std::int64_t LengthOrZero(const fs::path& path) {
    return std::max<std::int64_t>(0, TempFile::SizeOf(path));
}

// What the common HEAD step found.
struct HeadOutcome {
    bool ok = false;
    std::int64_t total = 0;
};

// Names and texts of the two routines that share the HEAD and temporary-file steps.
struct RangedRoutineTexts {
    std::string_view headFailure;  // "{0} {1} {2}": count, URL, error text
    std::string_view label;        // before the URL in the length line
    std::string_view resume;       // "{0} {1}": URL, bytes present
};

constexpr RangedRoutineTexts kDownloadRoutineTexts{"DownloadRoutine 1 headRequest {0} {1} {2}",
                                                   "DownloadRoutine ",
                                                   "DownloadRoutine 继续上次下 {0} {1}"};
constexpr RangedRoutineTexts kChunkRoutineTexts{"DownloadChunkRoutine 1 headRequest {0} {1} {2}",
                                                "DownloadChunkRoutine ",
                                                "DownloadChunkRoutine 继续上次下 {0} {1}"};

// The routines' requests in flight, on the main thread. Past the settings'
// routineRequestsInFlight a routine waits its turn, a frame at a time, before
// it sends: the network thread then drives a few requests per connection
// instead of hundreds queued behind its connection limit (each of which
// costs it work on every round, and whose time-out would run while it
// waits there).
int g_requestsInFlight = 0;

// One routine's place among them: held from its send until its request is
// done (or the routine ends).
class RequestTurn {
  public:
    RequestTurn() = default;
    ~RequestTurn() { Release(); }
    RequestTurn(const RequestTurn&) = delete;
    RequestTurn& operator=(const RequestTurn&) = delete;

    // Takes a place when one is free (or this turn holds one already).
    bool Take() {
        if (held_) return true;
        const std::int32_t limit = DownloadFileMac::Settings().routineRequestsInFlight;
        if (limit > 0 && g_requestsInFlight >= limit) return false;
        ++g_requestsInFlight;
        held_ = true;
        return true;
    }
    void Release() {
        if (!held_) return;
        held_ = false;
        --g_requestsInFlight;
    }

  private:
    bool held_ = false;
};

}  // namespace

struct RoutineSteps {
    enum class TempStep { Continue, Finished };

    static void Debug(std::string_view text) { DownloadFileMac::Debug(text); }
    static std::string Format(std::string_view pattern,
                              std::initializer_list<std::string_view> values) {
        return DownloadFileMac::Format(pattern, values);
    }

    using RangeFit = DownloadFileMac::RangeFit;

    static WebRequestPtr NewRequest(const DownloadFileMac& mac, HttpMethod method, int timeout) {
        auto request = std::make_shared<WebRequest>(mac._downUnit->downUrl, method);
        for (const auto& [name, value] : mac.defaultHeaders) request->SetRequestHeader(name, value);
        request->SetTimeout(timeout);
        const DownloadSettings settings = DownloadFileMac::Settings();
        request->SetLowSpeedLimit(settings.lowSpeedBytesPerSecond, settings.lowSpeedSeconds);
        request->SetRedirectCheck(mac._downUnit->redirectCheck);
        return request;
    }

    // A digest for the unit's MD5 check, fed first with the `have` bytes
    // already in the file; null when the unit has no MD5 (or the kept bytes
    // cannot be read: the check then reads the file as usual).
    static std::shared_ptr<Md5Stream> StartDigest(const DownloadUnit& unit, const fs::path& temp,
                                                  std::int64_t have) {
        if (unit.md5.empty()) return nullptr;
        try {
            auto md5 = std::make_shared<Md5Stream>();
            md5->UpdateFromFile(temp, have);
            return md5;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // Feeds the digest (if any) with what a request wrote to its file, on
    // the network thread. A failed update leaves the byte count short, so the
    // check reads the file instead.
    static void StreamDigest(WebRequest& request, const std::shared_ptr<Md5Stream>& md5) {
        if (!md5) return;
        request.SetFileObserver([md5](std::span<const char> written) {
            try {
                md5->Update(written);
            } catch (const std::exception&) {
            }
        });
    }

    // Bounds a GET for the bytes from `have` on by the unit's size limit.
    static void LimitBody(const DownloadFileMac& mac, WebRequest& get, std::int64_t have) {
        const std::int64_t limit = mac._downUnit->maxBytes;
        if (limit > 0)
            get.SetMaxBodyBytes(
                static_cast<std::uint64_t>(std::max<std::int64_t>(1, limit - have)));
    }

    // The file is past the unit's size limit: the job ends at once as a
    // download error and nothing of it is kept.
    static void FailOverLimit(DownloadFileMac& mac, TempFile* file, const fs::path& temp,
                              const std::string& reason) {
        if (file != nullptr) file->CloseQuietly();
        TempFile::RemoveQuietly(temp);
        mac.Fail(std::string(kBodyFailure) + reason);
    }

    // A GET whose body the request itself writes to `file`.
    static WebRequestPtr NewFileRequest(const DownloadFileMac& mac, const fs::path& file,
                                        WebRequest::FileMode mode) {
        auto request = NewRequest(mac, HttpMethod::Get, mac._downUnit->readWriteTimeOut);
        request->SetOutputFile(file, mode);
        return request;
    }

    // NewRequest with an optional Range header, sent at once; a GET for the
    // bytes from `have` on is bounded by the unit's size limit.
    static WebRequestPtr SendNew(const DownloadFileMac& mac, HttpMethod method, int timeout,
                                 const std::string& range = {}, std::int64_t have = 0) {
        auto request = NewRequest(mac, method, timeout);
        if (!range.empty()) request->SetRequestHeader("Range", range);
        if (method == HttpMethod::Get) LimitBody(mac, *request, have);
        request->Send();
        return request;
    }

    // Logs one failed attempt as `pattern` ("{0} {1} {2}": attempt, URL,
    // problem) and drops the request. True when it was the last attempt
    // allowed: the job then failed with that text.
    static bool LastAttempt(DownloadFileMac& mac, std::string_view pattern, int attempt,
                            std::string_view problem, WebRequestPtr& request) {
        const DownloadUnit& unit = *mac._downUnit;
        std::string text = Format(pattern, {std::to_string(attempt), unit.downUrl, problem});
        Debug(text);
        request.reset();
        if (attempt < unit.downErrorCount) return false;
        mac.Fail(std::move(text));
        return true;
    }

    // Logs the message as an error and fails the job with it.
    static void FailLogged(DownloadFileMac& mac, std::string message) {
        platform::Log::Error(message);
        mac.Fail(std::move(message));
    }

    // Takes the MD5 (S3 units) from the answer of a HEAD request; returns its
    // length text, empty when there was none.
    static std::string HeadLength(DownloadUnit& unit, const WebRequest& head) {
        if (unit.isS3md5) unit.md5 = head.GetResponseHeader("x-amz-meta-qxmd5").value_or("");
        return head.GetResponseHeader("Content-Length").value_or("");
    }

    // Logs the length (after `label` and the URL) and records it as the
    // unit's size and the machine's total.
    static std::int64_t TakeLength(DownloadFileMac& mac, std::string_view label,
                                   const std::string& length) {
        DownloadUnit& unit = *mac._downUnit;
        Debug(std::string(label) + unit.downUrl + " totalLengthStr " + length + "  md5 " +
              unit.md5);
        std::int64_t total = Core::Extensions::LongParse(length);
        unit.size = total;
        mac._allSize.store(total);
        return total;
    }

    // Closes and deletes the temporary file, ignoring failures.
    static void DropTemp(TempFile& file, const fs::path& temp) {
        file.CloseQuietly();
        TempFile::RemoveQuietly(temp);
    }

    // Before a transfer that writes the temporary file through the request:
    // removes it when the unit asks for a clean start and makes its folder.
    // A failed removal is logged and fails the job as
    // `prefix` + path + `infix` + reason; false then.
    static bool PrepareOutput(DownloadFileMac& mac, const fs::path& temp, std::string_view prefix,
                              std::string_view infix) {
        if (mac._downUnit->clearTempFile) {
            std::error_code ec;
            fs::remove(temp, ec);
            if (ec) {
                FailLogged(mac,
                           std::string(prefix) + temp.string() + std::string(infix) + ec.message());
                return false;
            }
        }
        // The request writes the file; its folder must be there.
        if (temp.has_parent_path()) fs::create_directories(temp.parent_path());
        return true;
    }

    // The end of a transfer that succeeded: logs "<label> suc <URL>" and finishes the job.
    static void Succeed(DownloadFileMac& mac, std::string_view label, WebRequestPtr& request,
                        const Md5Stream* md5) {
        Debug(std::string(label) + " suc " + mac._downUnit->downUrl);
        request.reset();
        mac.DownloadRoutineEnd(md5);
    }

    // Drives a routine body step by step, passing on what it waits for; an
    // exception leaving the body fails the job and goes on to the player.
    // `self` keeps a machine made with make_shared alive while it runs.
    static platform::Routine FailOnThrow([[maybe_unused]] std::shared_ptr<DownloadFileMac> self,
                                         DownloadFileMac* mac, platform::Routine body) {
        while (true) {
            bool more = false;
            try {
                more = body.MoveNext();
            } catch (const std::exception& e) {
                mac->Fail(e.what());
                throw;
            }
            if (!more) co_return;
            co_yield body.Current();
        }
    }

    // The common HEAD step of DownloadRoutine and DownloadChunkRoutine.
    static platform::Routine HeadStep(DownloadFileMac* mac, const RangedRoutineTexts* texts,
                                      std::shared_ptr<HeadOutcome> out) {
        DownloadUnit& unit = *mac->_downUnit;
        mac->_state.store(DownloadMacState::ResetSize);
        RequestTurn turn;
        while (!turn.Take()) co_yield nullptr;
        auto head = SendNew(*mac, HttpMethod::Head, unit.timeOut);
        co_yield head;
        turn.Release();
        int count = 0;
        while (!Succeeded(*head)) {
            if (LastAttempt(*mac, texts->headFailure, count, head->Error(), head)) co_return;
            ++count;
            co_yield WaitForSeconds{kRetryWait};
            while (!turn.Take()) co_yield nullptr;
            head = SendNew(*mac, HttpMethod::Head, unit.timeOut);
            co_yield head;
            turn.Release();
        }
        std::string length = HeadLength(unit, *head);
        if (length.empty()) {
            mac->Fail("请求错误: totalLengthStr null");
            co_return;
        }
        out->total = TakeLength(*mac, texts->label, length);
        if (std::string reason = mac->OverLimit(out->total); !reason.empty()) {
            FailOverLimit(*mac, nullptr, mac->TempPath(), reason);
            co_return;
        }
        out->ok = true;
    }

    // The common temporary-file step; `file` is left open for appending.
    static TempStep PrepareTemp(DownloadFileMac& mac, const RangedRoutineTexts& texts,
                                std::int64_t total, TempFile& file, std::int64_t& have) {
        const DownloadUnit& unit = *mac._downUnit;
        fs::path temp = mac.TempPath();
        have = 0;
        if (unit.clearTempFile) fs::remove(temp);
        std::int64_t existing = TempFile::SizeOf(temp);
        if (existing < 0) {
            TempFile::CreateEmpty(temp);
            file.OpenAppend(temp);
            return TempStep::Continue;
        }
        file.OpenAppend(temp);
        have = existing;
        if (have == total) {
            file.Close();
            mac._curSize.store(have);
            mac.DownloadRoutineEnd();
            return TempStep::Finished;
        }
        if (have > total) {
            // Longer than the file: it cannot be a prefix of it; start again.
            file.Close();
            fs::remove(temp);
            have = 0;
            TempFile::CreateEmpty(temp);
            file.OpenAppend(temp);
            return TempStep::Continue;
        }
        Debug(Format(texts.resume, {unit.downUrl, std::to_string(have)}));
        return TempStep::Continue;
    }

    // The answer to a request for the bytes from `have` on is the file from
    // byte 0 (a range answered 200, or from 0): the file starts again rather
    // than holding those bytes twice.
    static void RestartOnWholeBody(DownloadFileMac& mac, RangeFit fit, TempFile& file,
                                   const fs::path& temp, std::int64_t& have, Md5Stream* md5) {
        if (fit != RangeFit::Restart || have <= 0) return;
        file.OpenTruncate(temp);
        have = 0;
        if (md5 != nullptr) md5->Reset();
        mac._curSize.store(0);
    }

    // Why a finished ranged GET for the bytes from `from` on cannot be
    // written (empty: it can), and how its body fits the file.
    static std::string RangedProblem(const WebRequest& get, std::int64_t from, std::int64_t total,
                                     RangeFit& fit) {
        fit = RangeFit::Append;
        if (!Succeeded(get)) return get.Error();
        std::string reason;
        fit = DownloadFileMac::FitRangeAnswer(get.ResponseCode(), get.ResponseHeaders(), from,
                                              total, reason);
        return fit == RangeFit::Refuse ? reason : std::string();
    }

    // Writes body bytes in blocks up to `total` bytes in the file, counting
    // them into `have` and _curSize and feeding the digest. True when the
    // body was longer than that.
    static bool WriteBlocks(DownloadFileMac& mac, TempFile& file, std::string_view bytes,
                            std::int64_t total, std::int64_t& have, Md5Stream* md5) {
        std::size_t room = static_cast<std::size_t>(total - have);
        bool tooLong = bytes.size() > room;
        bytes = bytes.substr(0, std::min(room, bytes.size()));
        for (std::size_t offset = 0; offset < bytes.size(); offset += DownloadFileMac::FILE_BLOCK) {
            std::size_t n = std::min(DownloadFileMac::FILE_BLOCK, bytes.size() - offset);
            file.Write(std::span<const char>(bytes.data() + offset, n));
            if (md5 != nullptr) md5->Update(std::span<const char>(bytes.data() + offset, n));
            have += static_cast<std::int64_t>(n);
            mac._curSize.store(have);
        }
        return tooLong;
    }

    // A file step of DownloadChunkRoutine threw: logs it, drops the temporary
    // file and fails the job.
    static void ChunkFileFailure(DownloadFileMac& mac, int step, TempFile& file,
                                 const fs::path& temp, const std::string& failure) {
        platform::Log::Error("DownloadFileMac DownloadChunkRoutine " + std::to_string(step) + " " +
                             temp.string() + " Exception: " + failure);
        DropTemp(file, temp);
        mac.Fail(std::string(kBodyFailure) + failure);
    }

    static platform::Routine DownloadRoutineBody(DownloadFileMac* mac) {
        DownloadUnit& unit = *mac->_downUnit;
        auto head = std::make_shared<HeadOutcome>();
        co_yield FailOnThrow({}, mac, HeadStep(mac, &kDownloadRoutineTexts, head));
        if (!head->ok) co_return;
        const std::int64_t total = head->total;
        mac->_state.store(DownloadMacState::Download);
        const fs::path temp = mac->TempPath();
        TempFile file;
        std::int64_t have = 0;
        if (PrepareTemp(*mac, kDownloadRoutineTexts, total, file, have) == TempStep::Finished) {
            co_return;
        }

        auto md5 = StartDigest(unit, temp, have);
        auto makeGet = [&] {
            return SendNew(*mac, HttpMethod::Get, unit.timeOut,
                           "bytes=" + std::to_string(have) + "-" + std::to_string(total), have);
        };
        RequestTurn turn;
        while (!turn.Take()) co_yield nullptr;
        auto get = makeGet();
        co_yield get;
        turn.Release();
        int count = 0;
        RangeFit fit = RangeFit::Append;
        while (true) {
            // A range answer at another offset is a failed attempt: its body
            // is never written at the wrong place.
            std::string problem = RangedProblem(*get, have, total, fit);
            if (problem.empty()) break;
            if (get->BodyLimitExceeded()) {
                FailOverLimit(*mac, &file, temp, problem);
                co_return;
            }
            if (LastAttempt(*mac, "DownloadRoutine 2 downloadRequest {0} {1} {2}", count, problem,
                            get)) {
                DropTemp(file, temp);
                co_return;
            }
            ++count;
            co_yield WaitForSeconds{kRetryWait};
            while (!turn.Take()) co_yield nullptr;
            get = makeGet();
            co_yield get;
            turn.Release();
        }

        long status = get->ResponseCode();
        RestartOnWholeBody(*mac, fit, file, temp, have, md5.get());
        bool usable = status == 200 || status == 206;
        std::string_view bytes = usable ? std::string_view(get->Data()) : std::string_view();
        bool tooLong = WriteBlocks(*mac, file, bytes, total, have, md5.get());
        // The length is always compared, also for an answer without a body.
        if (tooLong || have != total) {
            mac->Fail(std::string(kBodyFailure) + "DownloadRoutine 写入文件错误");
            get.reset();
            DropTemp(file, temp);
            co_return;
        }
        file.Close();
        get.reset();
        mac->DownloadRoutineEnd(md5.get());
    }

    static platform::Routine DownloadChunkRoutineBody(DownloadFileMac* mac) {
        DownloadUnit& unit = *mac->_downUnit;
        auto head = std::make_shared<HeadOutcome>();
        co_yield FailOnThrow({}, mac, HeadStep(mac, &kChunkRoutineTexts, head));
        if (!head->ok) co_return;
        const std::int64_t total = head->total;
        const fs::path temp = mac->TempPath();
        TempFile file;
        std::int64_t have = 0;
        TempStep step = TempStep::Continue;
        std::string tempFailure;
        try {
            step = PrepareTemp(*mac, kChunkRoutineTexts, total, file, have);
        } catch (const std::exception& e) {
            tempFailure = e.what();
        }
        if (!tempFailure.empty()) {
            ChunkFileFailure(*mac, 1, file, temp, tempFailure);
            co_return;
        }
        if (step == TempStep::Finished) co_return;
        auto md5 = StartDigest(unit, temp, have);

        // Each chunk is asked from the bytes actually in the file.
        std::int64_t from = have;
        while (from < total) {
            const std::int64_t to = std::min<std::int64_t>(total, from + unit.chunk) - 1;
            auto makeGet = [&] {
                return SendNew(*mac, HttpMethod::Get, unit.readWriteTimeOut,
                               "bytes=" + std::to_string(from) + "-" + std::to_string(to), from);
            };
            RequestTurn turn;
            while (!turn.Take()) co_yield nullptr;
            auto get = makeGet();
            co_yield get;
            turn.Release();
            int count = 0;
            RangeFit fit = RangeFit::Append;
            while (true) {
                long status = get->ResponseCode();
                std::string problem = RangedProblem(*get, from, total, fit);
                if (problem.empty() && status != 200 && status != 206) {
                    problem = "unexpected answer HTTP/1.1 " + std::to_string(status);
                } else if (problem.empty() && get->Data().empty()) {
                    problem = "empty chunk";  // no progress: a failure like any other
                }
                if (problem.empty()) break;
                if (get->BodyLimitExceeded()) {
                    FailOverLimit(*mac, &file, temp, problem);
                    co_return;
                }
                if (LastAttempt(*mac, "DownloadChunkRoutine 2 downloadRequest {0} {1} {2}", count,
                                problem, get)) {
                    file.CloseQuietly();  // the temporary file stays for a later resume
                    co_return;
                }
                ++count;
                co_yield WaitForSeconds{kRetryWait};
                while (!turn.Take()) co_yield nullptr;
                get = makeGet();
                co_yield get;
                turn.Release();
            }

            std::string writeFailure;
            try {
                RestartOnWholeBody(*mac, fit, file, temp, have, md5.get());
                if (!file.IsOpen()) file.OpenAppend(temp);
                WriteBlocks(*mac, file, get->Data(), total, have, md5.get());
                if (have == total) file.Close();
            } catch (const std::exception& e) {
                writeFailure = e.what();
            }
            if (!writeFailure.empty()) {
                get.reset();
                ChunkFileFailure(*mac, 2, file, temp, writeFailure);
                co_return;
            }
            get.reset();
            from = have;
        }
        // Closed before the length check, so the length read is the final one.
        file.Close();
        if (TempFile::SizeOf(temp) != total) {
            TempFile::RemoveQuietly(temp);
            mac->Fail(std::string(kBodyFailure) + "本地文件与线上文件长度不一致");
            co_return;
        }
        mac->DownloadRoutineEnd(md5.get());
    }

    static platform::Routine HandlerFileBody(DownloadFileMac* mac) {
        DownloadUnit& unit = *mac->_downUnit;
        mac->_state.store(DownloadMacState::ResetSize);
        constexpr std::string_view kHeadFailure =
            "DownloadRoutineHandlerFile 1 headRequest {0} {1} {2}";
        int headAttempt = 1;
        RequestTurn turn;
        while (!turn.Take()) co_yield nullptr;
        auto head = SendNew(*mac, HttpMethod::Head, unit.timeOut);
        co_yield head;
        turn.Release();
        while (!Succeeded(*head)) {
            if (LastAttempt(*mac, kHeadFailure, headAttempt, head->Error(), head)) co_return;
            co_yield WaitForSeconds{kRetryWait};
            ++headAttempt;
            while (!turn.Take()) co_yield nullptr;
            head = SendNew(*mac, HttpMethod::Head, unit.timeOut);
            co_yield head;
            turn.Release();
        }
        // The successful attempt is logged as well.
        Debug(Format(kHeadFailure, {std::to_string(headAttempt), unit.downUrl, head->Error()}));
        std::string length = HeadLength(unit, *head);
        if (length.empty()) {
            FailLogged(*mac, "DownloadFileMac DownloadRoutineHandlerFile 2: totalLengthStr null " +
                                 unit.downUrl);
            co_return;
        }
        const std::int64_t total = TakeLength(*mac, "DownloadChunkRoutineHandlerFile ", length);
        head.reset();

        const fs::path temp = mac->TempPath();
        if (std::string reason = mac->OverLimit(total); !reason.empty()) {
            FailOverLimit(*mac, nullptr, temp, reason);
            co_return;
        }
        if (!PrepareOutput(*mac, temp, "DownloadFileMac DownloadRoutineHandlerFile 3: ", " ")) {
            co_return;
        }

        int attempt = 1;
        while (true) {
            auto get = NewFileRequest(*mac, temp, WebRequest::FileMode::Append);
            std::int64_t have = TempFile::SizeOf(temp);
            if (have < 0) {
                // Created here, empty, so that the network thread only
                // appends to it (making files is the costly part of a
                // small download).
                TempFile::CreateEmpty(temp);
                have = 0;
            }
            if (have > total) {
                // Longer than the file: not a prefix of it; start again from 0.
                TempFile::Resize(temp, 0);
                have = 0;
            }
            platform::Log::Info("文件总共大小:" + std::to_string(have) +
                                ",totalLength=" + std::to_string(total));
            get->SetRequestHeader("Range", "bytes=" + std::to_string(have) + "-");
            // The answer's place in the file is decided before its body is
            // written: a range answer at another offset writes nothing.
            auto md5 = StartDigest(unit, temp, have);
            get->SetFileCheck([md5, have, total](long status,
                                                 const platform::HttpHeaders& headers) {
                std::string reason;
                switch (DownloadFileMac::FitRangeAnswer(status, headers, have, total, reason)) {
                    case RangeFit::Append:
                        break;
                    case RangeFit::Restart:
                        if (md5) md5->Reset();
                        return WebRequest::FileVerdict{WebRequest::FileDecision::WriteFromStart,
                                                       {}};
                    case RangeFit::Refuse:
                        return WebRequest::FileVerdict{WebRequest::FileDecision::Refuse, reason};
                }
                return WebRequest::FileVerdict{};
            });
            StreamDigest(*get, md5);
            LimitBody(*mac, *get, have);
            // A large body moves in fewer, larger blocks.
            if (total - have >= kLargeBody) get->SetReceiveBuffer(kLargeBuffer);
            std::string problem;
            if (have < total) {
                while (!turn.Take()) co_yield nullptr;
                get->Send();
                while (!get->IsDone()) {
                    auto received = static_cast<std::int64_t>(get->DownloadedBytes());
                    // A body longer than the whole file is wrong whatever
                    // its status: stop it rather than fill the disk.
                    if (received > total) get->Abort();
                    mac->_curSize.store(std::min(received + have, total));
                    co_yield nullptr;
                }
                turn.Release();
                if (!Succeeded(*get)) problem = get->Error();
                std::int64_t now = LengthOrZero(temp);
                if (now > total) {
                    // Never keep more than the announced size.
                    TempFile::Resize(temp, 0);
                    if (problem.empty()) problem = "more bytes than the announced length";
                } else if (problem.empty() && now < total) {
                    problem = "fewer bytes than the announced length";
                }
                mac->_curSize.store(std::min(now, total));
            }
            if (problem.empty()) {
                Succeed(*mac, "DownloadRoutineHandlerFile", get, md5.get());
                co_return;
            }
            if (get->BodyLimitExceeded()) {
                FailOverLimit(*mac, nullptr, temp, problem);
                co_return;
            }
            if (LastAttempt(*mac, "DownloadRoutineHandlerFile 2 downloadRequest {0} {1} {2}",
                            attempt, problem, get)) {
                co_return;
            }
            co_yield WaitForSeconds{kRetryWait};
            ++attempt;
        }
    }

    static platform::Routine HandlerFileDirectBody(DownloadFileMac* mac) {
        DownloadUnit& unit = *mac->_downUnit;
        mac->_state.store(DownloadMacState::Download);
        const fs::path temp = mac->TempPath();
        if (!PrepareOutput(*mac, temp, "DownloadFileMac DownloadRoutineHandlerFileDirect 3 ",
                           " Exception: ")) {
            co_return;
        }
        int attempt = 1;
        RequestTurn turn;
        while (true) {
            auto get = NewFileRequest(*mac, temp, WebRequest::FileMode::Overwrite);
            auto md5 = StartDigest(unit, temp, 0);
            StreamDigest(*get, md5);
            LimitBody(*mac, *get, 0);
            while (!turn.Take()) co_yield nullptr;
            get->Send();
            while (!get->IsDone()) {
                auto received = static_cast<std::int64_t>(get->DownloadedBytes());
                mac->_curSize.store(received);
                unit.size = received;
                co_yield nullptr;
            }
            turn.Release();
            if (Succeeded(*get)) {
                auto received = LengthOrZero(temp);
                mac->_curSize.store(received);
                unit.size = received;
                Succeed(*mac, "DownloadRoutineHandlerFileDirect", get, md5.get());
                co_return;
            }
            if (get->BodyLimitExceeded()) {
                FailOverLimit(*mac, nullptr, temp, get->Error());
                co_return;
            }
            if (LastAttempt(*mac, "DownloadRoutineHandlerFileDirect downloadRequest {0} {1} {2}",
                            attempt, get->Error(), get)) {
                co_return;
            }
            co_yield WaitForSeconds{kRetryWait};
            ++attempt;
        }
    }
};

// A machine made with make_shared is kept alive by its running routine; one
// on the stack must outlive the routine itself.
platform::Routine DownloadFileMac::DownloadRoutine() {
    return RoutineSteps::FailOnThrow(weak_from_this().lock(), this,
                                     RoutineSteps::DownloadRoutineBody(this));
}

platform::Routine DownloadFileMac::DownloadChunkRoutine() {
    return RoutineSteps::FailOnThrow(weak_from_this().lock(), this,
                                     RoutineSteps::DownloadChunkRoutineBody(this));
}

platform::Routine DownloadFileMac::DownloadRoutineHandlerFile() {
    return RoutineSteps::FailOnThrow(weak_from_this().lock(), this,
                                     RoutineSteps::HandlerFileBody(this));
}

platform::Routine DownloadFileMac::DownloadRoutineHandlerFileDirect() {
    return RoutineSteps::FailOnThrow(weak_from_this().lock(), this,
                                     RoutineSteps::HandlerFileDirectBody(this));
}

}  // namespace QXGameFramework::Download
