// The typed store against plain SQLite, in the same run:
// - 100,000 keys set and flushed by the store (write-behind loop, batches of
//   1,000 rows per transaction, then Dispose's last cycle and close) against
//   a raw C loop that holds the same keys, values and tags in a plain vector
//   as they are set, then writes them over one prepared INSERT OR REPLACE
//   with every column bound (in one transaction, or committing every 1,000
//   rows as the store must), then closes. Both start on a fresh file with the
//   table created, on connections with the same journal mode and sync
//   setting, and both are checked to hold every row.
// - The main thread's Set latency (p50, p99) while the loop writes, against
//   the same Sets on a store whose loop is not running.
// Each figure is the median of seven runs, the two sides taking turns.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_summary.h"
#include "platform/engine/log.h"
#include "storage/sqlite_data_entity.h"
#include "storage/sqlite_helper.h"
#include "storage/store_utils.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Qx::Utils::DataSync::StoreUtils;
using Qx::Utils::Sqlite::SqliteDataEntity;
using Qx::Utils::Sqlite::SqliteHelper;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 100000;
constexpr int kRuns = 7;

std::string Key(int i) {
    return "player.item." + std::to_string(i);
}
std::int64_t Value(int i) {
    return std::int64_t{i} * 7919;
}
bool Tagged(int i) {
    return i % 2 == 0;
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The connection's journal mode and sync setting, as "mode/level".
std::string Durability(sqlite3* db) {
    std::string out;
    for (const char* pragma : {"PRAGMA journal_mode", "PRAGMA synchronous"}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, pragma, -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW)
            out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        out += '/';
    }
    return out;
}

// A fresh file with the store's table; the durability of a connection opened
// as the store opens its own.
std::string CreateTable(const fs::path& file) {
    SqliteHelper helper(file.string());
    if (!helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                          SqliteDataEntity::DB_ValueType)) {
        std::fprintf(stderr, "cannot create the table in %s\n", file.c_str());
        std::exit(1);
    }
    return Durability(helper.Connection());
}

// Every run must leave all keys, with the last key's value and tag.
void Check(const fs::path& file, const char* side) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(IsUpdate), SUM(Long) FROM data_sync", -1, &s,
                       nullptr);
    sqlite3_step(s);
    const auto rows = sqlite3_column_int64(s, 0);
    const auto tagged = sqlite3_column_int64(s, 1);
    const auto sum = sqlite3_column_int64(s, 2);
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::int64_t expected = 0;
    for (int i = 0; i < kKeys; ++i) expected += Value(i);
    if (rows != kKeys || tagged != kKeys / 2 || sum != expected) {
        std::fprintf(stderr, "%s left %lld rows, %lld tagged, sum %lld\n", side,
                     static_cast<long long>(rows), static_cast<long long>(tagged),
                     static_cast<long long>(sum));
        std::exit(1);
    }
}

double StoreWriteAndFlush(const fs::path& file) {
    CreateTable(file);
    StoreUtils<> store;
    auto wait = store.Init(file.string(), "data_sync");
    while (wait.MoveNext()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto start = Clock::now();
    for (int i = 0; i < kKeys; ++i) store.Set(Key(i), Value(i), Tagged(i));
    store.Dispose();  // the last cycle writes what is pending, then closes
    double ms = Ms(start, Clock::now());
    Check(file, "store");
    return ms;
}

// rowsPerTransaction 0: all rows in one transaction.
double RawLoop(const fs::path& file, int rowsPerTransaction = 0) {
    const std::string storeDurability = CreateTable(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    if (Durability(db) != storeDurability) {
        std::fprintf(stderr, "raw loop: durability %s, the store's %s\n", Durability(db).c_str(),
                     storeDurability.c_str());
        std::exit(1);
    }
    struct Row {
        std::string key;
        std::int64_t value;
        bool tagged;
    };
    auto start = Clock::now();
    // The values as the caller sets them, held until they are written.
    std::vector<Row> rows;
    for (int i = 0; i < kKeys; ++i) rows.push_back({Key(i), Value(i), Tagged(i)});
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO data_sync (Key,Type,Long,Double,String,Bytes,"
                       "IsUpdate) VALUES (@Key,@Type,@Long,@Double,@String,@Bytes,@IsUpdate)",
                       -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kKeys; ++i) {
        const Row& row = rows[static_cast<size_t>(i)];
        sqlite3_bind_text(insert, 1, row.key.data(), static_cast<int>(row.key.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, 3);
        sqlite3_bind_int64(insert, 3, row.value);
        sqlite3_bind_double(insert, 4, 0.0);
        sqlite3_bind_text(insert, 5, "", 0, SQLITE_STATIC);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_int64(insert, 7, row.tagged ? 1 : 0);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "raw insert: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(insert);
        if (rowsPerTransaction > 0 && (i + 1) % rowsPerTransaction == 0 && i + 1 < kKeys) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    double ms = Ms(start, Clock::now());
    Check(file, "raw loop");
    return ms;
}

struct Latency {
    double p50us = 0;
    double p99us = 0;
};

double Percentile(std::vector<double>& ns, double p) {
    auto at = ns.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(ns.size() - 1));
    std::nth_element(ns.begin(), at, ns.end());
    return *at / 1000.0;
}

// Sets over the 100,000 keys for a fixed count, each one timed. With the loop
// running, every cycle has most keys to write while the Sets go on.
Latency SetLatency(const fs::path& file, bool loopRunning) {
    constexpr int kSets = 600000;
    StoreUtils<> store;
    if (loopRunning) {
        CreateTable(file);
        auto wait = store.Init(file.string(), "data_sync");
        while (wait.MoveNext()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::vector<double> ns;
    ns.reserve(kSets);
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) keys.push_back(Key(i));
    const auto cyclesBefore = store.CompletedCycles();
    for (int n = 0; n < kSets; ++n) {
        const int i = n % kKeys;
        auto a = Clock::now();
        store.Set(keys[static_cast<size_t>(i)], Value(n), Tagged(n));
        auto b = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(b - a).count());
        // Paced so that the Sets span several of the loop's cycles.
        if (n % 1000 == 999) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A cycle over most of the keys takes longer than its pause: the loop
    // writes during nearly all of the Sets.
    if (loopRunning && store.CompletedCycles() == cyclesBefore)
        std::fprintf(stderr, "warning: no cycle completed during the Sets\n");
    store.Dispose();
    return {Percentile(ns, 0.50), Percentile(ns, 0.99)};
}

// The cache alone, for reference: one Set and one Get.
void BM_SetOnCache(benchmark::State& state) {
    StoreUtils<> store;
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i) keys.push_back(Key(i));
    int n = 0;
    for (auto _ : state) {
        store.Set(keys[static_cast<size_t>(n & 4095)], Value(n), false);
        ++n;
    }
}
BENCHMARK(BM_SetOnCache);

void BM_GetOnCache(benchmark::State& state) {
    StoreUtils<> store;
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i) store.Set(keys.emplace_back(Key(i)), Value(i), false);
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Get(keys[static_cast<size_t>(n++ & 4095)], std::int64_t{0}));
}
BENCHMARK(BM_GetOnCache);

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetConsole(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    qxtest::TempDir dir;
    std::vector<double> store, raw, rawBatched;
    for (int run = 0; run < kRuns; ++run) {
        const std::string n = std::to_string(run);
        store.push_back(StoreWriteAndFlush(dir.path() / ("store" + n + ".db")));
        raw.push_back(RawLoop(dir.path() / ("raw" + n + ".db")));
        rawBatched.push_back(
            RawLoop(dir.path() / ("batched" + n + ".db"), StoreUtils<>::BATCH_COUNT));
    }
    qxbench::ReportTimes("store: 100k keys set and flushed vs raw prepared loop, one transaction",
                         qxbench::Median(store), qxbench::Median(raw), "at most 3x");
    // The same raw loop committing every 1,000 rows, as the store must: what
    // remains is the store's own cost.
    qxbench::ReportTimes("store: 100k keys set and flushed vs raw loop, 1,000 rows a transaction",
                         qxbench::Median(store), qxbench::Median(rawBatched), "at most 1.2x");

    std::vector<double> busy50, busy99, idle50, idle99;
    for (int run = 0; run < kRuns; ++run) {
        auto busy = SetLatency(dir.path() / ("latency" + std::to_string(run) + ".db"), true);
        auto idle = SetLatency({}, false);
        busy50.push_back(busy.p50us), busy99.push_back(busy.p99us);
        idle50.push_back(idle.p50us), idle99.push_back(idle.p99us);
    }
    const double b50 = qxbench::Median(busy50), i50 = qxbench::Median(idle50);
    const double b99 = qxbench::Median(busy99), i99 = qxbench::Median(idle99);
    qxbench::Report("store: main-thread Set p50 while the loop writes vs no loop",
                    qxbench::Figure(b50, "us"), qxbench::Figure(i50, "us"), i50 > 0 ? b50 / i50 : 0,
                    "at most 2x");
    qxbench::Report("store: main-thread Set p99 while the loop writes vs no loop",
                    qxbench::Figure(b99, "us"), qxbench::Figure(i99, "us"), i99 > 0 ? b99 / i99 : 0,
                    "p99 under 100 us (never waits for the database)");
    return 0;
}
