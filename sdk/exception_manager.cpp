#include "sdk/exception_manager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/extensions.h"
#include "core/json_object.h"
#include "core/text_codec.h"
#include "platform/engine/time.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_tool_4qx.h"

namespace QXGameFrameworkHelper::SDK {
namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::Extensions;
using TOLVANE::Tools::Wrapper::QXSDK;

constexpr std::array<std::string_view, 5> kFilters = {
    "java.net.ProtocolException: unexpected end of stream", "java.net.ConnectException", "EGL",
    "java.net.SocketTimeoutException", "java.net.UnknownHostException"};

// A counter file longer than this holds no report number.
constexpr std::uintmax_t kMaxCounterFileSize = 64;

// True while this thread's hook handles an entry: what the handling logs
// itself is not reported again.
thread_local bool tHandlingEntry = false;

// Consecutive pieces of at most `length` code points each, at most `most` of
// them; a piece never ends inside a UTF-8 sequence.
std::vector<std::string> Pieces(std::string_view text, int length, int most) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < text.size() && static_cast<int>(pieces.size()) < most) {
        std::size_t end = at;
        for (int n = 0; n < length && end < text.size(); ++n)
            end += QXGameFramework::Core::ScanUtf8(text, end).length;
        pieces.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

// The distinct id as one file name part: no folder separators, no control bytes.
std::string SafeFileNamePart(std::string id) {
    for (char& c : id) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) c = '_';
    }
    return id;
}

void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// What the hook reaches: the manager while it lives, and the report lock.
struct ExceptionManager::Watch {
    std::recursive_mutex mutex;
    ExceptionManager* owner = nullptr;
};

ExceptionManager::ExceptionManager() : watch_(std::make_shared<Watch>()) {
    watch_->owner = this;
}

ExceptionManager::~ExceptionManager() {
    if (hookId_) platform::Log::RemoveMessageHook(hookId_);
    std::lock_guard lock(watch_->mutex);
    watch_->owner = nullptr;
}

void ExceptionManager::OnDestroyed() {
    MonoSingletonBase::OnDestroyed();
    if (hookId_) platform::Log::RemoveMessageHook(hookId_);
    hookId_ = 0;
    std::lock_guard lock(watch_->mutex);
    watch_->owner = nullptr;
}

void ExceptionManager::Init() {
    MonoSingletonBase::Init();
    // A second copy is sent away by the base; only the instance watches.
    if (HasInstance() && GetInstance() != this) return;
    SdkTool4QX::GetInstance();

    std::string internal;
    try {
        internal = QXSDK::GetInternalPath();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("ExceptionManager Init: ") + e.what());
        return;
    }
    _exceptionRootPath = fs::path(internal) / "Exception";
    _exceptionCountPath = fs::path(internal + "/exceptionCount.dat");
    _exceptionCount = GetDataNum();

    std::error_code ec;
    // A link in place of the folder is removed, never followed: emptying it
    // would empty whatever folder it points to.
    if (fs::is_symlink(fs::symlink_status(_exceptionRootPath, ec)))
        fs::remove(_exceptionRootPath, ec);
    if (fs::is_directory(fs::symlink_status(_exceptionRootPath, ec))) {
        Extensions::DelectDir(_exceptionRootPath);
    } else {
        fs::create_directories(_exceptionRootPath, ec);
    }

    std::weak_ptr<Watch> weak = watch_;
    hookId_ = platform::Log::AddMessageHook(
        [weak](std::string_view condition, std::string_view stackTrace, platform::LogKind kind) {
            // Only errors and exceptions are reported: other lines take no lock.
            if (kind != platform::LogKind::Error && kind != platform::LogKind::Exception) return;
            if (tHandlingEntry) return;
            auto watch = weak.lock();
            if (!watch) return;
            tHandlingEntry = true;
            try {
                std::lock_guard lock(watch->mutex);
                if (watch->owner)
                    watch->owner->AddExceptionMessage(std::string(condition),
                                                      std::string(stackTrace), kind, false);
            } catch (const std::exception& e) {
                platform::Log::Warning(std::string("ExceptionManager: report failed: ") + e.what());
            } catch (...) {
                platform::Log::Warning("ExceptionManager: report failed");
            }
            tHandlingEntry = false;
        });
}

void ExceptionManager::AddExceptionMessage(const std::string& condition,
                                           const std::string& stackTrace, platform::LogKind type,
                                           bool isMainThread) {
    (void)isMainThread;
    std::lock_guard lock(watch_->mutex);
    if (type != platform::LogKind::Error && type != platform::LogKind::Exception) return;
    if (messageCount >= maxMessageCount) return;
    // Past the filtered limit, an entry that the filter will catch does nothing.
    if (filteredCount >= maxMessageCount && Fileter(condition + "\n" + stackTrace)) return;

    // The number stops at the largest int rather than wrapping to a negative
    // one (a counter file can hold any number up to it).
    if (_exceptionCount < std::numeric_limits<int>::max()) ++_exceptionCount;
    SetDataNum(_exceptionCount);

    contentStr = "release \n";
    contentStr += Extensions::DateTimeNowToString("G");
    contentStr += "\n";
    contentStr += QXSDK::getEmailBody();
    contentStr += "\n\n";
    contentStr += condition;
    contentStr += "\n";
    contentStr += stackTrace;

    std::vector<std::string> keys{"launcherTime"};
    std::vector<QXGameFramework::Json::JsonProperty> values;
    values.emplace_back(static_cast<float>(platform::Time::realtimeSinceStartup()));
    auto pieces = Pieces(contentStr, kPieceLength, kMaxPieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        keys.push_back("record" + std::to_string(i));
        values.emplace_back(std::move(pieces[i]));
    }
    SdkTool4QX::TGAEvent(kEventName, keys, values);

    if (Fileter(contentStr)) {
        ++filteredCount;
        return;
    }
    // The report counts before its file is written, so that a folder that
    // takes no file or a failing upload cannot lift the limit of the run.
    ++messageCount;
    const std::string path = GetLastestFilePath();
    WriteFile(path, contentStr);
    QXSDK::uploadFirebaseExceptionFile(_gameName, path);
}

int ExceptionManager::GetDataNum() {
    std::error_code ec;
    auto size = fs::file_size(_exceptionCountPath, ec);
    if (ec || size > kMaxCounterFileSize) return 1;
    std::ifstream in(_exceptionCountPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int num = 0;
    if (!Extensions::IntTryParse(text, num) || num < 2) return 1;
    return num;
}

void ExceptionManager::SetDataNum(int num) {
    fs::path temp = _exceptionCountPath;
    temp += ".tmp";
    WriteFile(temp, std::to_string(num));
    std::error_code ec;
    fs::rename(temp, _exceptionCountPath, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("cannot replace " + _exceptionCountPath.string());
    }
}

std::string ExceptionManager::GetLastestFilePath() {
    const std::string name =
        SafeFileNamePart(QXSDK::getTGADistinctID()) + "#" + std::to_string(_exceptionCount);
    return (_exceptionRootPath / name).string();
}

bool ExceptionManager::Fileter(const std::string& exceptionStr) {
    for (auto filter : kFilters)
        if (exceptionStr.find(filter) != std::string::npos) return true;
    return false;
}

}  // namespace QXGameFrameworkHelper::SDK
