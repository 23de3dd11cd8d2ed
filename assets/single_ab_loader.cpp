/*
 * Reads one archive into memory, restores its leading bytes, has the engine open it and then
 * passes asset requests on to an AssetLoader made over it. The waiting and the blocking open both
 * end in the same step, which stores that AssetLoader and calls the completion handler. Whether
 * the AssetLoader exists is the open state: each forwarding method tests it first, and closing
 * moves it out. Closing also takes the loader's own entry out of the shared registry, so another
 * loader of the same archive keeps its entry.
 */
#include "assets/single_ab_loader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "assets/ab_info.h"
#include "assets/asset_settings.h"
#include "assets/path_tools.h"
#include "platform/archives/app_package.h"
#include "platform/archives/packed_archive.h"
#include "platform/engine/log.h"
#include "platform/http/web_request.h"

namespace QXGameFramework::AssetHelper {

namespace {

const std::string kType = "QXGameFramework.AssetHelper.SingleABLoader";
constexpr std::string_view kFileUrl = "file://";
constexpr std::string_view kJarUrl = "jar:file://";

void Error(const std::string& text) {
    platform::Log::Error(kType + text);
}

// The file a synchronous open reads: the location without its URL prefix,
// an application package entry resolved to its file.
std::filesystem::path FileOf(std::string_view location) {
    if (location.starts_with(kJarUrl))
        location.remove_prefix(kJarUrl.size());
    else if (location.starts_with(kFileUrl))
        location.remove_prefix(kFileUrl.size());
    if (auto entry = platform::AppPackage::ResolvePackageEntry(location)) return *entry;
    return std::filesystem::path(std::string(location));
}

// Counts a running asynchronous open for as long as the routine lives.
struct OpeningMark {
    // Construction and destruction pair up on every way out of the routine, early returns
    // included; a copy would decrement twice for one increment, hence the deleted copy operations.
    explicit OpeningMark(int& count) : count_(count) { ++count_; }
    ~OpeningMark() { --count_; }
    OpeningMark(const OpeningMark&) = delete;
    OpeningMark& operator=(const OpeningMark&) = delete;
    int& count_;
};

}  // namespace

SingleABLoader::SingleABLoader(std::string abName, DelegateLoadComplete loadComplete)
    : _LoadCompleteHandle(std::move(loadComplete)), _ABName(std::move(abName)) {
    // Built from the member, because the parameter was moved from in the initializer list.
    _ABPath = PathTools::ArchiveLocation(_ABName, PathTools::CurrentPlatform(),
                                         platform::AppPackage::DataPath());
}

SingleABLoader::SingleABLoader(std::string abName, std::string internalPath,
                               DelegateLoadComplete loadComplete, bool ifLoadAsync)
    : _LoadCompleteHandle(std::move(loadComplete)), _ABName(std::move(abName)) {
    // Here abName has no part in the location; it is the registry key and the name given to the
    // handler.
    _ABPath = PathTools::InternalLocation(internalPath, ifLoadAsync, PathTools::CurrentPlatform());
}

SingleABLoader::~SingleABLoader() = default;

void SingleABLoader::Opened(platform::PackedArchivePtr archive) {
    // Stored before the handler runs, so that the handler can already load assets from this
    // loader.
    _AssetLoader = std::make_shared<AssetLoader>(std::move(archive));
    // The handler is called through a copy, which stays alive while it runs even if the member
    // goes away; an empty handler is skipped.
    if (auto handle = _LoadCompleteHandle) handle(_ABName);
}

// Waits twice, for the read and then for the engine's open. Each failure logs one line and returns
// without calling the handler, leaving any AssetLoader from an earlier open in place.
platform::Routine SingleABLoader::LoadAssetBundleLocalAsync() {
    auto self = weak_from_this().lock();  // a group may let go of the loader meanwhile
    // Must come after self: locals are destroyed in reverse order, so the count is lowered while
    // the loader is still held.
    OpeningMark opening(_Opening);
    auto request = platform::WebRequest::Get(_ABPath);
    // An archive past the budget is refused while it is read, not after.
    request->SetMaxBodyBytes(AssetSettings::maxArchiveBytes);
    request->Send();
    co_yield request;
    // Tested ahead of the result, so an archive past the budget gets this loader's line and not
    // the request's own error text.
    if (request->BodyLimitExceeded()) {
        Error("/LoadAssetBundleLocal() 下载出错，请检查！ AssetBundle URL: " + _ABPath);
        co_return;
    }
    if (request->result() != platform::WebRequest::Result::Success) {
        platform::Log::Error(request->Error() + _ABPath);
        co_return;
    }
    const std::string& body = request->Data();
    Bytes bytes(body.begin(), body.end());
    // Gives up this routine's hold on the download before the open, as the bytes have been copied;
    // body refers into the request and must not be used after this.
    request.reset();
    // Has to run exactly once before the open, since a second XOR would scramble the bytes again.
    PathTools::DecryptAB(bytes);
    auto open = platform::PackedArchive::LoadFromMemoryAsync(std::move(bytes),
                                                             AssetSettings::maxExpandedBytes);
    co_yield open;
    if (open->archive()) {
        Opened(open->archive());
    } else {
        Error("/LoadAssetBundleLocal() 下载出错，请检查！ AssetBundle URL: " + _ABPath);
    }
}

// Blocks until done and calls the handler before returning. File errors are thrown, while an
// oversized archive or one the engine does not open is only logged; IsOpening() does not report
// this open.
void SingleABLoader::LoadAssetBundleLocalSync() {
    auto file = FileOf(_ABPath);
    // A missing file raises here (std::filesystem::filesystem_error).
    auto size = std::filesystem::file_size(file);
    platform::PackedArchivePtr archive;
    // Checked before the buffer is allocated. A file of exactly the limit is still read; a larger
    // one leaves archive null and ends in the error line below.
    if (size <= AssetSettings::maxArchiveBytes) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw std::filesystem::filesystem_error(
                "cannot open", file, std::make_error_code(std::errc::permission_denied));
        Bytes bytes(static_cast<size_t>(size));
        // Asks for the full measured size, so a file that has shrunk since then fails the read and
        // throws instead of passing on a partly filled buffer.
        if (!in.read(reinterpret_cast<char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size())))
            throw std::filesystem::filesystem_error("cannot read", file,
                                                    std::make_error_code(std::errc::io_error));
        PathTools::DecryptAB(bytes);
        archive = platform::PackedArchive::LoadFromMemory(std::move(bytes),
                                                          AssetSettings::maxExpandedBytes);
    }
    if (archive) {
        Opened(std::move(archive));
    } else {
        Error("/LoadAssetBundleLocalSyncByInternal() 下载出错，请检查！ AssetBundle URL: " +
              _ABPath);
    }
}

void SingleABLoader::Unregister() {
    if (!ABInfo::HasInstance()) return;
    // Only this loader's own entry: a stand-alone loader, or one whose group
    // was released, must not take away the entry of another loader of the
    // same archive.
    auto& registry = ABInfo::GetInstance()->AllLoadBundle;
    // If loader B is registered for ui/main.ab, closing loader A of the same name leaves B's
    // entry; an entry holding null is removed as well.
    if (auto it = registry.find(_ABName);
        it != registry.end() && (it->second.get() == this || it->second == nullptr))
        registry.erase(it);
}

// Guards every use of _AssetLoader in the forwarding methods. It logs when the archive is closed,
// so use IsOpen() for a silent query.
bool SingleABLoader::Closed(const char* text, const std::string& argument) {
    if (_AssetLoader) return false;
    Error(text + argument);
    return true;
}

platform::AssetPtr SingleABLoader::LoadResource(const std::string& assetName, bool isCache,
                                                platform::AssetTypeTest test) {
    if (Closed("/LoadResource()/ 参数_AssetLoader==null  ,请检查！", assetName)) return nullptr;
    return _AssetLoader->LoadResource(assetName, isCache, test);
}

platform::Routine SingleABLoader::LoadResourceAsync(std::string assetName, bool isCache,
                                                    platform::AssetTypeTest test,
                                                    AssetLoader::AssetCallback completeFunc) {
    // This function is no coroutine itself, so the check and its log line happen at the call, not
    // when the routine is run; on a closed archive completeFunc is never called.
    if (Closed("/LoadResourceAsync()/ 参数_AssetLoader==null  ,请检查！", assetName))
        return platform::Routine();  // already finished
    return _AssetLoader->LoadResourceAsync(std::move(assetName), isCache, test,
                                           std::move(completeFunc));
}

// Before the archive has opened the sub-asset loads answer nothing, like the
// other loads, with the same kind of line.
platform::AssetPtr SingleABLoader::LoadResourceFromAssetBundleSubAsset(
    const std::string& assetName, const std::string& objectName, bool isCache,
    platform::AssetTypeTest exactTest) {
    if (Closed("/LoadResourceFromAssetBundleSubAsset()/ 参数_AssetLoader==null  ,请检查！",
               assetName))
        return nullptr;
    return _AssetLoader->LoadResourceFromSubAsset(assetName, objectName, isCache, exactTest);
}

platform::Routine SingleABLoader::LoadResourceFromAssetBundleSubAssetAsync(
    std::string assetName, std::string objectName, bool isCache, platform::AssetTypeTest exactTest,
    AssetLoader::AssetCallback completeFunc) {
    if (Closed("/LoadResourceFromAssetBundleSubAssetAsync()/ 参数_AssetLoader==null  ,请检查！",
               assetName))
        return platform::Routine();
    return _AssetLoader->LoadResourceFromSubAssetAsync(std::move(assetName), std::move(objectName),
                                                       isCache, exactTest, std::move(completeFunc));
}

bool SingleABLoader::UnLoadAsset(const platform::AssetPtr& asset) {
    if (Closed("/UnLoadAsset()/参数 _AssetLoader==Null , 请检查！")) return false;
    return _AssetLoader->UnLoadAsset(asset);
}

// False can mean a closed archive as well as a missing name; only the closed case logs here.
bool SingleABLoader::Contains(const std::string& name) {
    if (Closed("/Contains()/参数 _AssetLoader == Null , 请检查！")) return false;
    return _AssetLoader->Contains(name);
}

std::vector<std::string> SingleABLoader::RetrivalAllAssetName() {
    if (Closed("/RetrivalAllAssetName()/参数 _AssetLoader==Null , 请检查！")) return {};
    return _AssetLoader->RetriveAllAssetName();
}

std::vector<platform::AssetPtr> SingleABLoader::LoadAllAssets() {
    if (Closed("/LoadAllAssets()/参数 _AssetLoader==Null , 请检查！")) return {};
    return _AssetLoader->LoadAllAssets();
}

void SingleABLoader::Dispose() {
    Release(false, "/Dispose()/参数 _AssetLoader==Null , 请检查！");
}

void SingleABLoader::DisposeALL() {
    Release(true, "/DisposeALL()/参数 _AssetLoader==Null , 请检查！");
}

void SingleABLoader::Release(bool unloadAllLoadedObjects, const char* closedText) {
    // A loader that never opened stops here with its registry entry untouched;
    // MultiABMgr::DisposeAllAsset removes that entry itself.
    if (Closed(closedText)) return;
    auto keep = weak_from_this().lock();  // the registry may hold the last reference
    Unregister();
    // Moving the pointer out makes IsOpen() false before the assets are released, so a nested or
    // repeated close only logs and returns.
    auto loader = std::move(_AssetLoader);
    if (unloadAllLoadedObjects)
        loader->DisposeALL();
    else
        loader->Dispose();
}

}  // namespace QXGameFramework::AssetHelper
