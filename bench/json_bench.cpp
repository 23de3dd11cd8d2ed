// JSON parse and write of a generated ~5 MB document with the parsing model,
// side by side with nlohmann-json in the same run. The document is written
// twice by nlohmann-json: indented (blanks and line breaks) and compact; both
// sides parse the same text, and both write the document they parsed. Each
// figure is the median of paired runs (project and peer alternating).
//
// Usage: json_bench [--runs=N] (google-benchmark flags are accepted and ignored).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "core/json_parsing_object.h"

namespace {

constexpr size_t kTargetBytes = 5u << 20;

// Records of event parameters: numbers, texts with escapes and multi-byte
// characters, flags, nulls, a small array and a nested object, as the
// analytics events and request bodies carry them.
nlohmann::json MakeDocument() {
    nlohmann::json items = nlohmann::json::array();
    size_t estimate = 0;
    for (int i = 0; estimate < kTargetBytes; ++i) {
        nlohmann::json record;
        record["id"] = i;
        record["name"] = "player \"" + std::to_string(i) + "\"\tlevel";
        record["title"] = "勇者 " + std::to_string(i % 97);
        record["score"] = i * 1.25 + 0.001;
        record["active"] = i % 3 == 0;
        record["extra"] = nullptr;
        record["tags"] = {"t" + std::to_string(i % 7), i % 11, "a, b"};
        record["where"] = {{"x", i % 100}, {"y", -(i % 50) * 0.5}, {"zone", "north\\east"}};
        // Inside the document each line of the record is indented twice more.
        const std::string text = record.dump(2);
        estimate +=
            text.size() + 4 * static_cast<size_t>(std::count(text.begin(), text.end(), '\n') + 1);
        items.push_back(std::move(record));
    }
    return {{"version", 3}, {"items", std::move(items)}};
}

template <class F>
double Millis(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Pair {
    std::vector<double> project;
    std::vector<double> peer;
};

// Runs project and peer alternately, `runs` times each, after one warm-up.
template <class P, class Q>
Pair Paired(int runs, P&& project, Q&& peer) {
    project();
    peer();
    Pair pair;
    for (int r = 0; r < runs; ++r) {
        pair.project.push_back(Millis(project));
        pair.peer.push_back(Millis(peer));
    }
    return pair;
}

void ReportPair(const std::string& work, const Pair& pair) {
    qxbench::ReportTimes(work, qxbench::Median(pair.project), qxbench::Median(pair.peer),
                         "at most 1.0x");
}

int RunsFrom(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) return std::max(5, std::atoi(argv[i] + 7));
    }
    return 9;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = RunsFrom(argc, argv);
    const nlohmann::json document = MakeDocument();
    const std::string indented = document.dump(2);
    const std::string compact = document.dump();

    // Both sides must read the same document: the project's parse written back
    // and read by nlohmann-json equals the peer's.
    if (nlohmann::json::parse(Json::JsonObject(indented).ToString()) != document ||
        nlohmann::json::parse(Json::JsonObject(compact).ToString()) != document) {
        std::fprintf(stderr, "json_bench: the parsing model read the document differently\n");
        return 1;
    }
    std::printf("JSON document: %.1f MB indented, %.1f MB compact\n", indented.size() / 1e6,
                compact.size() / 1e6);

    for (const auto& [label, text] :
         {std::pair<const char*, const std::string*>{"indented", &indented},
          {"compact", &compact}}) {
        Pair parse = Paired(
            runs,
            [&] {
                Json::JsonObject object(*text);
                benchmark::DoNotOptimize(object);
            },
            [&] {
                nlohmann::json json = nlohmann::json::parse(*text);
                benchmark::DoNotOptimize(json);
            });
        ReportPair(std::string("JSON parse, 5 MB ") + label + " (vs nlohmann-json)", parse);
    }

    const Json::JsonObject object(indented);
    size_t projectBytes = 0;
    size_t peerBytes = 0;
    Pair write = Paired(
        runs,
        [&] {
            std::string out = object.ToString();
            projectBytes = out.size();
            benchmark::DoNotOptimize(out);
        },
        [&] {
            std::string out = document.dump();
            peerBytes = out.size();
            benchmark::DoNotOptimize(out);
        });
    std::printf("written: %.1f MB (project), %.1f MB (nlohmann-json)\n", projectBytes / 1e6,
                peerBytes / 1e6);
    ReportPair("JSON write, 5 MB document (vs nlohmann-json)", write);
    return 0;
}
