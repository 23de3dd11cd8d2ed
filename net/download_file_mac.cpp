#include "net/download_file_mac.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/md5_stream.h"
#include "net/temp_file.h"
#include "net/zip_extractor.h"
#include "platform/engine/log.h"
#include "platform/http/http_client.h"

namespace QXGameFramework::Download {

namespace {

namespace fs = std::filesystem;
using platform::HttpClient;
using platform::HttpClientResponse;

constexpr std::string_view kLengthMismatch = "本地文件与线上文件长度不一致";
constexpr std::string_view kTempTooLong = "本地已下载临时文件大于线上文件长度";
constexpr std::string_view kBodyFailure = "下载中途出错:";

bool IsSuccessStatus(long status) {
    return status >= 200 && status < 300;
}

std::string StatusText(long status) {
    return "HTTP/1.1 " + std::to_string(status) + " error";
}

void ConfigureClient(HttpClient& client, const DownloadUnit& unit,
                     const DownloadSettings& settings) {
    client.SetResponseTimeout(std::chrono::milliseconds(std::int64_t{unit.timeOut} * 1000));
    client.SetReadWriteTimeout(
        std::chrono::milliseconds(std::int64_t{unit.readWriteTimeOut} * 1000));
    client.SetTotalTimeout(
        std::chrono::milliseconds(std::int64_t{std::max(0, settings.totalDeadlineSeconds)} * 1000));
    client.SetLowSpeedLimit(std::max(0, settings.lowSpeedBytesPerSecond),
                            std::chrono::seconds(std::max(0, settings.lowSpeedSeconds)));
    client.SetUserAgent(std::string(DownloadFileMac::USER_AGENT));
    client.SetRedirectCheck(unit.redirectCheck);
}

std::mutex g_settingsMutex;
DownloadSettings g_settings;

}  // namespace

// The body transfer of Run: the temporary file, the bytes in it, and how the
// first answer is used.
struct DownloadFileMac::RunTransfer {
    enum class Plan { None, ReadFirst, Range, Done, Failed };
    Plan plan = Plan::None;
    fs::path temp;
    TempFile file;
    std::int64_t have = 0;
    bool complete = false;
    // Why the body failed (without the "下载中途出错:" prefix); empty: no failure yet.
    std::string failure;
    // Bytes taken but not yet written: the body goes to the file in blocks.
    std::vector<char> buffer;
    // The digest of the file's bytes as they are written (units with an MD5).
    std::unique_ptr<Md5Stream> md5;
    // The unit's size limit (0: none), for an answer without a length.
    std::int64_t maxBytes = 0;
    // A new body of at most one block is held in `buffer` and written to a
    // new temporary file only once it is whole (WriteHeld).
    bool held = false;
    // How a new temporary file is made (OpenNew): deleted and created again
    // in one step, or created as a missing one is.
    bool fresh = false;

    void FlushBuffer() {
        if (buffer.empty() || held) return;
        file.Write(buffer);
        if (md5) md5->Update(buffer);
        buffer.clear();
    }

    // Takes one block of the body; false stops the transfer (failure set).
    // Nothing past the announced size is written: a longer body fails.
    bool Accept(std::span<const char> data, std::int64_t size, std::atomic<std::int64_t>& cur) {
        try {
            if (complete) {
                failure = std::string(kLengthMismatch);
                return false;
            }
            if (maxBytes > 0 && have + static_cast<std::int64_t>(data.size()) > maxBytes) {
                failure =
                    "The body is longer than the limit of " + std::to_string(maxBytes) + " bytes";
                return false;
            }
            std::span<const char> part = data;
            bool tooLong = false;
            if (size >= 0 && have + static_cast<std::int64_t>(data.size()) > size) {
                part = data.first(static_cast<std::size_t>(size - have));
                tooLong = true;
            }
            while (!part.empty()) {
                std::size_t n =
                    std::min(DownloadFileMac::DOWNLOAD_BLOCK - buffer.size(), part.size());
                buffer.insert(buffer.end(), part.begin(), part.begin() + n);
                part = part.subspan(n);
                have += static_cast<std::int64_t>(n);
                if (buffer.size() == DownloadFileMac::DOWNLOAD_BLOCK) FlushBuffer();
            }
            cur.store(have);
            if (size >= 0 && have == size) {
                if (held) {
                    if (md5) md5->Update(buffer);
                } else {
                    FlushBuffer();
                    file.Close();
                }
                complete = true;
            }
            if (tooLong) {
                failure = std::string(kLengthMismatch);
                return false;
            }
            return true;
        } catch (const std::exception& e) {
            failure = e.what();
            return false;
        }
    }

    void OpenNew() {
        if (fresh) {
            file.OpenFresh(temp);
        } else {
            TempFile::CreateEmpty(temp);
            file.OpenAppend(temp);
        }
    }

    // The held body into its new temporary file, as the transfer would have
    // written it.
    void WriteHeld() {
        OpenNew();
        file.Write(buffer);
        file.Close();
        buffer = {};
        held = false;
    }
};

DownloadFileMac::DownloadFileMac(DownloadUnitPtr downUnit) : _downUnit(std::move(downUnit)) {
    defaultHeaders.emplace("User-Agent", std::string(USER_AGENT));
}

DownloadFileMac::~DownloadFileMac() = default;

std::string DownloadFileMac::GetError() const {
    std::lock_guard lock(errorMutex_);
    return _error;
}

void DownloadFileMac::SetError(std::string error) {
    std::lock_guard lock(errorMutex_);
    _error = std::move(error);
}

std::string DownloadFileMac::OverLimit(std::int64_t length) const {
    const std::int64_t limit = _downUnit->maxBytes;
    if (limit <= 0 || length <= limit) return {};
    return "The file's length " + std::to_string(length) + " is more than the limit of " +
           std::to_string(limit) + " bytes";
}

void DownloadFileMac::Fail(std::string error) {
    SetError(std::move(error));
    _state.store(DownloadMacState::Error);
}

void DownloadFileMac::Debug(std::string_view text) {
    Core::QXGFHelper::DebugLog(TAG, text);
}

std::string DownloadFileMac::Format(std::string_view pattern,
                                    std::initializer_list<std::string_view> values) {
    // One pass over the pattern, so a value that itself holds "{1}" (a URL,
    // an error text) is copied as it is.
    std::string out;
    out.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            auto index = static_cast<std::size_t>(pattern[i + 1] - '0');
            if (index < values.size()) {
                out += *(values.begin() + index);
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

DownloadSettings DownloadFileMac::Settings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void DownloadFileMac::SetSettings(DownloadSettings settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

DownloadFileMac::RangeFit DownloadFileMac::FitRangeAnswer(long status,
                                                          const platform::HttpHeaders& headers,
                                                          std::int64_t from, std::int64_t total,
                                                          std::string& reason) {
    if (status == 200) return from > 0 ? RangeFit::Restart : RangeFit::Append;
    if (status != 206) return RangeFit::Append;
    auto range = headers.GetContentRange();
    if (!range) {
        // An empty body lands nowhere; the length checks report it.
        if (headers.ContentLength() == 0) return RangeFit::Append;
        reason = "206 answer without a usable Content-Range";
        return RangeFit::Refuse;
    }
    if (range->total >= 0 && total >= 0 && range->total != total) {
        reason = "Content-Range total " + std::to_string(range->total) +
                 " differs from the announced length " + std::to_string(total);
        return RangeFit::Refuse;
    }
    if (range->first == from) return RangeFit::Append;
    if (range->first == 0) return RangeFit::Restart;
    reason = "Content-Range starts at " + std::to_string(range->first) + ", not at " +
             std::to_string(from);
    return RangeFit::Refuse;
}

fs::path DownloadFileMac::TempPath() const {
    return fs::path(_downUnit->savePath + std::string(TEMP_SUFFIX));
}

void DownloadFileMac::CloseConnection() {
    currentRequest.reset();
}

void DownloadFileMac::Run() {
    if (Transfer(false)) Finish();
}

bool DownloadFileMac::RunHoldingSmallBody() {
    if (!Transfer(true)) return false;
    if (transfer_->held) return true;
    Finish();
    return false;
}

void DownloadFileMac::FinishHeld() {
    if (transfer_) Finish();
}

bool DownloadFileMac::Transfer(bool mayHold) {
    _tryCount.fetch_add(1);
    DownloadUnit& unit = *_downUnit;
    currentRequest = std::make_unique<HttpClient>();
    HttpClient& client = *currentRequest;
    ConfigureClient(client, unit, Settings());

    transfer_ = std::make_unique<RunTransfer>();
    RunTransfer& transfer = *transfer_;
    transfer.maxBytes = unit.maxBytes;
    bool answered = false;
    bool lengthFailed = false;
    std::string statusError;

    // Decides on the first answer's headers whether its body is read.
    auto onFirst = [&](const HttpClientResponse& response) -> bool {
        answered = true;
        if (!IsSuccessStatus(response.status)) {
            statusError = StatusText(response.status);
            return false;
        }
        _state.store(DownloadMacState::ResetSize);
        if (!ReadContentLength(response)) {
            lengthFailed = true;
            return false;
        }
        // After the length step, which may take the MD5 from the answer.
        if (!unit.md5.empty()) transfer.md5 = std::make_unique<Md5Stream>();
        _state.store(DownloadMacState::Download);
        transfer.temp = TempPath();
        if (std::string reason = OverLimit(unit.size); !reason.empty()) {
            transfer.failure = std::move(reason);
            transfer.plan = RunTransfer::Plan::Failed;
            return false;
        }
        // DownloadBody steps 1 and 2: the temporary file as it stands. A new
        // file for a body of at most one block may wait until the body is
        // whole (not for an archive: its extraction stays on this thread).
        const bool hold = mayHold && unit.size > 0 &&
                          unit.size <= static_cast<std::int64_t>(DOWNLOAD_BLOCK) && !WillUnzip();
        // A block, or less for a smaller body: a buffer of a whole block is
        // mapped and unmapped by the allocator each time.
        transfer.buffer.reserve(unit.size >= 0 ? std::min<std::size_t>(DOWNLOAD_BLOCK, unit.size)
                                               : DOWNLOAD_BLOCK);
        try {
            // With clearTempFile the file is new whatever stands there.
            std::int64_t have = unit.clearTempFile ? -1 : TempFile::SizeOf(transfer.temp);
            if (have < 0) {
                transfer.fresh = unit.clearTempFile;
                if (hold) {
                    transfer.held = true;
                } else {
                    transfer.OpenNew();
                }
                transfer.plan = RunTransfer::Plan::ReadFirst;
                return true;
            }
            transfer.have = have;
            if (have == unit.size) {
                _curSize.store(have);
                transfer.plan = RunTransfer::Plan::Done;
                return false;
            }
            if (have == 0) {
                transfer.file.OpenAppend(transfer.temp);
                transfer.plan = RunTransfer::Plan::ReadFirst;
                return true;
            }
            if (have < unit.size) {
                transfer.plan = RunTransfer::Plan::Range;
                return false;
            }
            transfer.failure = std::string(kTempTooLong);
        } catch (const std::exception& e) {
            transfer.failure = e.what();
        }
        transfer.plan = RunTransfer::Plan::Failed;
        return false;
    };

    auto onBody = [&](std::span<const char> data) {
        return transfer.Accept(data, unit.size, _curSize);
    };

    HttpClientResponse first = client.Get(unit.downUrl, onBody, onFirst);
    if (!answered || !statusError.empty()) {
        CloseConnection();
        transfer_.reset();
        Fail("请求错误: " + (statusError.empty() ? first.error : statusError));
        return false;
    }
    if (lengthFailed) {
        CloseConnection();
        transfer_.reset();
        return false;
    }
    bool ok = DownloadBody(client, first, transfer);
    CloseConnection();
    if (!ok) transfer_.reset();
    return ok;
}

void DownloadFileMac::Finish() {
    std::unique_ptr<RunTransfer> transfer = std::move(transfer_);
    if (transfer->held) {
        try {
            transfer->WriteHeld();
        } catch (const std::exception& e) {
            transfer->file.CloseQuietly();
            TempFile::RemoveQuietly(transfer->temp);
            Fail(std::string(kBodyFailure) + e.what());
            return;
        }
    }
    if (CheckMd5(transfer->md5.get())) {
        // One rename replaces the target atomically; a failure leaves as an exception.
        fs::rename(transfer->temp, fs::path(_downUnit->savePath));
        if (Unzip()) _state.store(DownloadMacState::Complete);
    }
}

bool DownloadFileMac::ReadContentLength(const HttpClientResponse& response) {
    DownloadUnit& unit = *_downUnit;
    long long length = response.content_length;
    if (unit.isS3md5) unit.md5 = response.headers.Get("x-amz-meta-qxmd5").value_or("");
    Debug(Format("Download {0} totalLengthStr {1}  md5 {2}",
                 {unit.downUrl, std::to_string(length), unit.md5}));
    if (length == 0) {
        Fail("获取文件长度为 0");
        return false;
    }
    _curSize.store(0);
    _allSize.store(length);
    unit.size = length;
    return true;
}

bool DownloadFileMac::DownloadBody(HttpClient& client, const HttpClientResponse& first,
                                   RunTransfer& transfer) {
    DownloadUnit& unit = *_downUnit;
    auto failed = [&](std::string message) {
        transfer.file.CloseQuietly();
        TempFile::RemoveQuietly(transfer.temp);
        Fail(std::string(kBodyFailure) + message);
        return false;
    };
    // Steps 4 and 5 for the answer whose body was read.
    auto finished = [&](const HttpClientResponse& response) {
        if (transfer.failure.empty()) {
            try {
                transfer.FlushBuffer();
            } catch (const std::exception& e) {
                transfer.failure = e.what();
            }
        }
        if (!transfer.failure.empty()) return failed(transfer.failure);
        if (response.outcome != HttpClientResponse::Outcome::Completed) {
            return failed(response.error);
        }
        if (!transfer.complete) return failed(std::string(kLengthMismatch));
        return true;
    };

    switch (transfer.plan) {
        case RunTransfer::Plan::Done:
            return true;
        case RunTransfer::Plan::ReadFirst:
            return finished(first);
        case RunTransfer::Plan::Failed:
            return failed(transfer.failure);
        case RunTransfer::Plan::None:
            return failed("no answer");
        case RunTransfer::Plan::Range:
            break;
    }

    // A second request for the rest; its end value is the total length. The
    // bytes kept are hashed once, before the rest arrives.
    try {
        if (transfer.md5) transfer.md5->UpdateFromFile(transfer.temp, transfer.have);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    client.SetRange("bytes=" + std::to_string(transfer.have) + "-" + std::to_string(unit.size));
    auto onSecond = [&](const HttpClientResponse& response) -> bool {
        try {
            if (response.status == 206 || response.status == 200) {
                std::string reason;
                switch (FitRangeAnswer(response.status, response.headers, transfer.have, unit.size,
                                       reason)) {
                    case RangeFit::Append:
                        transfer.file.OpenAppend(transfer.temp);
                        return true;
                    case RangeFit::Restart:
                        // The body is the whole file, so the file starts again
                        // from byte 0 instead of growing twice.
                        transfer.file.OpenTruncate(transfer.temp);
                        transfer.have = 0;
                        if (transfer.md5) transfer.md5->Reset();
                        _curSize.store(0);
                        return true;
                    case RangeFit::Refuse:
                        transfer.failure = reason;
                        return false;
                }
            }
            transfer.failure = StatusText(response.status);
        } catch (const std::exception& e) {
            transfer.failure = e.what();
        }
        return false;
    };
    auto onBody = [&](std::span<const char> data) {
        return transfer.Accept(data, unit.size, _curSize);
    };
    HttpClientResponse second = client.Get(unit.downUrl, onBody, onSecond);
    return finished(second);
}

bool DownloadFileMac::CheckMd5(const Md5Stream* streamed) {
    const DownloadUnit& unit = *_downUnit;
    if (unit.md5.empty()) return true;
    _state.store(DownloadMacState::Md5);
    fs::path temp = TempPath();
    try {
        // The digest taken while writing, when it saw the whole file.
        std::string hash = streamed != nullptr && streamed->Bytes() == TempFile::SizeOf(temp)
                               ? streamed->HexDigest()
                               : GetMD5HashFromFile(temp);
        if (hash == unit.md5) return true;
        fs::remove(temp);
        std::string message = "DownloadFileMac CheckMd5 false " + temp.string();
        Fail(message);
        platform::Log::Error(message);
    } catch (const std::exception& e) {
        std::string message =
            "DownloadFileMac CheckMd5 " + temp.string() + " Exception " + e.what();
        Fail(message);
        platform::Log::Error(message);
    }
    return false;
}

std::string DownloadFileMac::GetMD5HashFromFile(const fs::path& path) {
    try {
        return Md5Stream::OfFile(path);
    } catch (const std::exception& e) {
        platform::Log::Error("DownloadFileMac GetMD5HashFromFile $" + path.string() +
                             " Exception: " + e.what());
        return {};
    }
}

void DownloadFileMac::DelectDir(const fs::path& srcPath) {
    try {
        if (!fs::is_directory(srcPath)) return;
        for (const auto& entry : fs::directory_iterator(srcPath)) fs::remove_all(entry.path());
    } catch (const std::exception& e) {
        platform::Log::Error("DownloadFileMac DelectDir $" + srcPath.string() +
                             " Exception: " + e.what());
        throw;
    }
}

bool DownloadFileMac::WillUnzip() const {
    return !_downUnit->unzipPath.empty() && _downUnit->isUnzip;
}

bool DownloadFileMac::Unzip() {
    const DownloadUnit& unit = *_downUnit;
    if (!WillUnzip()) return true;
    try {
        DelectDir(unit.unzipPath);
        const DownloadSettings settings = Settings();
        ZipExtractor::Extract(unit.savePath, unit.unzipPath,
                              {settings.maxUnzipBytes, settings.maxUnzipEntries});
        if (unit.isDeleAfterUnzip) fs::remove(unit.savePath);
        return true;
    } catch (const std::exception& e) {
        // A damaged, hostile or oversized archive ends here too, as the job's
        // unzip error. Neither the archive nor a partial copy keeps the disk.
        std::string message =
            "DownloadFileMac Unzip " + unit.unzipPath + " Exception : " + e.what();
        Fail(message);
        platform::Log::Error(message);
        std::error_code ec;
        fs::remove_all(fs::path(unit.unzipPath), ec);
        TempFile::RemoveQuietly(unit.savePath);
        return false;
    }
}

void DownloadFileMac::DownloadRoutineEnd(const Md5Stream* streamed) {
    if (!CheckMd5(streamed)) return;
    fs::path temp = TempPath();
    std::error_code ec;
    if (!fs::exists(temp, ec)) {
        std::string message = "DownloadFileMac DownloadRoutineEnd Exists false " + temp.string();
        platform::Log::Error(message);
        Debug(message);
        Fail(message);
        return;
    }
    try {
        fs::rename(temp, fs::path(_downUnit->savePath));
    } catch (const std::exception& e) {
        std::string message =
            "DownloadFileMac DownloadRoutineEnd " + temp.string() + " Exception: " + e.what();
        platform::Log::Error(message);
        Debug(message);
        Fail(message);
        return;
    }
    if (!Unzip()) return;
    _state.store(DownloadMacState::Complete);
}

}  // namespace QXGameFramework::Download
