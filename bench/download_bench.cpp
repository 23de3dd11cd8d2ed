// Download speed against curl, with nginx on loopback as the CDN:
//  - one 256 MB file with its MD5 checked, through the manager's
//    DownloadRoutineHandlerFile and through the blocking Run, side by side
//    with `curl -o` followed by `md5sum`, and with a bare `curl -o`; the
//    digest alone over the file's bytes in memory is measured too, as the
//    floor of any transfer that checks the MD5;
//  - 500 files of 20 KB through the manager's thread jobs (wall and CPU time)
//    and through DownloadRoutineHandlerFile, side by side with `curl -Z`
//    (parallel transfers) fetching the same 500 files.
// Every run starts from the same state on both sides: the old output is
// deleted before the clock starts. Each side is measured kRuns times, the
// sides taking turns, in the same run of the program; the medians are
// compared and reported through bench_summary.h. The peak resident memory of each of the
// four routines on a 64 MB file is printed after the comparisons.
//
// Built by bench/CMakeLists.txt as download_bench; bench/run.sh and
// bench/download_compare.sh run it. Google Benchmark flags are accepted and
// ignored (the runs are timed by hand, each as a whole); --only=big, small or
// memory runs one part, --only=threads or routines one kind of the 500 jobs
// without its peer (for profiling).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_summary.h"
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
constexpr int kRuns = 7;

using qxbench::Sample;
using qxbench::SelfCpu;
using qxbench::TimeChildren;

// Times work done in this process: every thread of it counts for the CPU.
Sample TimeHere(const std::function<bool()>& work) {
    Sample s;
    double cpu = SelfCpu();
    auto start = Clock::now();
    s.ok = work();
    s.wall = std::chrono::duration<double>(Clock::now() - start).count();
    s.cpu = SelfCpu() - cpu;
    return s;
}

// The CDN: nginx with the files of every comparison, made once.
struct Cdn {
    qxtest::NginxServer nginx;
    fs::path work;
    std::string bigMd5;
    std::string memMd5;

    // The large files are made only for the parts that use them.
    Cdn(bool withBig, bool withMem) {
        work = fs::temp_directory_path() / ("qx_download_bench_" + std::to_string(::getpid()));
        fs::create_directories(work);
        auto write = [](const fs::path& path, const std::string& bytes) {
            fs::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        if (withBig) {
            const std::string content = qxtest::HttpTestServer::MakeContent(kBigSize, 256);
            write(nginx.root() / "big.bin", content);
            bigMd5 = nettest::Md5Hex(content);
        }
        if (withMem) {
            const std::string content = qxtest::HttpTestServer::MakeContent(kMemSize, 64);
            write(nginx.root() / "mem.bin", content);
            memMd5 = nettest::Md5Hex(content);
        }
        for (int i = 0; i < kSmallCount; ++i) {
            write(nginx.root() / "small" / (std::to_string(i) + ".bin"),
                  qxtest::HttpTestServer::MakeContent(kSmallSize, static_cast<unsigned>(i)));
        }
    }
    ~Cdn() {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    std::string SmallUrl(int i) const { return nginx.Url("/small/" + std::to_string(i) + ".bin"); }
};

// A clean output folder: the same start for every side of every run.
fs::path Fresh(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::sync();
    return folder;
}

// Frames as fast as a busy game loop would run them, until `done` holds.
bool TickUntil(platform::Player& player, const std::function<bool()>& done) {
    return nettest::TickUntil(player, done, 1.0f / 60, std::chrono::seconds(300),
                              std::chrono::microseconds(500));
}

DownloadUnitPtr MakeUnit(const std::string& url, const fs::path& save, const std::string& md5) {
    auto unit = nettest::MakeUnit(url, save, save.filename().string());
    unit->md5 = md5;
    return unit;
}

// Medians of each side's samples.
struct Medians {
    double wall = 0;
    double cpu = 0;
};

Medians MedianOf(const std::vector<Sample>& samples) {
    std::vector<double> wall, cpu;
    for (const auto& s : samples) {
        wall.push_back(s.wall * 1000);
        cpu.push_back(s.cpu * 1000);
    }
    return {qxbench::Median(wall), qxbench::Median(cpu)};
}

bool AllOk(const std::vector<Sample>& samples, const char* side) {
    for (const auto& s : samples) {
        if (!s.ok) {
            std::fprintf(stderr, "download_bench: a run of %s failed\n", side);
            return false;
        }
    }
    return true;
}

// The 256 MB file through the manager's handler-file routine, MD5 checked.
bool HandlerFileBig(Cdn& cdn, const fs::path& folder) {
    platform::Player player;
    auto* manager = DownloadManager::GetInstance();
    auto unit = MakeUnit(cdn.nginx.Url("/big.bin"), folder / "big.bin", cdn.bigMd5);
    bool done = false;
    bool ok = false;
    unit->completeFunc = [&](const DownloadUnitPtr&) { done = ok = true; };
    unit->errorFunc = [&](const DownloadUnitPtr&, const std::string&) { done = true; };
    manager->RemoveAllList(unit->name);
    manager->DownloadRoutineHandlerFile(unit);
    return TickUntil(player, [&] { return done; }) && ok;
}

// The same through the blocking transfer on this thread.
bool RunBig(Cdn& cdn, const fs::path& folder) {
    DownloadFileMac mac(MakeUnit(cdn.nginx.Url("/big.bin"), folder / "big.bin", cdn.bigMd5));
    mac.Run();
    return mac.GetState() == DownloadMacState::Complete;
}

// 500 small files through the manager: thread jobs (variant 0) or the
// handler-file routine (variant 5).
bool ManagerSmall(Cdn& cdn, const fs::path& folder, int variant) {
    platform::Player player;
    auto* manager = DownloadManager::GetInstance();
    int finished = 0;
    int failed = 0;
    std::vector<DownloadUnitPtr> units;
    for (int i = 0; i < kSmallCount; ++i) {
        auto unit = MakeUnit(cdn.SmallUrl(i), folder / (std::to_string(i) + ".bin"), "");
        unit->completeFunc = [&](const DownloadUnitPtr&) { ++finished; };
        unit->errorFunc = [&](const DownloadUnitPtr&, const std::string&) {
            ++finished;
            ++failed;
        };
        units.push_back(unit);
    }
    for (auto& unit : units) {
        manager->RemoveAllList(unit->name);
        if (variant == 0) {
            manager->DownloadAsync(unit);
        } else {
            manager->DownloadRoutineHandlerFile(unit);
        }
    }
    return TickUntil(player, [&] { return finished == kSmallCount; }) && failed == 0;
}

void CompareBig(Cdn& cdn) {
    std::vector<Sample> handler, run, curlMd5, curl, md5Alone;
    const std::string url = cdn.nginx.Url("/big.bin");
    // The digest alone over the bytes in memory: no transfer that checks the
    // MD5 can end before it, so it is the floor of the rows against bare curl.
    std::string bytes;
    {
        std::ifstream in(cdn.nginx.root() / "big.bin", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int r = 0; r < kRuns; ++r) {
        md5Alone.push_back(TimeHere([&] { return nettest::Md5Hex(bytes) == cdn.bigMd5; }));
        auto folder = Fresh(cdn.work / "big");
        handler.push_back(TimeHere([&] { return HandlerFileBig(cdn, folder); }));
        folder = Fresh(cdn.work / "big");
        run.push_back(TimeHere([&] { return RunBig(cdn, folder); }));
        folder = Fresh(cdn.work / "big");
        const std::string out = (folder / "big.bin").string();
        curlMd5.push_back(TimeChildren({{"curl", "-s", "-f", "-o", out, url}, {"md5sum", out}}));
        folder = Fresh(cdn.work / "big");
        curl.push_back(TimeChildren({{"curl", "-s", "-f", "-o", out, url}}));
    }
    bytes.clear();
    bytes.shrink_to_fit();
    if (!AllOk(handler, "DownloadRoutineHandlerFile") || !AllOk(run, "Run") ||
        !AllOk(curlMd5, "curl + md5sum") || !AllOk(curl, "curl") || !AllOk(md5Alone, "MD5")) {
        return;
    }
    Medians h = MedianOf(handler), n = MedianOf(run), cm = MedianOf(curlMd5), c = MedianOf(curl);
    Medians m = MedianOf(md5Alone);
    qxbench::ReportTimes("256 MB + MD5, DownloadRoutineHandlerFile vs curl -o + md5sum", h.wall,
                         cm.wall, "at most 0.8x");
    qxbench::ReportTimes("256 MB + MD5, DownloadRoutineHandlerFile vs bare curl -o", h.wall, c.wall,
                         "at most 1.2x");
    qxbench::ReportTimes("256 MB + MD5, Run vs curl -o + md5sum", n.wall, cm.wall, "at most 0.8x");
    qxbench::ReportTimes("256 MB + MD5, Run vs bare curl -o", n.wall, c.wall, "at most 1.2x");
    qxbench::ReportTimes("256 MB, MD5 alone in memory vs bare curl -o", m.wall, c.wall,
                         "none: the floor of the two rows against bare curl");
}

void CompareSmall(Cdn& cdn) {
    // curl's own list of the 500 transfers, run in parallel (-Z).
    const fs::path config = cdn.work / "curl500.cfg";
    const fs::path curlFolder = cdn.work / "small_curl";
    {
        std::ofstream cfg(config, std::ios::trunc);
        for (int i = 0; i < kSmallCount; ++i) {
            cfg << "url = \"" << cdn.SmallUrl(i) << "\"\n"
                << "output = \"" << (curlFolder / (std::to_string(i) + ".bin")).string() << "\"\n";
        }
    }
    std::vector<Sample> threads, routines, curl;
    for (int r = 0; r < kRuns; ++r) {
        auto folder = Fresh(cdn.work / "small");
        threads.push_back(TimeHere([&] { return ManagerSmall(cdn, folder, 0); }));
        folder = Fresh(cdn.work / "small");
        routines.push_back(TimeHere([&] { return ManagerSmall(cdn, folder, 5); }));
        Fresh(curlFolder);
        curl.push_back(TimeChildren({{"curl", "-s", "-f", "-Z", "-K", config.string()}}));
    }
    if (!AllOk(threads, "thread jobs") || !AllOk(routines, "DownloadRoutineHandlerFile") ||
        !AllOk(curl, "curl -Z")) {
        return;
    }
    Medians t = MedianOf(threads), h = MedianOf(routines), c = MedianOf(curl);
    qxbench::ReportTimes("500 x 20 KB, thread jobs vs curl -Z (wall)", t.wall, c.wall,
                         "at most 1.0x");
    qxbench::ReportTimes("500 x 20 KB, thread jobs vs curl -Z (CPU)", t.cpu, c.cpu, "at most 1.3x");
    qxbench::ReportTimes("500 x 20 KB, DownloadRoutineHandlerFile vs curl -Z (wall)", h.wall,
                         c.wall, "at most 1.3x");
}

void RoutinePeakMemory(Cdn& cdn) {
    static const char* kNames[] = {"DownloadRoutine", "DownloadChunkRoutine",
                                   "DownloadRoutineHandlerFile",
                                   "DownloadRoutineHandlerFileDirect"};
    struct Host : platform::Behaviour {};
    std::printf("\nPeak resident memory above the start of each routine (64 MB file):\n");
    for (int kind = 0; kind < 4; ++kind) {
        platform::Player player;
        auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
        auto folder = Fresh(cdn.work / "mem");
        auto unit = MakeUnit(cdn.nginx.Url("/mem.bin"), folder / "mem.bin", cdn.memMd5);
        auto mac = std::make_shared<DownloadFileMac>(unit);
        platform::Routine routine = kind == 0   ? mac->DownloadRoutine()
                                    : kind == 1 ? mac->DownloadChunkRoutine()
                                    : kind == 2 ? mac->DownloadRoutineHandlerFile()
                                                : mac->DownloadRoutineHandlerFileDirect();
        bool reset = qxbench::ResetPeak();
        long before = qxbench::StatusKiB("VmRSS");
        host->StartCoroutine(std::move(routine));
        TickUntil(player, [&] { return player.RunningRoutineCount() == 0; });
        long peak = qxbench::StatusKiB("VmHWM");
        const char* failed = mac->GetState() == DownloadMacState::Complete ? "" : " (failed)";
        if (reset) {
            std::printf("  %-34s %8.1f MiB%s\n", kNames[kind],
                        static_cast<double>(peak - before) / 1024.0, failed);
        } else {
            std::printf("  %-34s  n/a (the peak cannot be reset here)%s\n", kNames[kind], failed);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // "--only=big", "--only=small" or "--only=memory" runs one part; other
    // arguments (bench/run.sh passes Google Benchmark flags) are ignored.
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    }
    platform::Log::SetConsole(false);
    QXGameFramework::Core::QXGFHelper::ShowLog = false;
    if (!qxtest::NginxServer::Available()) {
        std::fprintf(stderr, "download_bench: nginx is not installed\n");
        return 1;
    }
    Cdn cdn(only.empty() || only == "big", only.empty() || only == "memory");
    std::printf("download_bench: medians of %d runs per side\n", kRuns);
    if (only.empty() || only == "big") CompareBig(cdn);
    if (only.empty() || only == "small") CompareSmall(cdn);
    if (only.empty() || only == "memory") RoutinePeakMemory(cdn);
    if (only == "routines" || only == "threads") {
        // One kind of the 500 small jobs alone (for profiling).
        const int variant = only == "threads" ? 0 : 5;
        std::vector<double> wall, cpu;
        for (int r = 0; r < kRuns; ++r) {
            auto folder = Fresh(cdn.work / "small");
            Sample s = TimeHere([&] { return ManagerSmall(cdn, folder, variant); });
            wall.push_back(s.wall * 1000);
            cpu.push_back(s.cpu * 1000);
        }
        std::printf("500 x 20 KB through variant %d: %.1f ms wall, %.1f ms CPU\n", variant,
                    qxbench::Median(wall), qxbench::Median(cpu));
    }
    return 0;
}
