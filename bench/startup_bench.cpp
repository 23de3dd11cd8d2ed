// Start-up cost of the bootstrap: frames and wall time from the launcher's
// start to the hand-over with a 20 MB game module stored and valid, side by
// side with the bare cost of the same work (read the file, hash it with
// sha512sum, load the image), printed as a ratio.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/http/web_request.h"
#include "platform/java/java_bridge.h"
#include "platform/java/recording_java_host.h"
#include "platform/modules/metadata_loader.h"
#include "platform/modules/module_loader.h"
#include "support/temp_dir.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kModuleSize = 20u << 20;
constexpr int kRounds = 5;

Bytes Image() {
    auto text = qxtest::ReadFile(fs::path(QX_BUILD_DIR) / "demo/modules/25/libGameMain.so");
    Bytes image(text.begin(), text.end());
    // Padding after the library's last section keeps it loadable.
    image.resize(kModuleSize, 0x5a);
    return image;
}

struct Result {
    double seconds = 0;
    long long frames = 0;
};

// One start; paced runs frames at 60 per second as the player does, so the
// frame count is what a user waits for, unpaced ones give the bare work time.
Result OneStart(const qxtest::TempDir& dir, bool paced) {
    HotUpdateManager::DestroyInstance();
    bool handedOver = false;
    HotUpdateCallBack::chainFailedCallBack = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
    };
    platform::PlayerOptions options;
    options.app.platform = platform::RuntimePlatform::Android;
    options.app.packagedDataPath = dir.path() / "packaged";
    options.app.writableDataPath = dir.path() / "writable";
    platform::Player player(options);
    auto root = platform::SceneObject::Create("HotUpdate");
    auto ui = platform::SceneObject::Create("UIRoot", root);
    auto start = Clock::now();
    root->AddComponent<HotUpdateLauncher>();
    auto next = start;
    while (!handedOver && player.time().frameCount < 100000) {
        player.Tick(1.0f / 60);
        if (paced) std::this_thread::sleep_until(next += std::chrono::microseconds(16667));
        for (auto& c : ui->Components()) handedOver |= c->TypeName() == "GameMain.Launcher";
    }
    Result r{std::chrono::duration<double>(Clock::now() - start).count(), player.time().frameCount};
    return r;
}

double BareCost(const fs::path& file) {
    auto start = Clock::now();
    auto text = qxtest::ReadFile(file);
    std::string command = "sha512sum '" + file.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "sha512sum failed\n");
    Bytes image(text.begin(), text.end());
    auto p = std::make_shared<Bytes>(std::move(image));
    HotUpdateManager::Encrypt(p, false);
    platform::ModuleLoader::LoadFromBytes(*p);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    auto internal = dir.path() / "internal";
    fs::create_directories(internal);
    fs::create_directories(dir.path() / "packaged");
    auto image = std::make_shared<Bytes>(Image());
    HotUpdateManager::Encrypt(image, false);  // stored modules are scrambled
    auto stored = internal / "Release_GameMain.dll.bytes";
    qxtest::WriteFile(
        stored, std::string_view(reinterpret_cast<const char*>(image->data()), image->size()));
    qxtest::WriteFile(internal / "QXHOT_Release_GameMain",
                      "25|" + HotUpdateManager::GetSHA(*image));
    for (auto& name : HotUpdateInfo::aotMetadataAssemblies) {
        auto meta = platform::MetadataLoader::MakeMetadataImage(name);
        qxtest::WriteFile(
            dir.path() / "packaged" / (name + ".bytes"),
            std::string_view(reinterpret_cast<const char*>(meta.data()), meta.size()));
    }
    auto host = std::make_shared<platform::RecordingJavaHost>();
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "GInPth", internal.string());
    platform::JavaBridge::SetAndroid(true);
    platform::JavaBridge::InstallHost(host);
    // No CDN: the configuration stage fails at once and costs nothing here.
    HotUpdateInfo::CdnBaseUrl = "http://127.0.0.1:1";

    double chain = 1e9, bare = 1e9;
    long long frames = 0;
    for (int i = 0; i < kRounds; ++i) {
        chain = std::min(chain, OneStart(dir, false).seconds);
        bare = std::min(bare, BareCost(stored));
    }
    frames = OneStart(dir, true).frames;
    std::printf(
        "start-up to hand-over, 20 MB module: %.1f ms of work (best of %d); %lld frames at 60 "
        "fps\n",
        chain * 1e3, kRounds, frames);
    std::printf("read + sha512sum + load of the same file: %.1f ms\n", bare * 1e3);
    std::printf("ratio chain / bare: %.2f\n", chain / bare);
    return 0;
}
