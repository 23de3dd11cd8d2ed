// CSV parse of CSVTable::CreateTable on a generated 20 MB table with quoted
// cells (commas and doubled quotes inside), side by side with Python 3's csv
// module reading the same text (bench/csv_python.py) in the same run. Both
// sides parse text already in memory and time the parse alone: freeing the
// previous table is outside the clock on both sides. The figure is the median
// of the runs of each side.
//
// Usage: csv_bench [--runs=N]; QX_SOURCE_DIR or the working directory locates
// bench/csv_python.py.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "core/csv_table.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::CSV::CSVTable;

constexpr size_t kTargetBytes = 20u * 1000u * 1000u;

// A game-data table: an integer key, names (some with multi-byte text),
// quoted descriptions holding commas and doubled quotes at varying places,
// numbers, a quoted list of tags and a plain note; every row differs.
std::string MakeTable() {
    static const char* const kNames[] = {"Item", "Sword", "勇者の剣", "Shield", "Potion"};
    static const char* const kTags[] = {"red,green,blue", "fire", "ice, wind", "\"\"rare\"\",gold",
                                        "a,b,c,d"};
    std::string out;
    out.reserve(kTargetBytes + 256);
    out += "ID,Name,Desc,Count,Rate,Tags,Note\n";
    out += "int,string,string,int,float,string,string\n";
    for (size_t i = 0; out.size() < kTargetBytes; ++i) {
        out += std::to_string(i);
        out += ',';
        out += kNames[i % 5];
        out += ' ';
        out += std::to_string(i % 977);
        out += ",\"A blade, forged ";
        out += std::to_string(i % 13);
        out += " times in \"\"";
        out += i % 2 ? "dragon" : "elder";
        out += "\"\" fire, then cooled\",";
        out += std::to_string(i * 7 % 10000);
        out += ',';
        out += std::to_string(i % 100);
        out += '.';
        out += std::to_string(i % 89);
        out += ",\"";
        out += kTags[i % 5];
        out += "\",";
        out += i % 4 ? "plain note text" : "";
        out += '\n';
    }
    return out;
}

fs::path ScriptPath() {
    if (const char* src = std::getenv("QX_SOURCE_DIR")) {
        return fs::path(src) / "bench/csv_python.py";
    }
#ifdef QX_SOURCE_DIR
    return fs::path(QX_SOURCE_DIR) / "bench/csv_python.py";
#else
    return fs::current_path() / "bench/csv_python.py";
#endif
}

// The Python side's time of each run in milliseconds, and its row count;
// empty when Python or the script is missing.
std::vector<double> PythonTimes(const fs::path& file, int runs, size_t& rows) {
    fs::path script = ScriptPath();
    if (!fs::exists(script)) {
        std::cerr << "csv_python.py not found at " << script << "\n";
        return {};
    }
    std::string command =
        "python3 '" + script.string() + "' '" + file.string() + "' " + std::to_string(runs);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) output += buf;
    if (::pclose(pipe) != 0) return {};
    std::vector<double> times;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("ms ", 0) == 0) times.push_back(std::strtod(line.c_str() + 3, nullptr));
        if (line.rfind("rows ", 0) == 0) rows = std::strtoull(line.c_str() + 5, nullptr, 10);
    }
    return times;
}

int RunsFrom(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) return std::max(5, std::atoi(argv[i] + 7));
    }
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetConsole(false);
    const int runs = RunsFrom(argc, argv);
    const std::string text = MakeTable();
    fs::path dir = fs::temp_directory_path() / ("qx_csv_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "table.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::vector<double> ours;
    size_t records = 0;
    for (int r = 0; r <= runs; ++r) {  // the first run warms up
        auto start = std::chrono::steady_clock::now();
        auto table = CSVTable::CreateTable("bench", text);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        benchmark::DoNotOptimize(table);
        records = table ? table->Count() : 0;
        if (r > 0) ours.push_back(ms);
        table.reset();  // freeing is outside the clock
    }
    size_t rows = 0;
    std::vector<double> python = PythonTimes(file, runs, rows);
    fs::remove_all(dir);

    std::printf("CSV parse of %.1f MB: %zu records (Python: %zu rows with the header)\n",
                static_cast<double>(text.size()) / 1e6, records, rows);
    if (python.empty()) {
        std::printf("  Python 3 csv module not available; no comparison\n");
        return 0;
    }
    qxbench::ReportTimes("CSV parse, 20 MB quoted table (vs Python csv module)",
                         qxbench::Median(ours), qxbench::Median(python), "at most 0.2x");
    return 0;
}
