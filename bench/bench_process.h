// Measuring helpers the benchmark programs share: the CPU of this process,
// peers run as child processes without a shell (so that no shell start-up
// is timed on their side), and the peak resident memory of a piece of work.
// Single-threaded: call from the benchmark program's main thread.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qxbench {

// Wall and CPU (user + system) seconds of one run, and whether it succeeded.
struct Sample {
    double wall = 0;
    double cpu = 0;
    bool ok = true;
};

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The CPU seconds of every thread of this process so far.
inline double SelfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Runs the programs one after another, each as a child process (no shell,
// output to /dev/null), and times them together; the CPU is the children's
// own. Not ok when one cannot start or exits with another status than 0.
inline Sample TimeChildren(const std::vector<std::vector<std::string>>& commands) {
    Sample s;
    auto start = std::chrono::steady_clock::now();
    for (const auto& command : commands) {
        std::vector<char*> argv;
        for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            s.ok = false;
        }
        s.cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
inline long StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    const std::string key = field + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// Resets the kernel's peak resident size to the current one. False where the
// kernel keeps the old peak (the write is refused or has no effect): a peak
// read after it would then say nothing.
inline bool ResetPeak() {
    {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
        out.flush();
        if (!out) return false;
    }
    long rss = StatusKiB("VmRSS");
    long peak = StatusKiB("VmHWM");
    return rss >= 0 && peak >= 0 && peak <= rss + 1024;
}

}  // namespace qxbench
