// The typed store on a database file that SQLite finds damaged or not a
// database: at the load and on a write. The file must be moved aside and a
// fresh table written from the cache, so that values set afterwards survive
// a restart.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/sqlite_helper.h"
#include "storage/store_utils.h"
#include "storage_test_util.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using Qx::Utils::DataValue;
using Qx::Utils::ValueMap;
using Qx::Utils::DataSync::StoreUtils;
using Qx::Utils::Sqlite::SqliteDataEntity;
using Qx::Utils::Sqlite::SqliteHelper;
using storagetest::Db;
using storagetest::InitStore;
using storagetest::WaitCycles;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 3000;
const char* kRebuilt = "StoreUtils the database ";

std::string Value(int i) {
    return "value " + std::to_string(i) + " " + std::string(60, 'x');
}

// A file of kRows text rows, every second one tagged, with the rowids 1 to kRows.
void Seed(const fs::path& file) {
    SqliteHelper seed(file.string());
    ASSERT_TRUE(seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                               SqliteDataEntity::DB_ValueType));
    ValueMap tagged, raw;
    for (int i = 0; i < kRows; ++i) (i % 2 ? raw : tagged)["k" + std::to_string(i)] = Value(i);
    ASSERT_TRUE(seed.InsertOrUpdateDataDic(tagged, true, 1000).empty());
    ASSERT_TRUE(seed.InsertOrUpdateDataDic(raw, false, 1000).empty());
}

// The rowid of row i in a table rewritten often: far apart (1000 between two
// rows) but for a run of 150 rows set one after another (rows 1500 to 1649).
long long SparseRowid(int i) {
    return i >= 1500 && i < 1650 ? 1500000LL + i : (i + 1) * 1000LL;
}

// The rows of Seed with the rowids of SparseRowid.
void SeedSparse(const fs::path& file) {
    SqliteHelper seed(file.string());
    ASSERT_TRUE(seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                               SqliteDataEntity::DB_ValueType));
    seed.Close();
    Db db(file);
    db.Exec("BEGIN");
    for (int i = 0; i < kRows; ++i) {
        const long long rowid = SparseRowid(i);
        db.Exec("INSERT INTO data_sync (rowid, Key, Type, String, IsUpdate) VALUES (" +
                std::to_string(rowid) + ", 'k" + std::to_string(i) + "', 6, '" + Value(i) + "', " +
                (i % 2 ? "0" : "1") + ")");
    }
    db.Exec("COMMIT");
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t PageSize(const std::string& bytes) {
    const size_t size =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    return size == 1 ? 65536 : size;
}

// The offsets of the pages of a type (13: a leaf of a table, 10: a leaf of an
// index), in file order.
std::vector<size_t> PagesOfType(const std::string& bytes, char type) {
    const size_t page = PageSize(bytes);
    std::vector<size_t> pages;
    for (size_t at = page; at + page <= bytes.size(); at += page)
        if (bytes[at] == type) pages.push_back(at);
    return pages;
}

// The offset of the page that holds row i's value.
size_t PageHolding(const std::string& bytes, int i) {
    const size_t at = bytes.find(Value(i));
    return at == std::string::npos ? 0 : at / PageSize(bytes) * PageSize(bytes);
}

// Overwrites the pages that `pick` chooses with 0xFF after their type byte.
// A scan of the table fails as "malformed" at the first damaged leaf.
void DamagePages(const fs::path& file,
                 const std::function<std::vector<size_t>(const std::string& bytes)>& pick) {
    std::string bytes = ReadFile(file);
    const size_t page = PageSize(bytes);
    for (size_t at : pick(bytes)) {
        ASSERT_GT(at, 0u);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + page), '\xff');
    }
    WriteFile(file, bytes);
}

// The nth of the table's leaves (13) or the index's (10), n chosen from their count.
std::function<std::vector<size_t>(const std::string&)> Leaves(
    char type, const std::function<std::vector<size_t>(size_t)>& nth) {
    return [=](const std::string& bytes) {
        const auto pages = PagesOfType(bytes, type);
        std::vector<size_t> out;
        for (size_t n : nth(pages.size())) out.push_back(pages.at(n));
        return out;
    };
}

// Overwrites every page but the first (the schema) and changes the file's
// change counter, so that a connection that holds the file open drops its
// cached pages and meets the damage at its next statement.
void DamageAllButTheSchema(const fs::path& file) {
    std::string bytes = ReadFile(file);
    const size_t page = PageSize(bytes);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page), bytes.end(), '\xff');
    bytes[27] = static_cast<char>(bytes[27] + 1);
    // A file written in place, not replaced: the open connection keeps it.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Stored {
    std::string value;
    bool tagged = false;
};

// The rows another reader gets from the file with `sql`: a scan stops at the
// first step that fails; with `rowidOf` the statement is run once for the
// rowid of each row seeded, @R bound to it, skipping those that fail.
std::map<std::string, Stored> ReadRows(const fs::path& file, const char* sql,
                                       long long (*rowidOf)(int) = nullptr) {
    std::map<std::string, Stored> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        for (int i = 0; i < (rowidOf ? kRows : 1); ++i) {
            sqlite3_reset(s);
            if (rowidOf) sqlite3_bind_int64(s, 1, rowidOf(i));
            while (sqlite3_step(s) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = {
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                    sqlite3_column_int64(s, 2) == 1};
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

std::map<std::string, Stored> ScannedRows(const fs::path& file) {
    return ReadRows(file, "SELECT Key, String, IsUpdate FROM data_sync");
}

long long DenseRowid(int i) {
    return i + 1;
}

std::map<std::string, Stored> RowByRow(const fs::path& file,
                                       long long (*rowidOf)(int) = DenseRowid) {
    return ReadRows(file, "SELECT Key, String, IsUpdate FROM data_sync WHERE rowid = @R", rowidOf);
}

class StoreUtilsRepairTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }

    std::unique_ptr<StoreUtils<>> Open() { return Open(file); }
    static std::unique_ptr<StoreUtils<>> Open(const fs::path& at) {
        auto store = std::make_unique<StoreUtils<>>();
        InitStore(*store, at);
        return store;
    }

    // The store after a restart holds every row and tag of `expected`.
    static void ExpectHolds(const StoreUtils<>& store,
                            const std::map<std::string, Stored>& expected) {
        const auto tagged = store.GetUpdate();
        for (const auto& [key, row] : expected) {
            EXPECT_EQ(store.Get(key, std::string("missing")), row.value) << key;
            EXPECT_EQ(tagged.count(key), row.tagged ? 1u : 0u) << key;
        }
    }

    qxtest::TempDir dir;
    fs::path file = dir.path() / "store.db";
    fs::path aside = dir.path() / "store.db.damaged";
    qxtest::LogCapture log;
};

// Switches db to write-ahead logging that is never written back by itself,
// and creates the store's table in it.
void StartWalTable(Db& db) {
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("PRAGMA wal_autocheckpoint=0");
    db.Exec(
        "CREATE TABLE data_sync(Key TEXT PRIMARY KEY, Type INTEGER DEFAULT(0), Long "
        "INTEGER DEFAULT(0), Double REAL DEFAULT(0), String TEXT DEFAULT(''), Bytes BLOB "
        "DEFAULT(NULL), IsUpdate INTEGER DEFAULT(0))");
}

}  // namespace

// The load's scan stops at the first page that fails; the rebuilt table must
// hold every row that can still be read, found here row by row by rowid.
TEST_F(StoreUtilsRepairTest, ADamagedFileAtTheLoadIsMovedAsideAndRebuiltFromWhatCouldBeRead) {
    using Pages = std::function<std::vector<size_t>(const std::string&)>;
    using Nth = std::vector<size_t>;
    const struct {
        const char* name;
        void (*seed)(const fs::path&);
        Pages damage;
        long long (*rowidOf)(int) = DenseRowid;
    } cases[] = {
        {"the middle leaf", Seed, Leaves(13, [](size_t n) { return Nth{n / 2}; })},
        {"the first leaf", Seed, Leaves(13, [](size_t) { return Nth{0}; })},
        {"the last leaf", Seed, Leaves(13, [](size_t n) { return Nth{n - 1}; })},
        {"two leaves with one between", Seed,
         Leaves(13,
                [](size_t n) {
                    return Nth{n / 3, n / 3 + 2};
                })},
        {"two leaves and a leaf of the key index", Seed,
         [](const std::string& bytes) {
             auto pages = Leaves(13, [](size_t n) { return Nth{n / 3, n / 3 + 2}; })(bytes);
             pages.push_back(Leaves(10, [](size_t n) { return Nth{n / 2}; })(bytes).front());
             return pages;
         }},
        // The leaves of the close run lie between two damaged leaves whose
        // rowids span a thousand times more.
        {"the leaves around a close run of rowids", SeedSparse,
         [](const std::string& bytes) {
             return std::vector<size_t>{PageHolding(bytes, 1499), PageHolding(bytes, 1650)};
         },
         SparseRowid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        const fs::path folder = dir.path() / c.name;
        fs::create_directories(folder);
        const fs::path at = folder / "store.db";
        c.seed(at);
        DamagePages(at, c.damage);
        const auto readable = RowByRow(at, c.rowidOf);
        ASSERT_GT(readable.size(), 0u);
        ASSERT_LT(readable.size(), static_cast<size_t>(kRows));
        const std::string damaged = ReadFile(at);

        auto store = Open(at);
        EXPECT_EQ(log.Count(kRebuilt), 1u);
        EXPECT_EQ(store->GetAll().size(), readable.size());
        store->Set("after", std::string("set after the damage"), true);
        store->Set("k0", std::string("changed"), false);
        WaitCycles(*store);
        store->Dispose();
        store.reset();
        // The damaged file is kept beside, as it was, for recovery.
        EXPECT_TRUE(ReadFile(folder / "store.db.damaged") == damaged);

        log.Clear();
        store = Open(at);
        WaitCycles(*store);
        EXPECT_EQ(log.Count("malformed"), 0u);
        EXPECT_EQ(log.Count(kRebuilt), 0u);
        auto expected = readable;
        expected["after"] = {"set after the damage", true};
        expected["k0"] = {"changed", false};
        ExpectHolds(*store, expected);
        EXPECT_EQ(store->GetAll().size(), expected.size());
        store->Dispose();
    }
    // A scan of such a file stops well before the rows that can be read.
    Seed(file);
    DamagePages(file, cases[0].damage);
    EXPECT_LT(ScannedRows(file).size() + 1000, RowByRow(file).size());
}

// A write-ahead log left beside the file by another database (the store
// never uses one): SQLite would read its pages in place of the file's own.
// It is moved aside unread, with its index; a file in WAL mode keeps its log.
TEST_F(StoreUtilsRepairTest, AWriteAheadLogOfAnotherDatabaseBesideTheFileIsMovedAsideUnread) {
    Seed(file);
    const fs::path wal = file.string() + "-wal", shm = file.string() + "-shm";
    {
        // Another database in WAL mode, with the same table, its log not yet
        // written back: its log and index copied beside the store's file.
        const fs::path other = dir.path() / "other.db";
        Db db(other);
        StartWalTable(db);
        db.Exec("INSERT INTO data_sync (Key, Type, Long) VALUES ('intruder', 2, 1)");
        fs::copy_file(other.string() + "-wal", wal);
        fs::copy_file(other.string() + "-shm", shm);
    }
    const std::string walBytes = ReadFile(wal), shmBytes = ReadFile(shm);
    ASSERT_GT(walBytes.size(), 0u);

    auto store = Open();
    EXPECT_EQ(store->GetAll().size(), static_cast<size_t>(kRows));
    EXPECT_EQ(store->Get("intruder", 0), 0);
    EXPECT_EQ(log.Count("the write-ahead log beside it is another database's"), 1u);
    EXPECT_FALSE(log.Contains("was damaged"));
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_FALSE(fs::exists(shm));
    EXPECT_TRUE(ReadFile(wal.string() + ".damaged") == walBytes);
    EXPECT_TRUE(ReadFile(shm.string() + ".damaged") == shmBytes);
    store->Set("after", std::string("x"), true);
    store->Dispose();
    store.reset();

    log.Clear();
    store = Open();
    EXPECT_EQ(store->GetAll().size(), static_cast<size_t>(kRows) + 1);
    EXPECT_EQ(log.Count(kRebuilt), 0u);
    store->Dispose();
    store.reset();
    Db check(file);
    EXPECT_EQ(check.Scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(check.Scalar("PRAGMA journal_mode"), "delete");

    // A file in WAL mode (a game's own choice) is read with its log.
    const fs::path walFile = dir.path() / "wal.db";
    {
        Db db(walFile);
        StartWalTable(db);
        db.Exec("INSERT INTO data_sync (Key, Type, Long) VALUES ('in the log', 2, 1)");
        // Closed as a crash would leave it: the row is in the log alone.
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ASSERT_TRUE(fs::exists(walFile.string() + "-wal"));
    log.Clear();
    store = Open(walFile);
    EXPECT_EQ(store->Get("in the log", 0), 1);
    EXPECT_EQ(log.Count("write-ahead log"), 0u);
    store->Dispose();
}

TEST_F(StoreUtilsRepairTest, AFileThatIsNoDatabaseIsMovedAsideAndAFreshTableTakesItsPlace) {
    std::string junk;
    for (int i = 0; i < 400; ++i) junk += "this is not an SQLite file, line " + std::to_string(i);
    WriteFile(file, junk);

    auto store = Open();
    EXPECT_EQ(log.Count(kRebuilt), 1u);
    store->Set("a", 1, true);
    store->Set("b", 2.5, false);
    WaitCycles(*store);
    store->Dispose();
    store.reset();
    EXPECT_TRUE(ReadFile(aside) == junk);

    store = Open();
    EXPECT_EQ(store->Get("a", 0), 1);
    EXPECT_EQ(store->Get("b", 0.0), 2.5);
    EXPECT_EQ(store->GetUpdate().size(), 1u);
    store->Dispose();
    // A second damage finds the first name taken and keeps both.
    WriteFile(file, junk + "again");
    store = Open();
    store->Dispose();
    EXPECT_TRUE(ReadFile(aside) == junk);
    EXPECT_TRUE(ReadFile(dir.path() / "store.db.damaged-2") == junk + "again");
}

TEST_F(StoreUtilsRepairTest, DamageMetOnAWriteRebuildsTheTableFromTheWholeCacheOnce) {
    Seed(file);
    std::map<std::string, Stored> all;
    for (int i = 0; i < kRows; ++i) all["k" + std::to_string(i)] = {Value(i), i % 2 == 0};
    auto store = Open();
    ExpectHolds(*store, all);
    store->RemoveUpdate({"k0"});  // a tag changed in the cache only
    all["k0"].tagged = false;
    WaitCycles(*store);

    DamageAllButTheSchema(file);
    store->Set("later", std::string("set after the damage"), true);
    all["later"] = {"set after the damage", true};
    WaitCycles(*store, 3);
    EXPECT_EQ(log.Count(kRebuilt), 1u);
    // The failure is met once, not again at every cycle.
    const auto failures = log.Count("malformed");
    EXPECT_GE(failures, 1u);
    store->Set("last", std::string("x"), false);
    all["last"] = {"x", false};
    WaitCycles(*store);
    EXPECT_EQ(log.Count("malformed"), failures);
    store->Dispose();
    store.reset();
    EXPECT_TRUE(fs::exists(aside));

    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.size(), all.size());
    store = Open();
    ExpectHolds(*store, all);
    store->Dispose();
}

TEST_F(StoreUtilsRepairTest, ALockedFileOrARefusedWriteIsNoDamage) {
    Seed(file);
    auto store = Open();
    Db db(file);
    // A second writer holds the file for a while, then a trigger refuses a row.
    db.Exec("BEGIN EXCLUSIVE");
    store->Set("busy", 1, false);
    for (int i = 0; i < 4 && !log.Contains("database is locked"); ++i) WaitCycles(*store, 1);
    EXPECT_TRUE(log.Contains("database is locked"));
    db.Exec("ROLLBACK");
    db.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON data_sync WHEN NEW.Key = 'bad' BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
    store->Set("bad", 1, true);  // its own transaction: "busy" is not held back with it
    WaitCycles(*store);
    EXPECT_TRUE(log.Contains("refused"));
    store->Dispose();
    EXPECT_EQ(log.Count(kRebuilt), 0u);
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(Db(file).Rows().count("busy"), 1u);
}
