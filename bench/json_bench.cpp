// JSON parse and write of a generated ~5 MB document of 27,000 records with
// the parsing model, side by side with nlohmann-json in the same run. The
// document is written twice by nlohmann-json: indented (blanks and line
// breaks) and compact; both sides parse the same text. The write compares the
// project's object read from the compact text with nlohmann-json's dump() of
// the same values. Each figure is the median of paired runs (project and peer
// alternating).
//
// Hostile texts follow: a brace and 4,000,000 commas, 2,000,000 nested
// brackets, 1 MB of nested {"a": members. Each is read or refused; its time
// is set against a read of as many bytes of the compact document (from the
// parse row above), and the peak memory its parse adds against the text's
// own size.
//
// Usage: json_bench [--runs=N] (google-benchmark flags are accepted and ignored).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_summary.h"
#include "core/json_parsing_object.h"

namespace {

constexpr int kRecords = 27000;

// A decimal as game data holds it: the double nearest to the short text
// ("3.754"), so that both writers have the same digits to find.
double Decimal(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Records like the analytics events and request bodies carry them, about
// 5 MB in all: a name with a quote and a tab, a multi-byte title, decimal
// doubles of every length (3.754, 1.5, 0.07, 12.3456), whole numbers, a flag,
// a null, an array of mixed kinds and a nested object with backslashes. The
// texts hold only valid UTF-8, which both writers pass through.
nlohmann::json MakeDocument() {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRecords; ++i) {
        const std::string n = std::to_string(i);
        nlohmann::json record;
        record["id"] = i;
        record["name"] = "勇者 \"" + n + "\"\tlevel " + std::to_string(i % 60);
        record["score"] = Decimal(std::to_string(i % 10) + "." + std::to_string(100 + i % 900));
        record["rate"] = (i % 8) * 0.25 + 0.5;
        record["ratio"] = Decimal("0.0" + std::to_string(1 + i % 9));
        record["active"] = i % 3 == 0;
        record["extra"] = nullptr;
        record["tags"] = {"t" + std::to_string(i % 7), i % 11,
                          Decimal("2." + std::to_string(i % 100)), i % 2 == 0, "a, b"};
        record["where"] = {{"x", i % 100},
                           {"y", -(i % 50) * 0.5},
                           {"zone", "north\\east " + std::to_string(i % 4)}};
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

// The blanks the object models' text has beyond a compact text of the same
// values: one after each member's colon, one after each comma between items.
size_t FormatBlanks(const nlohmann::json& value) {
    size_t blanks = 0;
    if (value.is_object()) {
        blanks += value.size();
        for (const auto& item : value) blanks += FormatBlanks(item);
    } else if (value.is_array()) {
        if (!value.empty()) blanks += value.size() - 1;
        for (const auto& item : value) blanks += FormatBlanks(item);
    }
    return blanks;
}

// The peak resident memory `work` adds, in MiB; -1 where the kernel does not
// reset the peak.
template <class F>
double PeakGrowthMiB(F&& work) {
    if (!qxbench::ResetPeak()) return -1;
    const long base = qxbench::StatusKiB("VmRSS");
    work();
    const long peak = qxbench::StatusKiB("VmHWM");
    return base < 0 || peak < 0 ? -1 : static_cast<double>(peak - base) / 1024.0;
}

// Reads or refuses one hostile text, and reports its time against a read of
// as many bytes of the document (`msPerByte`) and its peak memory against
// the text's size.
void ReportHostile(const std::string& label, const std::string& text, double msPerByte, int runs) {
    bool refused = false;
    auto parse = [&] {
        try {
            Json::JsonProperty property(text);
            benchmark::DoNotOptimize(property);
            refused = false;
        } catch (const std::invalid_argument&) {
            refused = true;
        }
    };
    parse();
    std::vector<double> times;
    std::vector<double> peaks;
    for (int r = 0; r < runs; ++r) {
        times.push_back(Millis(parse));
        peaks.push_back(PeakGrowthMiB(parse));
    }
    const std::string work = "JSON hostile, " + label + (refused ? " (refused)" : " (read)");
    qxbench::Report(work + ": time vs as many bytes of the document",
                    qxbench::Figure(qxbench::Median(times), "ms"),
                    qxbench::Figure(msPerByte * static_cast<double>(text.size()), "ms"),
                    qxbench::Median(times) / (msPerByte * static_cast<double>(text.size())),
                    "at most 1.5x");
    const double peak = qxbench::Median(peaks);
    const double textMiB = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    if (peak >= 0) {
        qxbench::Report(work + ": peak memory vs the text", qxbench::Figure(peak, "MiB"),
                        qxbench::Figure(textMiB, "MiB"), peak / textMiB, "at most 1.0x");
    } else {
        std::printf("%s: the kernel does not reset the peak here\n", work.c_str());
    }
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

    double msPerByte = 0;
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
        if (text == &compact) {
            msPerByte = qxbench::Median(parse.project) / static_cast<double>(compact.size());
        }
    }

    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
    objects += "1" + std::string(200000, '}');
    ReportHostile("{ + 4,000,000 commas + }", "{" + std::string(4000000, ',') + "}", msPerByte,
                  runs);
    ReportHostile("2,000,000 nested brackets",
                  std::string(2000000, '[') + std::string(2000000, ']'), msPerByte, runs);
    ReportHostile("1 MB of nested {\"a\": members", objects, msPerByte, runs);

    // Both sides write a document read from the same text at the same point,
    // so that neither tree lies in fresher memory than the other.
    const Json::JsonObject object(compact);
    const nlohmann::json parsed = nlohmann::json::parse(compact);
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
            std::string out = parsed.dump();
            peerBytes = out.size();
            benchmark::DoNotOptimize(out);
        });
    // The object models write a blank after each colon and after each comma
    // between array items; nlohmann-json's compact text has neither. Any
    // other difference in length would come from numbers or escapes.
    const size_t blanks = FormatBlanks(parsed);
    const auto rest = static_cast<long long>(projectBytes) - static_cast<long long>(peerBytes) -
                      static_cast<long long>(blanks);
    std::printf(
        "written: %zu bytes (project), %zu bytes (nlohmann-json); the format's blanks: "
        "%zu; difference beyond them (numbers, escapes): %lld bytes\n",
        projectBytes, peerBytes, blanks, rest);
    ReportPair("JSON write, 5 MB of 27,000 records (vs nlohmann-json dump)", write);
    return 0;
}
