// Start-up cost of the bootstrap, side by side with its floors, each measured
// in this run as the median of interleaved runs:
// - start-up to hand-over with a 20 MB game module stored and valid, against
//   the in-process floor of the same work: a sized read of a 20 MB image,
//   one OpenSSL SHA-512 over it and loading it;
// - reading and hashing a stored module of 20 MB and of 256 MB, against
//   `openssl dgst -sha512` on the same file.
// The page cache is warmed before timing, so both sides read from memory.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_summary.h"
#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/module_files.h"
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
constexpr size_t kLargeSize = 256u << 20;
constexpr int kRuns = 7;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

Bytes Image(size_t size) {
    auto text = qxtest::ReadFile(fs::path(QX_BUILD_DIR) / "demo/modules/25/libGameMain.so");
    Bytes image(text.begin(), text.end());
    // Padding after the library's last section keeps it loadable.
    image.resize(size, 0x5a);
    return image;
}

void Write(const fs::path& file, const Bytes& data) {
    qxtest::WriteFile(file,
                      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// One start to the hand-over; paced runs frames at 60 per second as the
// player does, so the frame count is what a user waits for; unpaced runs
// give the bare work time.
struct Start {
    double ms = 0;
    long long frames = 0;
};
Start OneStart(const qxtest::TempDir& dir, bool paced) {
    HotUpdateManager::DestroyInstance();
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
    bool handedOver = false;
    auto start = Clock::now();
    root->AddComponent<HotUpdateLauncher>();
    auto next = start;
    while (!handedOver && player.time().frameCount < 100000) {
        player.Tick(1.0f / 60);
        if (paced) std::this_thread::sleep_until(next += std::chrono::microseconds(16667));
        for (auto& c : ui->Components()) handedOver |= c->TypeName() == "GameMain.Launcher";
    }
    return {Ms(start), player.time().frameCount};
}

// The floor of the start-up's module work, written plainly: one sized read,
// one OpenSSL SHA-512, loading the image.
double Floor(const fs::path& plainImage) {
    auto start = Clock::now();
    int fd = ::open(plainImage.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<std::uint8_t> image(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < image.size()) {
        ssize_t n = ::read(fd, image.data() + got, image.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(image.data(), image.size(), digest, &length, EVP_sha512(), nullptr);
    auto assembly = platform::ModuleLoader::LoadFromBytes(image);
    double ms = Ms(start);
    if (!assembly || got != image.size() || length != 64) std::fprintf(stderr, "floor failed\n");
    return ms;
}

double ReadAndHash(const fs::path& file, const std::string& expected) {
    auto start = Clock::now();
    auto read = ModuleFiles::ReadStoredDigested(file);
    double ms = Ms(start);
    if (!read || read->sha != expected) std::fprintf(stderr, "read and hash failed\n");
    return ms;
}

// The peer, started without a shell; nullopt when it fails.
std::optional<double> OpensslDgst(const fs::path& file) {
    auto run = qxbench::TimeChildren({{"openssl", "dgst", "-sha512", file.string()}});
    if (!run.ok) return std::nullopt;
    return run.wall * 1000;
}

void CompareReadAndHash(const fs::path& file, const std::string& sha, const char* size) {
    ReadAndHash(file, sha);  // warm the page cache for both sides
    OpensslDgst(file);
    std::vector<double> project, peer;
    for (int i = 0; i < kRuns; ++i) {
        project.push_back(ReadAndHash(file, sha));
        auto dgst = OpensslDgst(file);
        if (!dgst) {
            std::fprintf(stderr, "openssl dgst failed: no comparison for the %s module\n", size);
            return;
        }
        peer.push_back(*dgst);
    }
    qxbench::ReportTimes(std::string("read + SHA-512 of a stored ") + size + " module",
                         qxbench::Median(project), qxbench::Median(peer),
                         "at most 1.1x openssl dgst -sha512");
}

}  // namespace

int main() {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    auto internal = dir.path() / "internal";
    fs::create_directories(internal);
    fs::create_directories(dir.path() / "packaged");
    auto image = std::make_shared<Bytes>(Image(kModuleSize));
    Write(dir.path() / "plain.so", *image);   // the floor's image: loadable as it is
    HotUpdateManager::Encrypt(image, false);  // stored modules are scrambled
    auto stored = internal / "Release_GameMain.dll.bytes";
    Write(stored, *image);
    const auto sha = HotUpdateManager::GetSHA(*image);
    qxtest::WriteFile(internal / "QXHOT_Release_GameMain", "25|" + sha);
    for (auto& name : HotUpdateInfo::aotMetadataAssemblies) {
        auto meta = platform::MetadataLoader::MakeMetadataImage(name);
        qxtest::WriteFile(
            dir.path() / "packaged" / (name + ".bytes"),
            std::string_view(reinterpret_cast<const char*>(meta.data()), meta.size()));
    }
    platform::WebRequest::SetLocalFileRoots({dir.path() / "packaged"});
    auto host = std::make_shared<platform::RecordingJavaHost>();
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "GInPth", internal.string());
    platform::JavaBridge::SetAndroid(true);
    platform::JavaBridge::InstallHost(host);
    // No CDN: the configuration stage fails at once and costs nothing here.
    HotUpdateInfo::CdnBaseUrl = "http://127.0.0.1:1";

    OneStart(dir, false);  // warm-up of both sides
    Floor(dir.path() / "plain.so");
    std::vector<double> chain, floor;
    for (int i = 0; i < kRuns; ++i) {
        chain.push_back(OneStart(dir, false).ms);
        floor.push_back(Floor(dir.path() / "plain.so"));
    }
    long long frames = OneStart(dir, true).frames;
    std::printf("start-up to hand-over: %lld frames at 60 fps\n", frames);
    qxbench::ReportTimes("start-up to hand-over, 20 MB module", qxbench::Median(chain),
                         qxbench::Median(floor),
                         "at most 1.3x the in-process floor (sized read, SHA-512, load)");

    CompareReadAndHash(stored, sha, "20 MB");
    auto large = dir.path() / "large.bytes";
    {
        auto big = std::make_shared<Bytes>(Image(kLargeSize));
        HotUpdateManager::Encrypt(big, false);
        Write(large, *big);
        CompareReadAndHash(large, HotUpdateManager::GetSHA(*big), "256 MB");
    }
    return 0;
}
