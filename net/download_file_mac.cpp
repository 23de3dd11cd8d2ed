#include "net/download_file_mac.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/qxgf_helper.h"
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

void ConfigureClient(HttpClient& client, const DownloadUnit& unit) {
    client.SetResponseTimeout(std::chrono::milliseconds(std::int64_t{unit.timeOut} * 1000));
    client.SetReadWriteTimeout(
        std::chrono::milliseconds(std::int64_t{unit.readWriteTimeOut} * 1000));
    client.SetUserAgent(std::string(DownloadFileMac::USER_AGENT));
}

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

    void FlushBuffer() {
        if (buffer.empty()) return;
        file.Write(buffer);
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
                FlushBuffer();
                file.Close();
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
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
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

fs::path DownloadFileMac::TempPath() const {
    return fs::path(_downUnit->savePath + std::string(TEMP_SUFFIX));
}

void DownloadFileMac::CloseConnection() {
    currentRequest.reset();
}

void DownloadFileMac::Run() {
    _tryCount.fetch_add(1);
    DownloadUnit& unit = *_downUnit;
    currentRequest = std::make_unique<HttpClient>();
    HttpClient& client = *currentRequest;
    ConfigureClient(client, unit);

    RunTransfer transfer;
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
        _state.store(DownloadMacState::Download);
        // DownloadBody steps 1 and 2: the temporary file as it stands.
        try {
            transfer.temp = TempPath();
            if (unit.clearTempFile) fs::remove(transfer.temp);
            std::int64_t have = TempFile::SizeOf(transfer.temp);
            if (have < 0) {
                TempFile::CreateEmpty(transfer.temp);
                transfer.file.OpenAppend(transfer.temp);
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

    transfer.buffer.reserve(DOWNLOAD_BLOCK);
    HttpClientResponse first = client.Get(unit.downUrl, onBody, onFirst);
    if (!answered || !statusError.empty()) {
        CloseConnection();
        Fail("请求错误: " + (statusError.empty() ? first.error : statusError));
        return;
    }
    if (lengthFailed) {
        CloseConnection();
        return;
    }
    bool ok = DownloadBody(client, first, transfer);
    CloseConnection();
    if (ok && CheckMd5()) {
        // One rename replaces the target atomically; a failure leaves as an exception.
        fs::rename(transfer.temp, fs::path(unit.savePath));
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

    // A second request for the rest; its end value is the total length.
    client.SetRange("bytes=" + std::to_string(transfer.have) + "-" + std::to_string(unit.size));
    auto onSecond = [&](const HttpClientResponse& response) -> bool {
        try {
            if (response.status == 206) {
                transfer.file.OpenAppend(transfer.temp);
                return true;
            }
            if (response.status == 200) {
                // The range was ignored: the body is the whole file, so the
                // file starts again from byte 0 instead of growing twice.
                transfer.file.OpenTruncate(transfer.temp);
                transfer.have = 0;
                _curSize.store(0);
                return true;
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

bool DownloadFileMac::CheckMd5() {
    const DownloadUnit& unit = *_downUnit;
    if (unit.md5.empty()) return true;
    _state.store(DownloadMacState::Md5);
    fs::path temp = TempPath();
    try {
        std::string hash = GetMD5HashFromFile(temp);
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
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("cannot start MD5");
        }
        std::vector<char> block(FILE_BLOCK);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            auto count = static_cast<std::size_t>(in.gcount());
            if (count == 0) break;
            if (EVP_DigestUpdate(ctx.get(), block.data(), count) != 1) {
                throw std::runtime_error("MD5 update failed");
            }
        }
        if (in.bad()) throw std::runtime_error("cannot read the file");
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
            throw std::runtime_error("MD5 final failed");
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        out.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            out.push_back(kHex[digest[i] >> 4]);
            out.push_back(kHex[digest[i] & 0x0f]);
        }
        return out;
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

bool DownloadFileMac::Unzip() {
    const DownloadUnit& unit = *_downUnit;
    if (unit.unzipPath.empty() || !unit.isUnzip) return true;
    try {
        DelectDir(unit.unzipPath);
        ZipExtractor::Extract(unit.savePath, unit.unzipPath);
        if (unit.isDeleAfterUnzip) fs::remove(unit.savePath);
        return true;
    } catch (const std::exception& e) {
        // A damaged or hostile archive ends here too, as the job's unzip error.
        std::string message =
            "DownloadFileMac Unzip " + unit.unzipPath + " Exception : " + e.what();
        Fail(message);
        platform::Log::Error(message);
        return false;
    }
}

void DownloadFileMac::DownloadRoutineEnd() {
    if (!CheckMd5()) return;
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
