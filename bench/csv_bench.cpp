// CSV parse throughput of CSVTable::CreateTable on a generated 20 MB table with
// quoted cells (commas and doubled quotes inside), side by side with Python 3's
// csv module reading the same file (bench/csv_python.py), printed as a ratio.
//
// Usage: csv_bench [google-benchmark flags]; QX_SOURCE_DIR or the working
// directory locates bench/csv_python.py.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/csv_table.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::CSV::CSVTable;

constexpr size_t kTargetBytes = 20u * 1000u * 1000u;

std::string MakeTable() {
    std::string out;
    out.reserve(kTargetBytes + 256);
    out += "ID,Name,Desc,Count,Rate,Tags,Note\n";
    out += "int,string,string,int,float,string,string\n";
    for (size_t i = 0; out.size() < kTargetBytes; ++i) {
        out += std::to_string(i);
        out += ",Item ";
        out += std::to_string(i % 977);
        out += ",\"A sword, forged \"\"twice\"\" in fire\",";
        out += std::to_string(i * 7 % 10000);
        out += ',';
        out += std::to_string(i % 100);
        out += ".25,\"red,green,blue\",plain note text\n";
    }
    return out;
}

const std::string& Table() {
    static const std::string text = MakeTable();
    return text;
}

void BM_CreateTable(benchmark::State& state) {
    const std::string& text = Table();
    for (auto _ : state) {
        auto table = CSVTable::CreateTable("bench", text);
        benchmark::DoNotOptimize(table);
        state.PauseTiming();  // freeing the table is not part of the parse
        table.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CreateTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double OwnMegabytesPerSecond(const std::string& text) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto table = CSVTable::CreateTable("bench", text);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(table);
        best = std::min(best, s);
    }
    return static_cast<double>(text.size()) / best / 1e6;
}

fs::path ScriptPath() {
    if (const char* src = std::getenv("QX_SOURCE_DIR"))
        return fs::path(src) / "bench/csv_python.py";
#ifdef QX_SOURCE_DIR
    return fs::path(QX_SOURCE_DIR) / "bench/csv_python.py";
#else
    return fs::current_path() / "bench/csv_python.py";
#endif
}

// Runs the Python side and returns its MB/s, or a negative value.
double PythonMegabytesPerSecond(const fs::path& file) {
    fs::path script = ScriptPath();
    if (!fs::exists(script)) {
        std::cerr << "csv_python.py not found at " << script << "\n";
        return -1;
    }
    std::string command = "python3 '" + script.string() + "' '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) output += buf;
    if (::pclose(pipe) != 0) return -1;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("MB/s ", 0) == 0) return std::strtod(line.c_str() + 5, nullptr);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetConsole(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string& text = Table();
    fs::path dir = fs::temp_directory_path() / "qx_csv_bench";
    fs::create_directories(dir);
    fs::path file = dir / "table.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    auto check = CSVTable::CreateTable("bench", text);
    double ours = OwnMegabytesPerSecond(text);
    double python = PythonMegabytesPerSecond(file);
    std::printf("\nCSV parse of %.1f MB, %zu records\n", static_cast<double>(text.size()) / 1e6,
                check ? check->Count() : size_t{0});
    std::printf("  CSVTable::CreateTable : %8.1f MB/s\n", ours);
    if (python > 0) {
        std::printf("  Python 3 csv module   : %8.1f MB/s\n", python);
        std::printf("  ratio (ours / python) : %8.2f x\n", ours / python);
    } else {
        std::printf("  Python 3 csv module   : not available\n");
    }
    fs::remove_all(dir);
    return 0;
}
