// Download throughput and memory against nginx on loopback:
//  - one 256 MB file through DownloadManager::DownloadRoutineHandlerFile with
//    its MD5 checked, side by side with `curl -o` followed by `md5sum`;
//  - 500 files of 20 KB through the manager (thread jobs and handler-file
//    routines), side by side with one curl fetching them one after another;
//  - the peak resident memory of each of the four routines on a 64 MB file
//    (VmHWM, reset through /proc/self/clear_refs before each routine).
// After the runs the program prints each comparison as a throughput ratio.
//
// Built by bench/CMakeLists.txt as download_bench (bench/download_compare.sh
// builds and runs it). By hand, on one line:
//   g++ -std=c++20 -O2 -I/work/main -I/work/main/tests bench/download_bench.cpp
//       tests/support/nginx_server.cpp tests/support/http_test_server.cpp
//       -L/work/main/build/lib -lqxshell -lcpp-httplib -lbenchmark -lpthread
//       -Wl,-rpath,/work/main/build/lib -o /tmp/download_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/download_file_mac.h"
#include "net/download_manager.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/http_test_server.h"
#include "support/nginx_server.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadMacState;
using QXGameFramework::Download::DownloadManager;
using QXGameFramework::Download::DownloadUnitPtr;
using Clock = std::chrono::steady_clock;

constexpr size_t kBigSize = 256u << 20;
constexpr size_t kMemSize = 64u << 20;
constexpr int kSmallCount = 500;
constexpr size_t kSmallSize = 20 * 1024;

// Seconds per run of each measured side, for the ratios printed at the end.
std::map<std::string, double> gSeconds;
std::map<std::string, double> gPeakMiB;

std::string Md5Of(const fs::path& file) {
    std::string command = "md5sum '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out.substr(0, 32);
}

// The CDN: nginx with the files of every benchmark, made once.
struct Cdn {
    qxtest::NginxServer nginx;
    fs::path work;
    std::string bigMd5;
    std::string memMd5;

    Cdn() {
        work = fs::temp_directory_path() / ("qx_download_bench_" + std::to_string(::getpid()));
        fs::create_directories(work);
        auto write = [](const fs::path& path, const std::string& bytes) {
            fs::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        write(nginx.root() / "big.bin", qxtest::HttpTestServer::MakeContent(kBigSize, 256));
        write(nginx.root() / "mem.bin", qxtest::HttpTestServer::MakeContent(kMemSize, 64));
        for (int i = 0; i < kSmallCount; ++i) {
            write(nginx.root() / "small" / (std::to_string(i) + ".bin"),
                  qxtest::HttpTestServer::MakeContent(kSmallSize, static_cast<unsigned>(i)));
        }
        bigMd5 = Md5Of(nginx.root() / "big.bin");
        memMd5 = Md5Of(nginx.root() / "mem.bin");
    }
    ~Cdn() {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

Cdn& TheCdn() {
    static Cdn cdn;
    return cdn;
}

// Frames as a game would run them, until `done` holds.
void TickUntil(platform::Player& player, const std::function<bool()>& done) {
    nettest::TickUntil(player, done, 1.0f / 60, std::chrono::minutes(5),
                       std::chrono::microseconds(500));
}

// A unit named after its file, with the MD5 to check.
DownloadUnitPtr MakeUnit(const std::string& url, const fs::path& save, const std::string& md5) {
    auto unit = nettest::MakeUnit(url, save, save.filename().string());
    unit->md5 = md5;
    return unit;
}

void BM_HandlerFile256MB(benchmark::State& state) {
    Cdn& cdn = TheCdn();
    double total = 0;
    for (auto _ : state) {
        platform::Player player;
        auto* manager = DownloadManager::GetInstance();
        auto save = cdn.work / "handler" / "big.bin";
        fs::remove_all(save.parent_path());
        auto unit = MakeUnit(cdn.nginx.Url("/big.bin"), save, cdn.bigMd5);
        bool done = false;
        bool ok = false;
        unit->completeFunc = [&](const DownloadUnitPtr&) { done = ok = true; };
        unit->errorFunc = [&](const DownloadUnitPtr&, const std::string&) { done = true; };
        auto start = Clock::now();
        manager->RemoveAllList(unit->name);
        manager->DownloadRoutineHandlerFile(unit);
        TickUntil(player, [&] { return done; });
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!ok) state.SkipWithError("download failed");
    }
    gSeconds["handler_256MB"] = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
}

void BM_CurlMd5sum256MB(benchmark::State& state) {
    Cdn& cdn = TheCdn();
    double total = 0;
    for (auto _ : state) {
        auto out = cdn.work / "curl" / "big.bin";
        fs::create_directories(out.parent_path());
        auto start = Clock::now();
        std::string command = "curl -s -o '" + out.string() + "' '" + cdn.nginx.Url("/big.bin") +
                              "' && md5sum '" + out.string() + "' > /dev/null";
        int rc = std::system(command.c_str());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (rc != 0) state.SkipWithError("curl failed");
    }
    gSeconds["curl_256MB"] = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
}

// 500 small files through the manager; variant 0 (pool) or 5 (routines).
void BM_Manager500Files(benchmark::State& state) {
    Cdn& cdn = TheCdn();
    const int variant = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        platform::Player player;
        auto* manager = DownloadManager::GetInstance();
        auto folder = cdn.work / ("manager" + std::to_string(variant));
        fs::remove_all(folder);
        int finished = 0;
        int failed = 0;
        std::vector<DownloadUnitPtr> units;
        for (int i = 0; i < kSmallCount; ++i) {
            auto unit = MakeUnit(cdn.nginx.Url("/small/" + std::to_string(i) + ".bin"),
                                 folder / (std::to_string(i) + ".bin"), "");
            unit->completeFunc = [&](const DownloadUnitPtr&) { ++finished; };
            unit->errorFunc = [&](const DownloadUnitPtr&, const std::string&) {
                ++finished;
                ++failed;
            };
            units.push_back(unit);
        }
        auto start = Clock::now();
        for (auto& unit : units) {
            if (variant == 0) {
                manager->DownloadAsync(unit);
            } else {
                manager->DownloadRoutineHandlerFile(unit);
            }
        }
        TickUntil(player, [&] { return finished == kSmallCount; });
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (failed > 0 || finished != kSmallCount) state.SkipWithError("downloads failed");
    }
    gSeconds["manager_500_v" + std::to_string(variant)] =
        total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallCount * kSmallSize);
}

void BM_Curl500Sequential(benchmark::State& state) {
    Cdn& cdn = TheCdn();
    double total = 0;
    auto folder = cdn.work / "curl500";
    fs::create_directories(folder);
    auto config = cdn.work / "curl500.cfg";
    {
        std::ofstream cfg(config, std::ios::trunc);
        for (int i = 0; i < kSmallCount; ++i) {
            cfg << "url = \"" << cdn.nginx.Url("/small/" + std::to_string(i) + ".bin") << "\"\n"
                << "output = \"" << (folder / (std::to_string(i) + ".bin")).string() << "\"\n";
        }
    }
    for (auto _ : state) {
        auto start = Clock::now();
        std::string command = "curl -s -K '" + config.string() + "'";
        int rc = std::system(command.c_str());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (rc != 0) state.SkipWithError("curl failed");
    }
    gSeconds["curl_500"] = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallCount * kSmallSize);
}

// Peak resident memory: VmHWM in KiB, after resetting it where the kernel allows.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

long ReadKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
}

void BM_RoutinePeakMemory(benchmark::State& state) {
    Cdn& cdn = TheCdn();
    const int kind = static_cast<int>(state.range(0));
    static const char* kNames[] = {"DownloadRoutine", "DownloadChunkRoutine",
                                   "DownloadRoutineHandlerFile",
                                   "DownloadRoutineHandlerFileDirect"};
    struct Host : platform::Behaviour {};
    double peakMiB = 0;
    for (auto _ : state) {
        platform::Player player;
        auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
        auto save = cdn.work / "mem" / (std::string(kNames[kind]) + ".bin");
        fs::remove_all(save.parent_path());
        auto unit = MakeUnit(cdn.nginx.Url("/mem.bin"), save, cdn.memMd5);
        auto mac = std::make_shared<DownloadFileMac>(unit);
        platform::Routine routine;
        switch (kind) {
            case 0:
                routine = mac->DownloadRoutine();
                break;
            case 1:
                routine = mac->DownloadChunkRoutine();
                break;
            case 2:
                routine = mac->DownloadRoutineHandlerFile();
                break;
            default:
                routine = mac->DownloadRoutineHandlerFileDirect();
                break;
        }
        bool reset = ResetPeak();
        long before = ReadKiB("VmRSS:");
        auto start = Clock::now();
        host->StartCoroutine(std::move(routine));
        TickUntil(player, [&] { return player.RunningRoutineCount() == 0; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        long peak = ReadKiB("VmHWM:");
        peakMiB = static_cast<double>(peak - before) / 1024.0;
        state.counters["peak_over_start_MiB"] = peakMiB;
        state.counters["hwm_reset"] = reset ? 1 : 0;
        if (mac->GetState() != DownloadMacState::Complete) state.SkipWithError("download failed");
    }
    gPeakMiB[kNames[kind]] = peakMiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMemSize);
}

BENCHMARK(BM_HandlerFile256MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlMd5sum256MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Manager500Files)
    ->Arg(0)
    ->Arg(5)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl500Sequential)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutinePeakMemory)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void PrintRatio(const char* title, const std::string& ours, const std::string& theirs) {
    if (!gSeconds.count(ours) || !gSeconds.count(theirs) || gSeconds[ours] <= 0) return;
    std::printf("%-52s %8.1f ms vs %8.1f ms   throughput ratio %.2f\n", title,
                gSeconds[ours] * 1000, gSeconds[theirs] * 1000, gSeconds[theirs] / gSeconds[ours]);
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetConsole(false);
    QXGameFramework::Core::QXGFHelper::ShowLog = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!qxtest::NginxServer::Available()) {
        std::fprintf(stderr, "download_bench: nginx is not installed\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nThroughput ratios (ours / curl; above 1 means faster than curl):\n");
    PrintRatio("256 MB, HandlerFile+MD5 vs curl -o + md5sum", "handler_256MB", "curl_256MB");
    PrintRatio("500 x 20 KB, manager thread jobs vs curl sequential", "manager_500_v0", "curl_500");
    PrintRatio("500 x 20 KB, manager handler routines vs curl seq.", "manager_500_v5", "curl_500");
    if (!gPeakMiB.empty()) {
        std::printf("\nPeak resident memory above the start of each routine (64 MB file):\n");
        for (const auto& [name, mib] : gPeakMiB)
            std::printf("  %-34s %8.1f MiB\n", name.c_str(), mib);
    }
    return 0;
}
