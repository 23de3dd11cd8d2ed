// JSON parse and write of a generated ~5 MB document with the parsing model,
// side by side with nlohmann-json on the same text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/json_parsing_object.h"

namespace {

constexpr size_t kTargetBytes = 5u << 20;

// Records of event parameters: numbers, texts with escapes, flags, nulls,
// a small array and a nested object, as the analytics events carry them.
const std::string& Document() {
    static const std::string text = [] {
        Json::JsonProperty items;
        std::string written;
        for (int i = 0; written.size() < kTargetBytes; ++i) {
            Json::JsonObject record;
            record.Set("id", i);
            record.Set("name", "player \"" + std::to_string(i) + "\"\tlevel");
            record.Set("score", i * 1.25 + 0.001);
            record.Set("active", i % 3 == 0);
            record.Set("extra", nullptr);
            Json::JsonProperty tags;
            tags.Add("t" + std::to_string(i % 7));
            tags.Add(i % 11);
            tags.Add("a, b");
            record.Set("tags", tags);
            Json::JsonObject where;
            where.Set("x", i % 100);
            where.Set("y", -(i % 50) * 0.5);
            where.Set("zone", "north\\east");
            record.Set("where", where);
            items.Add(record);
            if (i % 1024 == 0) {
                Json::JsonObject probe;
                probe.Set("items", items);
                written = probe.ToString();
            }
        }
        Json::JsonObject root;
        root.Set("version", 3);
        root.Set("items", items);
        return root.ToString();
    }();
    return text;
}

void BM_JsonParse_Qx(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        Json::JsonObject object(text);
        benchmark::DoNotOptimize(object);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonParse_Nlohmann(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonWrite_Qx(benchmark::State& state) {
    const std::string& text = Document();
    const Json::JsonObject object(text);
    size_t written = 0;
    for (auto _ : state) {
        std::string out = object.ToString();
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void BM_JsonWrite_Nlohmann(benchmark::State& state) {
    const nlohmann::json json = nlohmann::json::parse(Document());
    size_t written = 0;
    for (auto _ : state) {
        std::string out = json.dump();
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

}  // namespace

BENCHMARK(BM_JsonParse_Qx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite_Qx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite_Nlohmann)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
