// Side-by-side results of the benchmark programs. Each program measures its
// work and its peer in the same run, takes the median of at least five runs
// of each, and reports one row per comparison here. The row is printed at
// once and, when QX_BENCH_SUMMARY names a file, appended to it as
// tab-separated fields: work, project, peer, ratio, goal. bench/run.sh sets
// the variable and prints every program's rows as one table at the end.
// Single-threaded: call from the benchmark program's main thread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qxbench {

// Median of the samples (the mean of the two middle ones for an even count).
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

// A figure with its unit, as the summary prints it ("127.0 ms", "1.2 MiB").
inline std::string Figure(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

// One comparison: `ratio` is project / peer for times (lower is better) or
// whatever the goal text says it is; `goal` reads like "at most 1.3x".
inline void Report(const std::string& work, const std::string& project, const std::string& peer,
                   double ratio, const std::string& goal) {
    std::printf("%s: %s against %s, ratio %.2fx (goal %s)\n", work.c_str(), project.c_str(),
                peer.c_str(), ratio, goal.c_str());
    std::fflush(stdout);
    if (const char* path = std::getenv("QX_BENCH_SUMMARY"); path && *path) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\t%s\t%s\t%.2fx\t%s\n", work.c_str(), project.c_str(), peer.c_str(),
                         ratio, goal.c_str());
            std::fclose(f);
        }
    }
}

// A time comparison in milliseconds: ratio = project / peer.
inline void ReportTimes(const std::string& work, double projectMs, double peerMs,
                        const std::string& goal) {
    Report(work, Figure(projectMs, "ms"), Figure(peerMs, "ms"),
           peerMs > 0 ? projectMs / peerMs : 0, goal);
}

}  // namespace qxbench
