// Packed-archive benchmarks.
//
// 1. Open latency and peak memory of SingleABLoader's synchronous open (read
//    the file, descramble, open the zip image from memory, read and check its
//    index) for 1 MB and 50 MB archives, side by side with the same work done
//    with libzip directly in the same run: read the same file into memory,
//    open it from that buffer and read its index entry. Medians of 7 runs,
//    printed as ratios. Peak memory is the growth of the process's peak
//    resident size during one open (the kernel's peak is reset before each).
// 2. Frames from AssetManager::LoadAssetBundle to the group callback of the
//    archive asked for, against the number of dependencies it has (a chain),
//    driven frame by frame as the engine would; medians of 5 runs.
//
// Usage: assets_bench [google-benchmark flags]

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_manager.h"
#include "assets/path_tools.h"
#include "assets/single_ab_loader.h"
#include "bench/bench_process.h"
#include "bench/bench_summary.h"
#include "platform/archives/archive_manifest.h"
#include "platform/archives/archive_writer.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/http/web_request.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::AssetHelper::Bytes;
using QXGameFramework::AssetHelper::PathTools;
using QXGameFramework::AssetHelper::SingleABLoader;
using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

struct Setup {
    fs::path dir =
        fs::temp_directory_path() / ("qx_assets_bench_" + std::to_string(std::random_device{}()));
    fs::path packaged = dir / "StreamingAssets";
    fs::path root = packaged / "ab_local";
    std::unique_ptr<platform::Player> player;

    Setup() {
        fs::create_directories(root);
        platform::PlayerOptions options;
        options.app.platform = platform::RuntimePlatform::Desktop;
        options.app.packagedDataPath = packaged;
        options.app.writableDataPath = dir / "writable";
        player = std::make_unique<platform::Player>(options);
        platform::WebRequest::SetLocalFileRoots({packaged});
    }
    ~Setup() {
        player.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Setup& Env() {
    static Setup setup;
    return setup;
}

void WriteScrambled(const std::string& name, const platform::ArchiveWriter& w) {
    auto bytes = w.Build(/*compress=*/false);
    PathTools::DecryptAB(bytes);
    fs::path file = Env().root / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An archive of `megabytes` of incompressible payload in 1 MB entries.
std::string MakeSized(int megabytes) {
    std::string name = "bench/size" + std::to_string(megabytes) + ".ab";
    platform::ArchiveWriter w(name);
    std::mt19937 random(static_cast<unsigned>(megabytes));
    for (int i = 0; i < megabytes; ++i) {
        std::string data(1u << 20, '\0');
        for (auto& c : data) c = static_cast<char>(random());
        w.AddText("Blob" + std::to_string(i), std::move(data));
    }
    WriteScrambled(name, w);
    return name;
}

// --- Peak memory ------------------------------------------------------------------

template <class F>
double PeakGrowthMiB(F&& work) {
    if (!qxbench::ResetPeak()) return -1;
    long base = qxbench::StatusKiB("VmRSS");
    work();
    long peak = qxbench::StatusKiB("VmHWM");
    return base < 0 || peak < 0 ? -1 : static_cast<double>(peak - base) / 1024.0;
}

// --- The two sides of an open -------------------------------------------------------

// The project: the loader's synchronous open, then its release.
void ProjectOpen(const std::string& name, bool& ok) {
    SingleABLoader loader(name, {});
    loader.LoadAssetBundleLocalSync();
    ok = loader.IsOpen() && loader.Contains("Blob0");
    loader.Dispose();
}

// The peer: the same file read into memory, opened from that buffer with
// libzip, and its index read; then released.
void PeerOpen(const std::string& name, bool& ok) {
    fs::path file = Env().root / name;
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(fs::file_size(file));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    PathTools::DecryptAB(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    ok = false;
    if (zip) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, "index.json", 0, &st) == 0) {
            std::string index(st.size, '\0');
            if (zip_file_t* f = zip_fopen(zip, "index.json", 0)) {
                ok = zip_fread(f, index.data(), index.size()) ==
                         static_cast<zip_int64_t>(index.size()) &&
                     index.find("Blob0") != std::string::npos;
                zip_fclose(f);
            }
        }
        zip_discard(zip);
    } else if (source) {
        zip_source_free(source);
    }
    zip_error_fini(&error);
}

double Ms(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void CompareOpens(int megabytes) {
    std::string name = MakeSized(megabytes);
    std::vector<double> ours, peer, oursMem, peerMem;
    bool okOurs = true, okPeer = true;
    for (int run = 0; run < 7; ++run) {
        bool a = false, b = false;
        // Alternate the order so that neither side always runs on a warm cache.
        if (run % 2 == 0) {
            ours.push_back(Ms([&] { ProjectOpen(name, a); }));
            peer.push_back(Ms([&] { PeerOpen(name, b); }));
        } else {
            peer.push_back(Ms([&] { PeerOpen(name, b); }));
            ours.push_back(Ms([&] { ProjectOpen(name, a); }));
        }
        okOurs = okOurs && a;
        okPeer = okPeer && b;
        oursMem.push_back(PeakGrowthMiB([&] { ProjectOpen(name, a); }));
        peerMem.push_back(PeakGrowthMiB([&] { PeerOpen(name, b); }));
    }
    if (!okOurs || !okPeer) {
        std::printf("archive open of %d MB: a side failed its check (ours %d, libzip %d)\n",
                    megabytes, okOurs, okPeer);
        return;
    }
    std::string size = std::to_string(megabytes) + " MB";
    qxbench::ReportTimes("archive open, " + size + " (SingleABLoader sync vs libzip)",
                         qxbench::Median(ours), qxbench::Median(peer), "at most 1.2x");
    double om = qxbench::Median(oursMem), pm = qxbench::Median(peerMem);
    if (om >= 0 && pm >= 0) {
        qxbench::Report("archive open peak memory, " + size, qxbench::Figure(om, "MiB"),
                        qxbench::Figure(pm, "MiB"), pm > 0 ? om / pm : 0, "at most 1.2x");
    } else {
        std::printf("archive open peak memory, %s: the kernel does not reset the peak here\n",
                    size.c_str());
    }
}

// --- Frames to a group callback ---------------------------------------------------

// Archives chain/a0.ab ... chain/aN.ab, each depending on the one before.
void MakeChain(int length) {
    std::vector<platform::ManifestEntry> manifest;
    std::vector<std::string> before;
    for (int i = 0; i <= length; ++i) {
        std::string name = "chain/a" + std::to_string(i) + ".ab";
        platform::ArchiveWriter w(name);
        w.AddText("T", "text " + std::to_string(i));
        WriteScrambled(name, w);
        manifest.push_back({name, before,
                            before.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{before.back()}});
        before.push_back(name);
    }
    platform::ArchiveWriter m("ab_local");
    m.AddManifest("AssetBundleManifest", manifest);
    auto bytes = m.Build();
    std::ofstream out(Env().root / "ab_local", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Frames from the call until the callback names the last archive of the chain.
long long FramesToCallback(int dependencies) {
    auto& player = *Env().player;
    std::string target = "a" + std::to_string(dependencies);
    bool done = false;
    long long start = player.time().frameCount;
    AssetManager::LoadAssetBundle("chain", target, [&](const std::string& n) {
        if (n == "chain/" + target + ".ab") done = true;
    });
    for (int i = 0; i < 100000 && !done; ++i) {
        player.Tick(1.0f / 60.0f);
        // A frame of the engine lasts a while (16 ms at 60 frames a second);
        // local reads end within 2 ms even on a busy machine, so the count
        // is the frames the loads need, not the machine's load.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long long frames = player.time().frameCount - start;
    AssetManager::DisposeAssetBundle("chain", true);
    return done ? frames : -1;
}

void CompareGroupFrames() {
    const int kMax = 8;
    MakeChain(kMax);
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    FramesToCallback(0);  // the manager and the manifest load once
    for (int deps : {0, 1, 2, 4, 8}) {
        std::vector<double> frames;
        for (int run = 0; run < 5; ++run)
            frames.push_back(static_cast<double>(FramesToCallback(deps)));
        double median = qxbench::Median(frames);
        // Each archive opens after the one it depends on (a request, then the
        // open from memory): the frames grow by a fixed few per archive.
        int archives = deps + 1;
        qxbench::Report("frames to the group callback, " + std::to_string(deps) + " dependencies",
                        qxbench::Figure(median, "frames"), std::to_string(archives) + " archives",
                        median / archives, "at most 3 frames per archive");
    }
}

void BM_OpenOneMegabyte(benchmark::State& state) {
    static const std::string name = MakeSized(1);
    for (auto _ : state) {
        bool ok = false;
        ProjectOpen(name, ok);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_OpenOneMegabyte)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Large blocks straight from and back to the system, so that each open's
    // buffers show in the peak resident size instead of reusing freed heap.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 0);
    platform::Log::SetConsole(false);
    Env();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompareOpens(1);
    CompareOpens(50);
    CompareGroupFrames();
    return 0;
}
