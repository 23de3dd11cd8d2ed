#include "storage/store_utils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/engine/player.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "storage/sqlite_helper.h"
#include "storage_test_util.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using Qx::Utils::Bytes;
using Qx::Utils::DataValue;
using Qx::Utils::ValueMap;
using Qx::Utils::DataSync::StoreUtils;
using Qx::Utils::Sqlite::SqliteDataEntity;
using Qx::Utils::Sqlite::SqliteHelper;
using storagetest::Db;
using storagetest::InitStore;
using storagetest::WaitCycles;

namespace {

class StoreUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }

    // A store on the test's file, loaded.
    std::unique_ptr<StoreUtils<>> Open() {
        auto store = std::make_unique<StoreUtils<>>();
        InitStore(*store, file);
        return store;
    }
    // Disposes the store (its last write included) and opens the file again.
    std::unique_ptr<StoreUtils<>> Restart(std::unique_ptr<StoreUtils<>> store) {
        store->Dispose();
        store.reset();
        return Open();
    }

    qxtest::TempDir dir;
    std::filesystem::path file = dir.path() / "store.db";
    qxtest::LogCapture log;
};

// The connection line the loop writes when it opens the file: one per loop.
std::string ConnectLine(const std::filesystem::path& file) {
    return file.string() + " " + sqlite3_libversion();
}

// Runs a routine's advances until it ends (bounded), one per pseudo-frame.
bool RunToEnd(platform::IEnumerator& routine) {
    for (int i = 0; i < 20000; ++i) {
        if (!routine.MoveNext()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST_F(StoreUtilsTest, EveryKindRoundTripsThroughARestartAsTheTableGivesItBack) {
    struct Case {
        const char* key;
        std::function<void(StoreUtils<>&)> set;
        std::int64_t type;       // the row's Type; 0: no row
        DataValue afterRestart;  // the cached value after the restart
    };
    const std::vector<Case> cases = {
        {"bool", [](StoreUtils<>& s) { s.Set("bool", true, false); }, 1, std::int64_t{1}},
        {"int", [](StoreUtils<>& s) { s.Set("int", std::int32_t{-7}, false); }, 2,
         std::int64_t{-7}},
        {"long", [](StoreUtils<>& s) { s.Set("long", std::int64_t{1} << 40, false); }, 3,
         std::int64_t{1} << 40},
        {"float", [](StoreUtils<>& s) { s.Set("float", 0.1f, false); }, 4,
         static_cast<double>(0.1f)},
        {"double", [](StoreUtils<>& s) { s.Set("double", 0.1, false); }, 5, 0.1},
        {"text", [](StoreUtils<>& s) { s.Set("text", std::string("héllo 世界"), false); }, 6,
         std::string("héllo 世界")},
        {"empty", [](StoreUtils<>& s) { s.Set("empty", std::string(), false); }, 6, std::string()},
        {"bytes",
         [](StoreUtils<>& s) {
             s.Save({{"bytes", Bytes{0, 1, 255}}}, false);
         },
         7, Bytes{0, 1, 255}},
        // Values no column holds live in the cache only.
        {"null", [](StoreUtils<>& s) { s.Set("null", static_cast<const char*>(nullptr), false); },
         0, DataValue()},
        {"node",
         [](StoreUtils<>& s) {
             s.Save({{"node", nlohmann::json::array({1, 2})}}, false);
         },
         0, DataValue()},
    };
    auto store = Open();
    for (const auto& c : cases) c.set(*store);
    EXPECT_EQ(store->GetAll().size(), cases.size());
    store = Restart(std::move(store));

    auto rows = Db(file).Rows();
    auto all = store->GetAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.type == 0) {
            EXPECT_EQ(rows.count(c.key), 0u);
            EXPECT_EQ(all.count(c.key), 0u);
            continue;
        }
        ASSERT_EQ(rows.count(c.key), 1u);
        EXPECT_EQ(rows.at(c.key).type, c.type);
        EXPECT_EQ(rows.at(c.key).isUpdate, 0);
        ASSERT_EQ(all.count(c.key), 1u);
        EXPECT_EQ(all.at(c.key), c.afterRestart);
    }
    EXPECT_TRUE(store->GetUpdate().empty());
    // Read back through the typed getters: the int and the bool came back as
    // 64-bit integers, the float as a 64-bit float that the 32-bit Get narrows.
    EXPECT_TRUE(store->Get("bool", false));
    EXPECT_EQ(store->Get("bool", 0), 1);
    EXPECT_EQ(store->Get("int", 0), -7);
    EXPECT_TRUE(store->Get("int", false));
    EXPECT_EQ(store->Get("float", 0.0f), 0.1f);
    EXPECT_EQ(store->Get("text", std::string("d")), "héllo 世界");
    // A 64-bit value beyond 32 bits read with a 32-bit default.
    EXPECT_EQ(store->Get("long", std::int32_t{7}), 7);
    EXPECT_EQ(log.Count("store get int err, key: long, defaultValue: 7"), 1u);
}

TEST_F(StoreUtilsTest, GetConvertsByTheStandardConversions) {
    using Target = std::variant<std::int32_t, std::int64_t, float, double, bool, std::string>;
    static const char* const kKinds[] = {"int", "long", "float", "double", "bool", "string"};
    struct Case {
        DataValue stored;
        Target defaultValue;
        Target expected;
        bool fails;  // logged, gives the default
    };
    const std::vector<Case> cases = {
        // Floats to integers: nearest, halves to even.
        {2.5, 0, 2, false},
        {3.5, 0, 4, false},
        {-2.5, 0, -2, false},
        {0.1, std::int64_t{9}, std::int64_t{0}, false},
        {2.5f, std::int64_t{0}, std::int64_t{2}, false},
        {3.5, std::int64_t{0}, std::int64_t{4}, false},
        {2147483647.4, 0, 2147483647, false},
        {2147483647.5, 7, 7, true},
        {9.3e18, std::int64_t{7}, std::int64_t{7}, true},
        {std::int64_t{1} << 40, 7, 7, true},
        {std::int64_t{-3}, 0, -3, false},
        // Bools as 1 and 0; numbers to bool: non-zero is true.
        {true, 0, 1, false},
        {false, 1.5f, 0.0f, false},
        {true, 0.0, 1.0, false},
        {std::int64_t{0}, true, false, false},
        {std::int64_t{-2}, false, true, false},
        {0.1, false, true, false},
        // Texts parse in the invariant culture.
        {std::string(" 42 "), 0, 42, false},
        {std::string("-12"), std::int64_t{0}, std::int64_t{-12}, false},
        {std::string("1.5"), 7, 7, true},
        {std::string("0.1"), 0.0, 0.1, false},
        {std::string("0.1"), 0.0f, 0.1f, false},
        {std::string("1,5"), 0.0, 15.0, false},  // thousands separator, not a decimal comma
        {std::string("abc"), 2.0, 2.0, true},
        {std::string("TRUE"), false, true, false},
        {std::string(" false "), true, false, false},
        {std::string("tRuE"), false, true, false},
        {std::string("yes"), false, false, true},
        {std::string("1"), false, false, true},
        // Null gives 0, false or the empty text.
        {DataValue(), 5, 0, false},
        {DataValue(), std::int64_t{5}, std::int64_t{0}, false},
        {DataValue(), 5.0f, 0.0f, false},
        {DataValue(), true, false, false},
        {DataValue(), std::string("d"), std::string(), false},
        // A 64-bit float narrows to 32 bits without failing.
        {1e300, 0.0f, std::numeric_limits<float>::infinity(), false},
        {0.1, 0.0f, 0.1f, false},
        // Values without a number or bool conversion.
        {Bytes{1, 2}, 7, 7, true},
        {Bytes{1, 2}, true, true, true},
        {nlohmann::json::object({{"a", 1}}), 3.0, 3.0, true},
        {nlohmann::json::array({1}), false, false, true},
        // To text: the invariant text, bools as True/False.
        {true, std::string("d"), std::string("True"), false},
        {0.1f, std::string("d"), std::string("0.1"), false},
        {0.1, std::string("d"), std::string("0.1"), false},
        {std::int32_t{-7}, std::string("d"), std::string("-7"), false},
        {1e20, std::string("d"), std::string("1E+20"), false},
        {std::string("ключ"), std::string("d"), std::string("ключ"), false},
    };
    StoreUtils<> store;  // reads need no database
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string key = "c" + std::to_string(i);
        SCOPED_TRACE(key + " stored " + c.stored.Text());
        store.Save({{key, c.stored}}, false);
        log.Clear();
        Target got =
            std::visit([&](const auto& d) -> Target { return store.Get(key, d); }, c.defaultValue);
        EXPECT_EQ(got, c.expected);
        const std::string line =
            std::string("store get ") + kKinds[c.defaultValue.index()] + " err, key: " + key +
            ", defaultValue: " +
            std::visit([](const auto& d) { return DataValue(d).Text(); }, c.defaultValue);
        EXPECT_EQ(log.Count(line), c.fails ? 1u : 0u) << line;
        EXPECT_EQ(log.Texts().size(), c.fails ? 1u : 0u);
    }
    // A missing key gives the default without a line.
    log.Clear();
    EXPECT_EQ(store.Get("missing", 11), 11);
    EXPECT_EQ(store.Get("missing", std::string("x")), "x");
    EXPECT_TRUE(store.Get("missing", true));
    EXPECT_TRUE(log.Texts().empty());
}

// A value the table cannot hold, set over a stored one, lives in the cache
// only; after a restart the key is gone, not back at its older value, and no
// load meets a row it cannot read.
TEST_F(StoreUtilsTest, AValueTheTableCannotHoldRemovesTheStoredRowOfItsKey) {
    const struct {
        const char* key;
        std::function<void(StoreUtils<>&)> set;
    } cases[] = {
        {"null", [](StoreUtils<>& s) { s.Set("null", static_cast<const char*>(nullptr), true); }},
        {"node",
         [](StoreUtils<>& s) {
             s.Save({{"node", nlohmann::json::array({1, 2})}}, false);
         }},
        {"short",
         [](StoreUtils<>& s) {
             s.Save({{"short", std::int16_t{3}}}, true);
         }},
        {"nan double",
         [](StoreUtils<>& s) {
             s.Set("nan double", std::numeric_limits<double>::quiet_NaN(), false);
         }},
        {"nan float",
         [](StoreUtils<>& s) {
             s.Set("nan float", std::numeric_limits<float>::quiet_NaN(), true);
         }},
    };
    auto store = Open();
    for (const auto& c : cases) store->Set(c.key, std::string("older text"), true);
    store->Set("kept", std::string("stays"), false);
    store = Restart(std::move(store));
    ASSERT_EQ(Db(file).Rows().size(), std::size(cases) + 1);

    for (const auto& c : cases) c.set(*store);
    WaitCycles(*store);
    auto rows = Db(file).Rows();
    for (const auto& c : cases) EXPECT_EQ(rows.count(c.key), 0u) << c.key;
    EXPECT_EQ(store->GetAll().size(), std::size(cases) + 1);
    EXPECT_TRUE(std::isnan(store->Get("nan double", 0.0)));

    for (int restart = 0; restart < 2; ++restart) {
        log.Clear();
        store = Restart(std::move(store));
        for (const auto& c : cases) {
            EXPECT_EQ(store->GetAll().count(c.key), 0u) << c.key;
            EXPECT_EQ(store->Get(c.key, std::string("gone")), "gone") << c.key;
        }
        EXPECT_EQ(store->Get("kept", std::string()), "stays");
        EXPECT_TRUE(store->GetUpdate().empty());
        EXPECT_FALSE(log.Contains("unknow data"));
        EXPECT_EQ(Db(file).Rows().size(), 1u);
    }
}

TEST_F(StoreUtilsTest, ChangeTagsSurviveARestartAndRemoveUpdateRewritesThem) {
    auto store = Open();
    store->Set("tagged", 1, true);
    store->Set("plain", std::string("p"), false);
    store->Set("again", 2.5, true);
    WaitCycles(*store);
    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.at("tagged").isUpdate, 1);
    EXPECT_EQ(rows.at("plain").isUpdate, 0);

    store = Restart(std::move(store));
    EXPECT_EQ(store->GetUpdate(), (ValueMap{{"again", 2.5}, {"tagged", std::int64_t{1}}}));

    store->RemoveUpdate({"tagged", "missing"});
    EXPECT_EQ(store->GetUpdate(), (ValueMap{{"again", 2.5}}));
    EXPECT_EQ(store->GetAll().count("missing"), 0u);
    WaitCycles(*store);
    EXPECT_EQ(Db(file).Rows().at("tagged").isUpdate, 0);

    // Only where the value is still the one given: the same kind and value.
    store->Set("again", 3.5, true);
    store->RemoveUpdateIfSame({{"again", 2.5}, {"missing", 1}});
    EXPECT_EQ(store->GetUpdate().count("again"), 1u);
    store->RemoveUpdateIfSame({{"again", 3.5f}});
    EXPECT_EQ(store->GetUpdate().count("again"), 1u);
    store->RemoveUpdateIfSame({{"again", 3.5}});
    EXPECT_TRUE(store->GetUpdate().empty());

    store = Restart(std::move(store));
    EXPECT_TRUE(store->GetUpdate().empty());
    EXPECT_EQ(store->Get("tagged", 0), 1);
    EXPECT_EQ(store->Get("again", 0.0), 3.5);
    for (const auto& [key, row] : Db(file).Rows()) EXPECT_EQ(row.isUpdate, 0) << key;
}

TEST_F(StoreUtilsTest, DisposeWritesWhatWasSetAfterTheLastCycleAndActsOnce) {
    auto store = Open();
    WaitCycles(*store, 1);
    for (int i = 0; i < 2500; ++i) store->Set("k" + std::to_string(i), i, i % 2 == 0);
    store->Dispose();
    auto rows = Db(file).Rows();
    ASSERT_EQ(rows.size(), 2500u);
    EXPECT_EQ(rows.at("k2498").isUpdate, 1);
    EXPECT_EQ(rows.at("k2499").isUpdate, 0);
    EXPECT_EQ(rows.at("k2499").value, DataValue(std::int64_t{2499}));

    const auto cycles = store->CompletedCycles();
    store->Dispose();
    store->Dispose(false);
    // Init after Dispose ends at once and starts nothing.
    auto again = store->Init((dir.path() / "other.db").string(), "data_sync");
    EXPECT_FALSE(again.MoveNext());
    EXPECT_EQ(store->CompletedCycles(), cycles);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.db"));
    EXPECT_EQ(log.Count(ConnectLine(file)), 1u);
}

TEST_F(StoreUtilsTest, ASecondInitAfterLoadingEndsAtOnceAndKeepsTheFirstFile) {
    auto store = Open();
    store->Set("a", 1, false);
    auto again = store->Init((dir.path() / "other.db").string(), "other");
    EXPECT_FALSE(again.MoveNext());
    store->Dispose();
    EXPECT_EQ(Db(file).Rows().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.db"));
}

TEST_F(StoreUtilsTest, ClearWipesTheTableAtTheNextCycleAndKeepsLaterSets) {
    auto store = Open();
    store->Set("a", 1, true);
    store->Set("b", 2, false);
    WaitCycles(*store);
    ASSERT_EQ(Db(file).Rows().size(), 2u);

    store->Clear();
    EXPECT_TRUE(store->GetAll().empty());
    store->Set("c", 3, true);
    WaitCycles(*store);
    auto rows = Db(file).Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("c").isUpdate, 1);

    // A Clear just before Dispose still reaches the table.
    store->Clear();
    store->Dispose();
    EXPECT_TRUE(Db(file).Rows().empty());
}

TEST_F(StoreUtilsTest, ClearAndSetRacingRunningCyclesLeaveTheTableEqualToTheCache) {
    auto store = Open();
    std::mt19937 random(20261231);
    const auto start = store->CompletedCycles();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    long long ops = 0;
    // Keep writing until six whole cycles have run alongside (bounded in time).
    while (store->CompletedCycles() < start + 6 && std::chrono::steady_clock::now() < deadline) {
        const int r = static_cast<int>(random() % 1000);
        const std::string key = "k" + std::to_string(random() % 3000);
        if (r == 0) {
            store->Clear();
        } else if (r < 20) {
            std::vector<std::string> keys;
            for (int i = 0; i < 50; ++i) keys.push_back("k" + std::to_string(random() % 3000));
            store->RemoveUpdate(keys);
        } else if (r < 30) {
            store->RemoveUpdateIfSame(store->GetUpdate());
        } else if (r < 500) {
            store->Set(key, static_cast<std::int64_t>(random()), r % 2 == 0);
        } else {
            store->Set(key, "v" + std::to_string(random()) + "é", r % 3 == 0);
        }
        if (++ops % 2000 == 0) std::this_thread::yield();
    }
    // One more Clear and writes racing the last cycles.
    store->Clear();
    for (int i = 0; i < 1500; ++i) store->Set("k" + std::to_string(i), std::int64_t{i}, i % 5 == 0);
    store->Dispose();

    const ValueMap cache = store->GetAll();
    const ValueMap tagged = store->GetUpdate();
    auto rows = Db(file).Rows();
    ASSERT_EQ(rows.size(), cache.size());
    for (const auto& [key, value] : cache) {
        SCOPED_TRACE(key);
        ASSERT_EQ(rows.count(key), 1u);
        EXPECT_EQ(rows.at(key).value, value);
        EXPECT_EQ(rows.at(key).isUpdate, tagged.count(key) ? 1 : 0);
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetAll(), cache);
    EXPECT_EQ(reopened->GetUpdate(), tagged);
}

TEST_F(StoreUtilsTest, FailedWritesAreLoggedAndRetriedAtTheNextCycle) {
    auto store = Open();
    Db db(file);
    db.Exec("CREATE TABLE gate(closed INTEGER); INSERT INTO gate VALUES (1)");
    db.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON data_sync WHEN NEW.Key = 'bad' AND "
        "(SELECT closed FROM gate) = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    store->Set("bad", 1, false);
    store->Set("good", 2, false);   // same batch: rolled back with it
    store->Set("tagged", 3, true);  // another transaction: written
    WaitCycles(*store, 3);
    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.count("bad"), 0u);
    EXPECT_EQ(rows.count("good"), 0u);
    EXPECT_EQ(rows.count("tagged"), 1u);
    // Every cycle tries the failed rows again.
    EXPECT_GE(log.Count("InsertOrUpdateDataListTransactionARMv7 refused"), 2u);

    db.Exec("UPDATE gate SET closed = 0");
    WaitCycles(*store);
    rows = Db(file).Rows();
    EXPECT_EQ(rows.at("bad").value, DataValue(std::int64_t{1}));
    EXPECT_EQ(rows.at("good").value, DataValue(std::int64_t{2}));
    const auto failures = log.Count("refused");
    WaitCycles(*store);
    EXPECT_EQ(log.Count("refused"), failures);

    // A newer value set while the old one failed wins.
    db.Exec("UPDATE gate SET closed = 1");
    store->Set("bad", 10, false);
    WaitCycles(*store);
    store->Set("bad", 11, true);
    db.Exec("UPDATE gate SET closed = 0");
    store->Dispose();
    rows = Db(file).Rows();
    EXPECT_EQ(rows.at("bad").value, DataValue(std::int64_t{11}));
    EXPECT_EQ(rows.at("bad").isUpdate, 1);
}

TEST_F(StoreUtilsTest, ASecondInitWhileLoadingStartsNoSecondLoop) {
    {
        SqliteHelper seed(file.string());
        seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType);
        seed.SetInt("seeded", 5, true);
    }
    log.Clear();
    // Another connection holds the file: the load waits for it.
    Db holder(file);
    holder.Exec("BEGIN EXCLUSIVE");
    StoreUtils<> store;
    auto first = store.Init(file.string(), "data_sync");
    auto second = store.Init((dir.path() / "other.db").string(), "other");
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_TRUE(first.MoveNext());
        EXPECT_TRUE(second.MoveNext());
        // Tested once a frame: each advance waits for the next frame.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(first.Current()));
    }
    EXPECT_FALSE(store.IsInit());
    holder.Exec("ROLLBACK");
    ASSERT_TRUE(RunToEnd(first));
    ASSERT_TRUE(RunToEnd(second));
    EXPECT_TRUE(store.IsInit());
    EXPECT_EQ(store.Get("seeded", 0), 5);
    EXPECT_EQ(store.GetUpdate().size(), 1u);
    EXPECT_EQ(log.Count(ConnectLine(file)), 1u);
    EXPECT_EQ(log.Count("other.db"), 0u);
    store.Dispose();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.db"));
}

TEST_F(StoreUtilsTest, ADisposeDuringLoadingEndsTheLoop) {
    Db holder(file);
    holder.Exec(
        "CREATE TABLE data_sync(Key TEXT PRIMARY KEY, Type INTEGER DEFAULT(0), Long "
        "INTEGER DEFAULT(0), Double REAL DEFAULT(0), String TEXT DEFAULT(''), Bytes BLOB "
        "DEFAULT(NULL), IsUpdate INTEGER DEFAULT(0))");
    holder.Exec("INSERT INTO data_sync (Key, Type, Long) VALUES ('old', 2, 4)");
    holder.Exec("BEGIN EXCLUSIVE");
    StoreUtils<> store;
    auto wait = store.Init(file.string(), "data_sync");
    EXPECT_TRUE(wait.MoveNext());
    EXPECT_FALSE(store.IsInit());
    // The holder lets go while Dispose waits for the loop; the order of the
    // two does not change what must hold afterwards.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        holder.Exec("ROLLBACK");
    });
    store.Dispose();
    release.join();
    // The loop has ended and let the file go: an exclusive lock is had at once.
    const auto cycles = store.CompletedCycles();
    sqlite3_busy_timeout(holder.get(), 0);
    holder.Exec("BEGIN EXCLUSIVE");
    holder.Exec("ROLLBACK");
    EXPECT_FALSE(wait.MoveNext());  // the waiting Init ends with the loaded cache
    EXPECT_EQ(store.Get("old", 0), 4);
    EXPECT_EQ(store.CompletedCycles(), cycles);
    EXPECT_EQ(Db(file).Rows().size(), 1u);
}

namespace {

// Another process that holds a write lock on a database file (BEGIN
// EXCLUSIVE: no other connection may read or write it) until Release.
class LockingProcess {
  public:
    explicit LockingProcess(const std::filesystem::path& file) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            char state = 'F';
            if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
                state = 'L';
            if (write(ready[1], &state, 1) != 1) _exit(2);
            char go;
            if (read(release[0], &go, 1) != 1) _exit(3);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char state = 0;
        locked_ = read(ready[0], &state, 1) == 1 && state == 'L';
        close(ready[0]);
    }
    ~LockingProcess() { Release(); }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool Locked() const { return locked_; }
    // Lets go of the lock and waits for the process to end.
    void Release() {
        if (pid_ <= 0) return;
        const char go = 'G';
        if (write(releaseFd_, &go, 1) != 1) kill(pid_, SIGKILL);
        close(releaseFd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

// Waits, with a generous deadline, until `done` holds.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

// A lock that another process holds past SQLite's wait at the load: the
// store starts on an empty cache, loads the table at a later cycle once the
// lock is gone and writes then what was set meanwhile; the values set win
// over the rows of their keys. Nothing set is lost, and the file is no damage.
TEST_F(StoreUtilsTest, ALockHeldAtTheLoadPastTheWaitLosesNothingSetMeanwhile) {
    {
        SqliteHelper seed(file.string());
        seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType);
        seed.SetString("stored", "from the table", true);
        seed.SetInt("replaced", 1, false);
        seed.SetInt("v7", -7, false);
    }
    LockingProcess other(file);
    ASSERT_TRUE(other.Locked());
    auto store = Open();
    EXPECT_TRUE(store->IsInit());
    EXPECT_TRUE(log.Contains("is locked by another connection"));
    EXPECT_EQ(store->Get("stored", std::string("not read")), "not read");
    for (int i = 0; i < 201; ++i) store->Set("v" + std::to_string(i), i, i % 2 == 0);
    store->Set("replaced", 2, false);
    // Cycles run while the lock is held.
    WaitCycles(*store, 1);

    other.Release();
    ASSERT_TRUE(WaitFor([&] { return store->Get("stored", std::string()) == "from the table"; }));
    EXPECT_EQ(store->GetUpdate().count("stored"), 1u);
    WaitCycles(*store);
    EXPECT_EQ(Db(file).Rows().size(), 203u);
    store->Set("last", 1, false);
    store = Restart(std::move(store));

    EXPECT_EQ(store->GetAll().size(), 204u);
    for (int i = 0; i < 201; ++i) {
        EXPECT_EQ(store->Get("v" + std::to_string(i), -1), i) << i;
        EXPECT_EQ(store->GetUpdate().count("v" + std::to_string(i)), i % 2 == 0 ? 1u : 0u) << i;
    }
    EXPECT_EQ(store->Get("replaced", 0), 2);
    EXPECT_EQ(store->Get("stored", std::string()), "from the table");
    EXPECT_EQ(store->GetUpdate().count("stored"), 1u);
    EXPECT_FALSE(log.Contains("StoreUtils the database " + file.string() + " was damaged"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
    store->Dispose();
}

// A Clear while the table waits for the lock: the rows are not loaded into
// the cache, and the table is wiped before what was set since is written.
TEST_F(StoreUtilsTest, AClearWhileTheTableIsLockedWipesItOnceItLoads) {
    {
        SqliteHelper seed(file.string());
        seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType);
        seed.SetString("old", "from the table", true);
    }
    LockingProcess other(file);
    ASSERT_TRUE(other.Locked());
    auto store = Open();
    store->Set("before", 1, false);
    store->Clear();
    store->Set("after", 2, true);
    other.Release();
    ASSERT_TRUE(WaitFor([&] { return Db(file).Rows().count("after") == 1; }));
    EXPECT_EQ(store->GetAll(), (ValueMap{{"after", 2}}));
    store = Restart(std::move(store));
    EXPECT_EQ(store->GetAll(), (ValueMap{{"after", std::int64_t{2}}}));
    EXPECT_EQ(Db(file).Rows().size(), 1u);
    store->Dispose();
}

TEST_F(StoreUtilsTest, ADatabaseThatCannotBeOpenedLeavesTheStoreOnItsCache) {
    StoreUtils<> store;
    InitStore(store, dir.path());  // a folder, not a database file
    EXPECT_TRUE(store.IsInit());
    EXPECT_TRUE(log.Contains("SqliteConnection "));
    store.Set("a", 1, true);
    EXPECT_EQ(store.Get("a", 0), 1);
    WaitCycles(store);
    const std::string failed = "InsertOrUpdateDataListTransactionARMv7 ";
    EXPECT_EQ(log.Count(failed), 1u);
    // Logged once per write, not again every cycle.
    WaitCycles(store);
    EXPECT_EQ(log.Count(failed), 1u);
    store.Set("b", std::string("x"), false);
    store.Set("c", 2.5, true);
    WaitCycles(store);
    EXPECT_EQ(log.Count(failed), 3u);
    EXPECT_EQ(store.GetUpdate().size(), 2u);
    store.Dispose();
    EXPECT_EQ(store.Get("b", std::string()), "x");
}

namespace {

// A behaviour that loads a store in a routine and notes the frame it ended on.
class StoreHost : public platform::Behaviour {
  public:
    StoreUtils<> store;
    long long loadedAt = -1;
    bool initAtEnd = false;

    platform::Routine Load(std::string path) {
        // A named operand: the compiler mishandles temporaries in co_yield.
        auto loaded = store.Init(path, "data_sync");
        co_yield std::move(loaded);
        loadedAt = platform::Time::frameCount();
        initAtEnd = store.IsInit();
    }
};

}  // namespace

TEST_F(StoreUtilsTest, InitCompletesOnAFrameOfTheEngine) {
    {
        SqliteHelper seed(file.string());
        seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType);
        seed.SetString("name", "名前", false);
    }
    platform::Player player;
    auto host = platform::SceneObject::Create("StoreHost")->AddComponent<StoreHost>();
    host->StartCoroutine(host->Load(file.string()));
    for (int i = 0; i < 20000 && host->loadedAt < 0; ++i) {
        player.Tick(0.016f);
        if (host->loadedAt < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(host->loadedAt, 0);
    EXPECT_TRUE(host->initAtEnd);
    EXPECT_EQ(host->store.Get("name", std::string()), "名前");
    host->store.Dispose();
}
