#include "hotupdate/local_downloader.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/loom.h"
#include "hotupdate/hot_update_info.h"
#include "platform/engine/log.h"
#include "platform/http/http_client.h"

namespace TOLVANE::HotUpdate {
namespace {

// Workers still running when the process ends are joined, not cut off.
struct Workers {
    std::mutex mutex;
    std::vector<std::thread> threads;
    ~Workers() {
        std::lock_guard lock(mutex);
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
};

Workers& TheWorkers() {
    static Workers w;
    return w;
}

}  // namespace

std::string LocalDownloader::downloadUrl;

void LocalDownloader::CreateDownload(const std::string& url,
                                     std::function<void(const Bytes&)> successCallBack,
                                     std::function<void(const std::string&)> failedCallBack,
                                     std::uintmax_t maxBytes) {
    if (maxBytes == 0) maxBytes = HotUpdateInfo::maxStoredFileBytes;
    downloadUrl = url;
    platform::Log::Info("CreateDownload : " + url);
    // Results reach the main thread through the main-thread queue. The worker
    // holds it weakly: if the scene ends first, the result is dropped.
    auto* loom = QXGameFramework::Core::Loom::GetInstance();
    if (!loom) {
        platform::Log::Error("LocalDownloader: no main-thread queue to deliver the result to");
        return;
    }
    std::weak_ptr<QXGameFramework::Core::Loom> queue =
        std::static_pointer_cast<QXGameFramework::Core::Loom>(loom->shared_from_this());
    auto deliver = [queue](std::function<void()> fn) {
        if (auto q = queue.lock()) q->QueueOnMainThread(std::move(fn));
    };
    // The callbacks travel with this download, so a later call cannot
    // replace them; so does the address rule its redirects must pass.
    std::thread worker(
        [deliver, url, maxBytes, rule = HotUpdateInfo::AddressRule(),
         success = std::move(successCallBack), failed = std::move(failedCallBack)] {
            platform::HttpClient client;
            client.SetResponseTimeout(std::chrono::milliseconds(5000));
            client.SetRedirectCheck(rule);
            auto data = std::make_shared<Bytes>();
            bool tooLarge = false;
            auto response = client.Get(url, [&](std::span<const char> block) {
                if (data->size() + block.size() > maxBytes) {
                    tooLarge = true;
                    return false;
                }
                data->insert(data->end(), block.begin(), block.end());
                return true;
            });
            std::string error;
            if (tooLarge)
                error = "the body is larger than the limit of " + std::to_string(maxBytes) +
                        " bytes";
            else if (response.outcome != platform::HttpClientResponse::Outcome::Completed)
                error = response.error;
            else if (response.status >= 400)
                error = "HTTP " + std::to_string(response.status);
            if (!error.empty()) {
                platform::Log::Error("下载" + url + "失败:" + error);
                deliver([failed, error] {
                    if (failed) failed(error);
                });
            } else {
                deliver([success, data] {
                    if (success) success(*data);
                });
            }
        });
    auto& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    w.threads.push_back(std::move(worker));
}

}  // namespace TOLVANE::HotUpdate
