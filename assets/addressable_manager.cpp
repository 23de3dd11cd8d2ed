/*
 * Drives content updates as coroutines that share the manager's lists and counters. An optional
 * catalog step refills the keys to check; the preload then asks the size of each key, keeps those
 * with bytes to fetch, downloads them one at a time and hands the needed and failed keys to
 * FinishCallback. Update only reads this state to log progress. CheckAssets and UpdateAssets stand
 * apart: they are static, start their operations at once and touch none of the manager's members.
 */
#include "assets/addressable_manager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/qxgf_helper.h"
#include "core/text_codec.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/log.h"

namespace QXGameFrameworkHelper::AssetHelper {

namespace {

using platform::Addressables;
using platform::AsyncOperationStatus;
using QXGameFramework::Core::QXGFHelper;

// Catalog keys of this many characters or more (the ids of assets in the
// build) are not taken as keys to check.
constexpr std::size_t MAX_CATALOG_KEY_LENGTH = 32;

// The length of a text as the game's managed strings count it: UTF-16 code
// units, so a character beyond the basic plane counts twice and each
// ill-formed UTF-8 run once.
std::size_t TextLength(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        auto seq = QXGameFramework::Core::ScanUtf8(text, pos);
        // One ASCII letter followed by one four-byte character gives 1 + 2 = 3, though the text
        // has five bytes. The loop moves on by seq.length, so ScanUtf8 has to report at least 1
        // for ill-formed bytes too.
        length += seq.valid && seq.length == 4 ? 2 : 1;
        pos += seq.length;
    }
    return length;
}

// Releases a handle when it goes out of scope: a routine that ends early
// (its component destroyed while it waits) or a callback that raises still
// gives its handle back. A handle released before is left alone.
template <class T>
class ReleaseOnExit {
  public:
    explicit ReleaseOnExit(platform::AsyncOperationHandle<T> handle) : handle_(std::move(handle)) {}
    // A copied guard would release the same handle a second time from its own destructor, so
    // copying is barred.
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { Addressables::Release(handle_); }

  private:
    platform::AsyncOperationHandle<T> handle_;
};

void TagLog(const std::string& text) {
    QXGFHelper::DebugLog(AddressableManager::tag, text);
}

}  // namespace

void AddressableManager::Start() {
    StartCoroutine(CheckUpdate());
}

void AddressableManager::OnDestroyed() {
    // This handle is a member because Update tests it, so no scope guard covers it as in the other
    // waits; a routine stopped in mid-download leaves it to be released here.
    Addressables::Release(downloadDependencies);
    QXGameFramework::Core::MonoSingleton<AddressableManager>::OnDestroyed();
}

void AddressableManager::Update() {
    // The count holds the keys already dealt with, so the one in progress is one higher: with 2 of
    // 5 done the line names file 3.
    if (downLoadTotalSize > 0 && isDownLoading && downloadDependencies.IsValid())
        TagLog("共 " + std::to_string(needDownLoadKeyList.size()) + " 个文件，下载到第 " +
               std::to_string(downLoadCompleteCount + 1) + " 个文件");
}

platform::Routine AddressableManager::CheckUpdate() {
    // Yielding the nested routine waits for its end, so the preload reads the key list after the
    // catalogs have refilled it.
    if (ifUpdateCatalog) co_yield CheckForCatalogUpdates();
    co_yield CheckPreload();
}

platform::Routine AddressableManager::CheckForCatalogUpdates() {
    auto check = Addressables::CheckForCatalogUpdates();
    ReleaseOnExit checkGuard(check);
    co_yield check.OperationState();
    if (check.Status() != AsyncOperationStatus::Succeeded) {
        Addressables::Release(check);
        co_return;
    }
    auto catalogs = check.Result();
    if (catalogs.empty()) {
        platform::Log::Info("dont need update catalogs");
        Addressables::Release(check);
        co_return;
    }
    for (auto& id : catalogs) platform::Log::Info("catalog  " + id);
    platform::Log::Info("download catalog start ");
    auto update = Addressables::UpdateCatalogs(catalogs, true);
    ReleaseOnExit updateGuard(update);
    co_yield update.OperationState();
    for (auto& locator : update.Result()) {
        platform::Log::Info("catalog result " + locator.LocatorId);
        for (auto& key : locator.Keys) {
            // The first catalog key of the manager's life replaces what was
            // added before it.
            if (!ifResetDownLoadKeyList) {
                // This runs before the length test, so even a key too long to be kept clears the
                // list. The flag is not reset: if x was listed and an update brings a and b, the
                // list becomes a, b, and a later update bringing c makes it a, b, c.
                downLoadKeyList.clear();
                ifResetDownLoadKeyList = true;
            }
            platform::Log::Info("catalog key " + key);
            // A key of 31 units is kept and one of 32 is dropped.
            if (TextLength(key) < MAX_CATALOG_KEY_LENGTH) downLoadKeyList.push_back(key);
        }
    }
    platform::Log::Info(std::string("download catalog finish ") +
                        platform::AsyncOperationStatusName(update.Status()));
    Addressables::Release(update);
    Addressables::Release(check);
}

platform::Routine AddressableManager::CheckPreload() {
    TagLog("CheckPreload 检查指定列表 更新");
    // The failed list is not cleared with these two: it carries over from run to run, and a key
    // leaves it only by a later successful download.
    needDownLoadKeyList.clear();
    downLoadSizeList.clear();
    // A run counts its bytes and keys from zero.
    downLoadTotalSize = 0;
    downLoadCompleteCount = 0;
    curDownLoadSize = 0;

    // Keys added while the run waits are for the next run.
    const KeyList keys = downLoadKeyList;
    for (auto& key : keys) {
        auto query = Addressables::GetDownloadSizeAsync(key);
        ReleaseOnExit guard(query);
        co_yield query.OperationState();
        std::int64_t size = query.Result();
        TagLog(key + " 获取下载内容大小：" + std::to_string(size));
        downLoadTotalSize += size;
        if (size > 0) {
            // Both lists grow together, so index i means the same key in each; the download loop
            // relies on this when it adds up sizes.
            downLoadSizeList.push_back(size);
            needDownLoadKeyList.push_back(key);
        }
        Addressables::Release(query);
    }
    // This exit and the one after the total query end the run without calling FinishCallback,
    // which is reached only after the download loop.
    if (needDownLoadKeyList.empty()) {
        TagLog("指定列表 无更新");
        co_return;
    }

    {
        // Keys can share dependencies, so the sizes asked one by one may add up to more than a
        // single query over the whole list reports. Its result replaces the sum.
        auto query = Addressables::GetDownloadSizeAsync(needDownLoadKeyList);
        ReleaseOnExit guard(query);
        co_yield query.OperationState();
        std::int64_t total = query.Result();
        if (total > 0) TagLog("获取指定列表 下载内容总大小：" + std::to_string(total));
        downLoadTotalSize = total;
        Addressables::Release(query);
        if (total <= 0) {
            TagLog("指定列表 无更新");
            co_return;
        }
    }

    for (std::size_t i = static_cast<std::size_t>(downLoadIndex); i < needDownLoadKeyList.size();
         ++i) {
        const std::string key = needDownLoadKeyList[i];
        downloadDependencies = Addressables::DownloadDependenciesAsync(key);
        isDownLoading = true;
        co_yield downloadDependencies.OperationState();
        // Failed keys count as dealt with too. The index starts at zero, so the first key gives 1.
        downLoadCompleteCount = static_cast<int>(i) + 1;
        // Looked up once for both outcomes: a failure adds the key only if it is absent, a success
        // removes it only if it is present.
        auto it = std::find(failDownLoadKeyList.begin(), failDownLoadKeyList.end(), key);
        if (downloadDependencies.Status() == AsyncOperationStatus::Failed) {
            TagLog("指定列表 " + key + " 下载失败");
            if (it == failDownLoadKeyList.end()) failDownLoadKeyList.push_back(key);
        } else {
            // Only successful keys add their bytes: with sizes 10, 20 and 30 and the second
            // failing, the sum ends at 40.
            curDownLoadSize += static_cast<float>(downLoadSizeList[i]);
            TagLog("指定列表 " + key + " 下载完成");
            if (it != failDownLoadKeyList.end()) failDownLoadKeyList.erase(it);
        }
        isDownLoading = false;
        Addressables::Release(downloadDependencies);
    }
    isDownLoading = false;
    TagLog("指定列表 执行完成");
    if (FinishCallback) FinishCallback(needDownLoadKeyList, failDownLoadKeyList);
}

void AddressableManager::AddCheckAssetKeys(const KeyList& name) {
    downLoadKeyList.insert(downLoadKeyList.end(), name.begin(), name.end());
}

void AddressableManager::CheckAssets(
    const KeyList& keys, std::function<void(const std::string&, std::int64_t)> callBack) {
    for (auto& key : keys) {
        auto query = Addressables::GetDownloadSizeAsync(key);
        // The lambda owns copies of the key and the callback, since the operation can complete
        // after this call has returned and the caller's list is gone.
        query.Completed([key, callBack](const platform::AsyncOperationHandle<std::int64_t>& h) {
            ReleaseOnExit guard(h);
            auto status = h.Status();
            TagLog(std::string("CheckAssets ") + platform::AsyncOperationStatusName(status) + " " +
                   key + " " + std::to_string(h.Result()));
            if (callBack) callBack(key, status == AsyncOperationStatus::Succeeded ? h.Result() : 0);
        });
    }
}

void AddressableManager::UpdateAssets(const KeyList& keys,
                                      std::function<void(const std::string&, bool)> callBack) {
    for (auto& key : keys) {
        auto download = Addressables::DownloadDependenciesAsync(key);
        download.Completed([key, callBack](const platform::AsyncOperationHandle<bool>& h) {
            ReleaseOnExit guard(h);
            // Any status other than Failed counts as success here, the same test the preload loop
            // uses.
            bool ok = h.Status() != AsyncOperationStatus::Failed;
            TagLog("UpdateAssets " + key + (ok ? " 下载完成" : " 下载失败"));
            if (callBack) callBack(key, ok);
        });
    }
}

}  // namespace QXGameFrameworkHelper::AssetHelper
