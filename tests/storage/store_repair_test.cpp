// The typed store on a database file that SQLite finds damaged or not a
// database: at the load and on a write. The file must be moved aside and a
// fresh table written from the cache, so that values set afterwards survive
// a restart.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// A file of kRows text rows, every second one tagged.
void Seed(const fs::path& file) {
    SqliteHelper seed(file.string());
    ASSERT_TRUE(seed.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                               SqliteDataEntity::DB_ValueType));
    ValueMap tagged, raw;
    for (int i = 0; i < kRows; ++i) (i % 2 ? raw : tagged)["k" + std::to_string(i)] = Value(i);
    ASSERT_TRUE(seed.InsertOrUpdateDataDic(tagged, true, 1000).empty());
    ASSERT_TRUE(seed.InsertOrUpdateDataDic(raw, false, 1000).empty());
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

// Overwrites the middle one of the table's leaf pages (type 13) with 0xFF
// after its type byte: rows before it in the table can still be read, the
// rest of the scan fails as "malformed".
void DamageMiddleLeaf(const fs::path& file) {
    std::string bytes = ReadFile(file);
    const size_t page = PageSize(bytes);
    std::vector<size_t> leaves;
    for (size_t at = page; at + page <= bytes.size(); at += page)
        if (bytes[at] == 13) leaves.push_back(at);
    ASSERT_GE(leaves.size(), 3u);
    const size_t at = leaves[leaves.size() / 2];
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + page), '\xff');
    WriteFile(file, bytes);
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

// The rows another reader gets from the file before the damage stops it.
std::map<std::string, Stored> ReadableRows(const fs::path& file) {
    std::map<std::string, Stored> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Key, String, IsUpdate FROM data_sync", -1, &s, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = {
                reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                sqlite3_column_int64(s, 2) == 1};
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

class StoreUtilsRepairTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }

    std::unique_ptr<StoreUtils<>> Open() {
        auto store = std::make_unique<StoreUtils<>>();
        InitStore(*store, file);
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

}  // namespace

TEST_F(StoreUtilsRepairTest, ADamagedFileAtTheLoadIsMovedAsideAndRebuiltFromWhatCouldBeRead) {
    Seed(file);
    DamageMiddleLeaf(file);
    const auto readable = ReadableRows(file);
    ASSERT_GT(readable.size(), 0u);
    ASSERT_LT(readable.size(), static_cast<size_t>(kRows));
    const std::string damaged = ReadFile(file);

    auto store = Open();
    EXPECT_EQ(log.Count(kRebuilt), 1u);
    EXPECT_EQ(store->GetAll().size(), readable.size());
    store->Set("after", std::string("set after the damage"), true);
    store->Set("k0", std::string("changed"), false);
    WaitCycles(*store);
    store->Dispose();
    store.reset();
    // The damaged file is kept beside, as it was, for recovery.
    EXPECT_TRUE(ReadFile(aside) == damaged);

    log.Clear();
    store = Open();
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
