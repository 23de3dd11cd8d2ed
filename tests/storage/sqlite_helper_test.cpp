/*
 * Exercises a key/value table kept in SQLite: the statement text built for its columns, single and
 * batched writes, reads by kind, and the refusal of names, types and values that do not fit. Tests
 * on the fixture start with a fresh folder, an open connection and a created table, because
 * statements before InitTable fail. The tests on names, damage and lifecycle set up their own
 * helper, since they vary those very steps. Results are judged by return values, captured log
 * lines and the statements SQLite reports through its trace hook, so log wording and exact SQL are
 * part of what is pinned down.
 */
#include "storage/sqlite_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage_test_util.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using Qx::Utils::Bytes;
using Qx::Utils::DataValue;
using Qx::Utils::ValueMap;
using Qx::Utils::Sqlite::InvalidCastError;
using Qx::Utils::Sqlite::SqliteDataEntity;
using Qx::Utils::Sqlite::SqliteError;
using Qx::Utils::Sqlite::SqliteHelper;
using storagetest::Db;

namespace {

// The text InitTable must send, compared as a whole string, so a blank added or dropped fails the
// test. Adjacent literals join with nothing between them; the blanks at the line ends belong to
// the statement.
const char* kDdl =
    "CREATE TABLE IF NOT EXISTS data_sync( Key TEXT PRIMARY KEY, Type INTEGER DEFAULT(0), Long "
    "INTEGER DEFAULT(0), Double REAL DEFAULT(0), String TEXT DEFAULT(''), Bytes BLOB "
    "DEFAULT(NULL), IsUpdate INTEGER DEFAULT(0)  ) ";

// Every statement text the connection starts, through SQLite's trace hook.
struct Trace {
    std::vector<std::string> statements;
    // Hands SQLite a raw pointer to this object. The Trace must therefore stay at its address, and
    // stay alive, for as long as the connection starts statements.
    void Attach(sqlite3* db) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void* self, void*, void* x) {
                // For this event SQLite passes the SQL with its parameters unexpanded, so matching
                // by prefix does not depend on bound values. The text is copied because the
                // pointer is not ours to keep after the callback.
                static_cast<Trace*>(self)->statements.push_back(static_cast<const char*>(x));
                return 0;
            },
            this);
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The comparison adds 0 or 1.
        for (const auto& s : statements) n += s.rfind(prefix, 0) == 0;
        return n;
    }
    // Rows inserted by each transaction, in order.
    std::vector<size_t> InsertsPerTransaction() const {
        // Walks the statements in order and remembers whether a transaction is open. BEGIN,
        // INSERT, INSERT, COMMIT, BEGIN, INSERT, COMMIT gives {2, 1}. One insert statement counts
        // as one row, which holds as long as the writer runs one statement per row.
        std::vector<size_t> out;
        bool open = false;
        for (const auto& s : statements) {
            // The comparison is exact: a transaction opened as BEGIN IMMEDIATE would go unnoticed.
            // The zero pushed here gives an empty transaction its own entry and makes back() valid
            // below.
            if (s == "BEGIN") open = true, out.push_back(0);
            if (s == "COMMIT" || s == "ROLLBACK") open = false;
            // Inserts outside a transaction are left out; without the check on open, back() could
            // be called on an empty vector.
            if (open && s.rfind("INSERT OR REPLACE", 0) == 0) ++out.back();
        }
        return out;
    }
};

class SqliteHelperTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on an
    // open connection and an existing table.
    void SetUp() override {
        platform::Log::SetConsole(false);
        ASSERT_TRUE(helper.Connect(file.string()));
        ASSERT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                     SqliteDataEntity::DB_ValueType));
    }

    // The order of these members matters. The path is built from dir, so dir must come first, and
    // helper comes last so that it is destroyed while the log capture and the folder still exist.
    qxtest::TempDir dir;
    std::filesystem::path file = dir.path() / "store.db";
    qxtest::LogCapture log;
    SqliteHelper helper;
};

}  // namespace

TEST(SqliteDataEntityTest, TextBuildersOverTheSevenColumns) {
    EXPECT_EQ(SqliteDataEntity::FormatDBValueName(), "Key,Type,Long,Double,String,Bytes,IsUpdate");
    EXPECT_EQ(SqliteDataEntity::FormatDBValueName2(),
              "@Key,@Type,@Long,@Double,@String,@Bytes,@IsUpdate");
    EXPECT_EQ(SqliteDataEntity::FormatDBValueName3(),
              "Key = excluded.Key,Type = excluded.Type,Long = excluded.Long,Double = "
              "excluded.Double,String = excluded.String,Bytes = excluded.Bytes,IsUpdate = "
              "excluded.IsUpdate");
    // The row number is appended to each parameter name, which keeps the parameters of several
    // rows apart within one statement.
    EXPECT_EQ(SqliteDataEntity::FormatDBValueName4(0),
              "@Key0,@Type0,@Long0,@Double0,@String0,@Bytes0,@IsUpdate0");
    EXPECT_EQ(SqliteDataEntity::FormatDBValueName4(12).substr(0, 14), "@Key12,@Type12");
    SqliteDataEntity fresh;
    EXPECT_EQ(fresh.KV.size(), 5u);
    EXPECT_TRUE(fresh.KV.at("Bytes").IsNull());
    // Null and other kinds yield no entity.
    EXPECT_FALSE(SqliteDataEntity::FormatSqliteDataEntity("k", DataValue(), true));
    // The exact type decides: a 16-bit integer is not widened to one of the integer kinds that a
    // row can hold.
    EXPECT_FALSE(SqliteDataEntity::FormatSqliteDataEntity("k", std::int16_t{3}, true));
    EXPECT_FALSE(
        SqliteDataEntity::FormatSqliteDataEntity("k", nlohmann::json::array({1, 2}), true));
}

TEST(SqliteHelperTraceTest, CreatesTheTableWithTheExactStatementOnce) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    SqliteHelper helper;
    ASSERT_TRUE(helper.Connect((dir.path() / "t.db").string()));
    Trace trace;
    // Attached after Connect, so statements run while connecting are not recorded and the list
    // below holds what InitTable alone sends.
    trace.Attach(helper.Connection());
    ASSERT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                 SqliteDataEntity::DB_ValueType));
    // Comparing the whole list also shows that InitTable sends nothing else, such as a query for
    // whether the table exists.
    ASSERT_EQ(trace.statements, std::vector<std::string>{kDdl});
    // This row is the witness for the second InitTable: had the table been dropped and created
    // again, the read below would give the fallback 0.
    ASSERT_TRUE(helper.SetInt("k", 7, false));
    // A second call on the existing table changes nothing.
    ASSERT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                 SqliteDataEntity::DB_ValueType));
    EXPECT_EQ(helper.GetInt("k", 0), 7);
}

TEST_F(SqliteHelperTest, BatchesOfAThousandRowsOneTransactionEach) {
    ValueMap pairs;
    // Starting at 10000 gives all keys the same number of digits, so their text order is their
    // numeric order.
    for (int i = 0; i < 2500; ++i) pairs["k" + std::to_string(10000 + i)] = std::int64_t{i};
    // Values that no column holds are skipped and count towards no batch.
    pairs["a-null"] = DataValue();
    pairs["a-list"] = nlohmann::json::array({1, 2});
    pairs["a-map"] = nlohmann::json::object({{"x", 1}});
    Trace trace;
    trace.Attach(helper.Connection());
    // The result lists the keys that failed. It is empty although three values were skipped, so a
    // skipped value is not reported as a failure.
    EXPECT_TRUE(helper.InsertOrUpdateDataDic(pairs, true, 1000).empty());
    // 2500 storable rows in batches of 1000 leave 500 for the last. If the three skipped values
    // took up places, some transaction would show fewer inserts than this, for example 997 in the
    // first.
    EXPECT_EQ(trace.InsertsPerTransaction(), (std::vector<size_t>{1000, 1000, 500}));
    EXPECT_EQ(trace.Count("COMMIT"), 3u);
    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.size(), 2500u);
    EXPECT_EQ(rows.count("a-null"), 0u);
    // The last pair is i = 2499, hence 10000 + 2499; its tag 1 comes from the true passed to the
    // batch call.
    EXPECT_EQ(rows.at("k12499").isUpdate, 1);

    // batchCount 0: everything in one transaction.
    trace.statements.clear();
    helper.InsertOrUpdateDataDic(pairs, false, 0);
    EXPECT_EQ(trace.InsertsPerTransaction(), (std::vector<size_t>{2500}));
}

// The batch writer binds the cells straight from the pairs; each row must be
// the one an entity of FormatSqliteDataEntity writes, in all seven columns.
TEST_F(SqliteHelperTest, BatchRowsEqualEntityRowsInEveryColumn) {
    // One value for each kind, plus the two empty ones. The 64-bit value, 1 shifted by 40, would
    // be lost if it passed through 32 bits, and the empty array and empty text must not turn into
    // NULL.
    const ValueMap pairs = {{"b", true},
                            {"i", std::int32_t{-7}},
                            {"l", std::int64_t{1} << 40},
                            {"f", 0.1f},
                            {"d", 0.1},
                            {"s", std::string("h\u00e9llo \u4e16")},
                            {"y", Bytes{0, 255}},
                            {"e", Bytes{}},
                            {"t", std::string()}};
    // Nine rows in batches of four make 4, 4 and 1, so the comparison covers full batches as well
    // as a short last one.
    EXPECT_TRUE(helper.InsertOrUpdateDataDic(pairs, true, 4).empty());
    SqliteHelper other;
    ASSERT_TRUE(other.Connect((dir.path() / "entities.db").string()));
    ASSERT_TRUE(other.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                SqliteDataEntity::DB_ValueType));
    // Dereferencing the result needs a value of a storable kind; a null or a list in pairs would
    // yield no entity to dereference.
    for (const auto& [key, value] : pairs)
        ASSERT_TRUE(
            other.InsertOrUpdateData(*SqliteDataEntity::FormatSqliteDataEntity(key, value, true)));
    other.Dispose();
    // quote() writes each cell as an SQL literal, which keeps NULL, an empty text and an empty
    // blob apart. It is also needed because joining with a bare NULL makes the whole row NULL, and
    // group_concat leaves such rows out. The sorted inner query fixes the row order.
    const std::string dump =
        "SELECT group_concat(Key || '|' || Type || '|' || quote(Long) || '|' || quote(Double) || "
        "'|' "
        "|| quote(String) || '|' || quote(Bytes) || '|' || IsUpdate, ';') FROM "
        "(SELECT * FROM data_sync ORDER BY Key)";
    const std::string batch = Db(file).Scalar(dump);
    // Equal dumps alone could hide a mistake shared by both writers, so the text is also spelled
    // out below. There, true is type 1 with Long 1, and 0.1f shows the digits it has once widened
    // to a double.
    EXPECT_EQ(batch, Db(dir.path() / "entities.db").Scalar(dump));
    // Unused columns keep their defaults; an empty array is an empty blob, not NULL.
    EXPECT_EQ(batch,
              "b|1|1|0.0|''|NULL|1;d|5|0|0.1|''|NULL|1;e|7|0|0.0|''|X''|1;"
              "f|4|0|1.00000001490116119384e-01|''|NULL|1;i|2|-7|0.0|''|NULL|1;"
              "l|3|1099511627776|0.0|''|NULL|1;s|6|0|0.0|'h\u00e9llo \u4e16'|NULL|1;"
              "t|6|0|0.0|''|NULL|1;y|7|0|0.0|''|X'00FF'|1");
}

TEST_F(SqliteHelperTest, AFailedBatchRollsBackOnlyItselfAndReportsItsKeys) {
    // The second batch (k1000 to k1999) hits a row the table refuses.
    Db(file).Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON data_sync WHEN NEW.Key = 'k1500' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ValueMap pairs;
    for (int i = 0; i < 2500; ++i) {
        char key[8];
        // Padding to four digits makes text order equal numeric order, so the batches are k0000 to
        // k0999, k1000 to k1999 and k2000 to k2499. The longest key takes six bytes with its
        // terminator.
        std::snprintf(key, sizeof key, "k%04d", i);
        pairs[key] = i;
    }
    // Only k1500 is refused, but its whole batch is undone, so all 1000 keys of that batch come
    // back as failed.
    auto failed = helper.InsertOrUpdateDataDic(pairs, false, 1000);
    ASSERT_EQ(failed.size(), 1000u);
    EXPECT_EQ(failed.front(), "k1000");
    EXPECT_EQ(failed.back(), "k1999");
    auto rows = Db(file).Rows();
    // 2500 less the 1000 rolled back. The checks on k0999 and k2000 show that the batch before
    // stays committed and that the batch after is still tried.
    EXPECT_EQ(rows.size(), 1500u);
    EXPECT_EQ(rows.count("k0999"), 1u);
    EXPECT_EQ(rows.count("k1000"), 0u);
    EXPECT_EQ(rows.count("k2000"), 1u);
    // One line for the failed batch, not one for each of its keys.
    EXPECT_EQ(log.Count("InsertOrUpdateDataListTransactionARMv7 refused"), 1u);
}

TEST_F(SqliteHelperTest, TypedSettersAndGettersOverTheKinds) {
    // A bool is stored as the integer 1 under type 1, and the untyped reads below give it back as
    // a 64-bit integer, not as a bool.
    ASSERT_TRUE(helper.SetBool("k", true, true));
    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.at("k").type, 1);
    EXPECT_EQ(rows.at("k").value, DataValue(std::int64_t{1}));
    EXPECT_EQ(rows.at("k").isUpdate, 1);
    auto updated = helper.GetAllUpdateDic(1);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated.at("k"), DataValue(std::int64_t{1}));
    EXPECT_TRUE(helper.GetAllUpdateDic(0).empty());

    helper.SetFloat("f", 0.1f, false);
    // The REAL column holds the float widened to a double, about 0.10000000149, so comparing with
    // the double 0.1 would fail. Narrowing it again gives back exactly 0.1f.
    EXPECT_EQ(helper.GetDouble("f", 0), static_cast<double>(0.1f));
    EXPECT_EQ(helper.GetFloat("f", 0), 0.1f);
    helper.SetString("s", "héllo 世界", false);
    EXPECT_EQ(helper.GetString("s", "d"), "héllo 世界");
    helper.SetBytes("b", Bytes{0, 1, 255}, false);
    EXPECT_EQ(helper.GetBytes("b", {}), (Bytes{0, 1, 255}));
    helper.SetBytes("empty", Bytes{}, false);
    // The fallback differs from the stored value on purpose: only then can a stored empty array be
    // told from a missing row.
    EXPECT_EQ(helper.GetBytes("empty", Bytes{9}), Bytes{});
    helper.SetLong("big", std::int64_t{1} << 40, false);
    EXPECT_EQ(helper.GetLong("big", 0), std::int64_t{1} << 40);
    EXPECT_EQ(helper.GetInt("missing", 42), 42);
    EXPECT_FALSE(helper.GetData("missing", "Long"));

    // A row of another kind gives its column as written.
    EXPECT_EQ(helper.GetLong("s", 5), 0);
    // The fallback is true, yet the answer is false: the row exists, so its Long column with the
    // default 0 decides. Fallbacks serve only when there is no row.
    EXPECT_FALSE(helper.GetBool("s", true));
    EXPECT_EQ(helper.GetString("big", "d"), "");
    EXPECT_EQ(helper.GetDouble("s", 5), 0.0);
    EXPECT_TRUE(log.Texts().empty() || !log.Contains("Get"));
}

TEST_F(SqliteHelperTest, GetBytesOfARowOfAnotherKindRaisesAnInvalidCast) {
    helper.SetInt("i", 3, false);
    helper.SetString("s", "abc", false);
    helper.SetBytes("empty", Bytes{}, false);
    Db(file).Exec("INSERT INTO data_sync (Key, Type, Bytes) VALUES ('null-bytes', 7, NULL)");
    // The Bytes cell of each is NULL (or, written by another program, a text).
    Db(file).Exec("INSERT INTO data_sync (Key, Type, Bytes) VALUES ('text-bytes', 7, 'abc')");
    // The fallback must not stand in for a row that exists, so each of these throws instead of
    // returning Bytes{7}. A BLOB column converts nothing, which is why the inserted 'abc' stays a
    // text.
    for (const char* key : {"i", "s", "null-bytes", "text-bytes"})
        EXPECT_THROW(helper.GetBytes(key, Bytes{7}), InvalidCastError) << key;
    // SQLite returns a null pointer for an empty blob just as for NULL, so telling the two apart
    // takes the cell's type and not the pointer alone.
    EXPECT_EQ(helper.GetBytes("empty", Bytes{7}), Bytes{});
    EXPECT_EQ(helper.GetBytes("missing", Bytes{7}), Bytes{7});
    // The other getters still give the row's column as written.
    EXPECT_EQ(helper.GetString("i", "d"), "");
    EXPECT_EQ(helper.GetLong("s", 5), 0);
}

// A length past 2 GiB must reach SQLite whole: cut to an int it named another
// length (here up to the NUL at offset 100), and the text was stored cut.
// The one text of 2 GiB serves both ways in: the typed setter, and a row of
// its own (moved in, not copied) through the binding of its cells.
TEST_F(SqliteHelperTest, ATextLongerThan2GiBIsRefusedNotCut) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a 2 GiB text under a sanitizer's shadow memory";
#endif
    // The length is 2147483658. Cut to a signed 32-bit int it becomes -2147483638, and SQLite
    // takes a negative length to mean that the text ends at its first NUL.
    std::string text((std::size_t{1} << 31) + 10, 'x');
    text[100] = '\0';
    EXPECT_FALSE(helper.SetString("big", text, false));
    SqliteDataEntity row;
    row.KV["Key"] = std::string("big row");
    row.KV["Type"] = std::int64_t{6};
    row.KV["String"] = std::move(text);
    EXPECT_FALSE(helper.InsertOrUpdateData(row));
    // Replacing the entity drops its hold on the 2 GiB text before the checks below read the
    // table.
    row = SqliteDataEntity();
    // One line for the setter and one for the entity: both ways in must end in SQLite's own
    // refusal.
    EXPECT_EQ(log.Count("InsertOrUpdateData string or blob too big"), 2u);
    EXPECT_TRUE(Db(file).Rows().empty());
    EXPECT_EQ(helper.GetString("big", "none"), "none");
}

TEST_F(SqliteHelperTest, CanHoldOnlyWhatARowCanBeWrittenAndReadBackAs) {
    // A low limit stands for SQLite's 1,000,000,000 bytes.
    sqlite3_limit(helper.Connection(), SQLITE_LIMIT_LENGTH, 1000);
    // The limit covers the whole stored row, not just one value. A text of 1000 is no longer than
    // the limit by itself, but goes past it together with its key and the row header, and so do
    // 500 and 500. A text of 900 leaves room for the rest.
    const struct {
        const char* name;
        std::string key;
        DataValue value;
        bool holds;
    } cases[] = {
        {"a text within the limit", "k", std::string(900, 'x'), true},
        {"a text past it", "k", std::string(1000, 'x'), false},
        {"a key past it", std::string(1000, 'k'), 1, false},
        {"a key and a text that pass it together", std::string(500, 'k'), std::string(500, 'x'),
         false},
        {"bytes past it", "k", Bytes(1000, 1), false},
        {"an empty text", "k", std::string(), true},
        {"0.1f", "k", 0.1f, true},
        {"an infinity", "k", std::numeric_limits<double>::infinity(), true},
        {"a NaN double", "k", std::numeric_limits<double>::quiet_NaN(), false},
        {"a NaN float", "k", std::numeric_limits<float>::quiet_NaN(), false},
        {"null", "k", DataValue(), false},
        {"a 16-bit integer", "k", std::int16_t{3}, false},
        {"a JSON node", "k", nlohmann::json::object({{"a", 1}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must agree with what a real write does, which is tried next. Callers can then
        // ask first instead of finding out from a failed write.
        EXPECT_EQ(helper.CanHold(c.key, c.value), c.holds);
        // What it can hold is written; what it cannot is not, or fails.
        const bool written = helper.InsertOrUpdateDataDic({{c.key, c.value}}, false, 10).empty() &&
                             helper.GetAllDataDic().count(c.key) == 1;
        // Both halves of the condition are needed. A null, a 16-bit integer or a JSON node is
        // skipped without being reported as failed, so an empty failure list alone would count it
        // as written.
        EXPECT_EQ(written, c.holds);
        // The cases share the key k; a row left over from one case would make the next look
        // written.
        helper.ClearAll();
    }
    // A NaN is not written as a NULL that no load could read back.
    EXPECT_FALSE(helper.SetDouble("nan", std::numeric_limits<double>::quiet_NaN(), false));
    EXPECT_FALSE(helper.SetFloat("nan", std::numeric_limits<float>::quiet_NaN(), false));
    EXPECT_TRUE(helper.GetAllData().empty());
    // This is the text logged for a row that cannot be read back, so its absence shows that no
    // such row was stored.
    EXPECT_FALSE(log.Contains("unknow data"));
}

TEST_F(SqliteHelperTest, GetIntRaisesAnOverflowForAStoredNumberOutside32Bits) {
    // Held in 64 bits so that max + 1 and min - 1 below are the real neighbours, 2147483648 and
    // -2147483649, and not an overflow in the test itself.
    const std::int64_t max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t min = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int64_t stored;
        bool fits;
    } cases[] = {{max, true},
                 {min, true},
                 {max + 1, false},
                 {min - 1, false},
                 {std::int64_t{1} << 40, false},
                 {std::numeric_limits<std::int64_t>::min(), false}};
    for (const auto& c : cases) {
        // Each case overwrites the same row, so the getter sees just the number under test.
        ASSERT_TRUE(helper.SetLong("n", c.stored, false));
        if (c.fits) {
            EXPECT_EQ(helper.GetInt("n", -1), c.stored);
        } else {
            // Neither the fallback nor a cut number may come back. The low 32 bits of 1 shifted by
            // 40 are all zero, so a plain cast would quietly give 0.
            EXPECT_THROW(helper.GetInt("n", -1), std::overflow_error) << c.stored;
            // The 64-bit getter still reads it.
            EXPECT_EQ(helper.GetLong("n", -1), c.stored);
        }
    }
    EXPECT_EQ(helper.GetInt("missing", -1), -1);
}

TEST_F(SqliteHelperTest, ForeignRowsAreSkippedWithOneLineEach) {
    helper.SetInt("good", 1, false);
    Db db(file);
    // Four ways for a row to be unreadable: two type numbers that match no kind, a text in an
    // integer column, which SQLite keeps as text because it is no number, and a NULL where type 6
    // needs a text.
    db.Exec("INSERT INTO data_sync (Key, Type) VALUES ('zero', 0)");
    db.Exec("INSERT INTO data_sync (Key, Type) VALUES ('nine', 9)");
    db.Exec("INSERT INTO data_sync (Key, Type, Long) VALUES ('text-in-long', 2, 'abc')");
    db.Exec("INSERT INTO data_sync (Key, Type, String) VALUES ('null-text', 6, NULL)");
    auto all = helper.GetAllDataDic();
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(all.count("good"), 1u);
    for (const char* key : {"zero", "nine", "text-in-long", "null-text"})
        EXPECT_EQ(log.Count(std::string("GetAllData unknow data ") + key), 1u) << key;
    // Cleared so that the count for nine below comes from the load by keys alone; that load skips
    // the same rows but logs under its own prefix.
    log.Clear();
    EXPECT_EQ(helper.GetDataDic({"good", "nine"}).size(), 1u);
    EXPECT_EQ(log.Count("GetDataList unknow data nine"), 1u);
}

TEST_F(SqliteHelperTest, TagsRemovalAndClear) {
    helper.SetInt("a", 1, true);
    helper.SetInt("b", 2, true);
    // Keys without a row change nothing and write no error line.
    EXPECT_TRUE(helper.SetUpdateTag({"x", "y"}, 0, 1));
    EXPECT_TRUE(log.Count("Error") == 0);
    EXPECT_TRUE(helper.SetUpdateTag({"a", "b", "x"}, 0, 2));
    EXPECT_TRUE(helper.GetAllUpdate(1).empty());

    // Removing a key without a row counts as success; only the log line tells the two outcomes
    // apart.
    EXPECT_TRUE(helper.RemoveValueForKey("missing"));
    EXPECT_TRUE(log.Contains("No record found with ID missing"));
    EXPECT_TRUE(helper.RemoveValueForKey("a"));
    EXPECT_TRUE(log.Contains("Record with ID a deleted successfully."));
    helper.SetInt("c", 3, false);
    // Three keys are passed but the logged number is 2: it counts deleted rows, not requested
    // keys.
    EXPECT_TRUE(helper.RemoveValuesForKeys({"b", "c", "nope"}));
    EXPECT_TRUE(log.Contains("2 records deleted."));
    helper.SetInt("d", 4, false);
    EXPECT_TRUE(helper.ClearAll());
    EXPECT_TRUE(log.Contains("Table data_sync deleted successfully."));
    // Despite the wording of the log line the table itself remains and only its rows are gone;
    // without a table GetAllKeys would throw.
    EXPECT_TRUE(helper.GetAllKeys().empty());
}

TEST_F(SqliteHelperTest, KeysWithBlanksQuotesAndBracketsAreOrdinaryKeys) {
    // Each key would break or change a statement if it were pasted into the SQL unescaped: the
    // quote would end a literal, and the bracket and semicolon would start the DROP.
    const std::vector<std::string> keys = {
        "a b", "it's", "\"q\"", "[x]", "(y); DROP TABLE data_sync;--", "ключ"};
    for (size_t i = 0; i < keys.size(); ++i) helper.SetInt(keys[i], static_cast<int>(i), false);
    // Read back only after all writes, so two keys that fell onto one row would show up as the
    // earlier one returning the later number.
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(helper.GetInt(keys[i], -1), static_cast<int>(i));
    EXPECT_EQ(helper.GetAllKeys().size(), keys.size());
    EXPECT_EQ(helper.GetDataDic(keys).size(), keys.size());
    for (const auto& k : keys) EXPECT_TRUE(helper.RemoveValueForKey(k));
    EXPECT_TRUE(helper.GetAllKeys().empty());
}

TEST_F(SqliteHelperTest, LongKeyListsAreSplitBelowTheParameterLimit) {
    std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) {
        keys.push_back("k" + std::to_string(i));
        ASSERT_TRUE(helper.SetInt(keys.back(), i, false));
    }
    // Lowered after the writes: a single row's upsert binds more than five.
    sqlite3_limit(helper.Connection(), SQLITE_LIMIT_VARIABLE_NUMBER, 5);
    // At one parameter per key, twelve keys under a limit of five need at least three statements;
    // the caller still gets a single list.
    EXPECT_EQ(helper.GetDataList(keys).size(), 12u);
    Trace trace;
    trace.Attach(helper.Connection());
    EXPECT_TRUE(helper.RemoveValuesForKeys(keys));
    // One total over all parts of the split removal, not a line for each part.
    EXPECT_TRUE(log.Contains("12 records deleted."));
    EXPECT_EQ(trace.Count("BEGIN"), 1u);  // one removal, all or nothing
    EXPECT_TRUE(helper.GetAllKeys().empty());
    EXPECT_FALSE(log.Contains("too many SQL variables"));
}

TEST(SqliteHelperNamesTest, NamesThatReachSqlTextAreChecked) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    SqliteHelper helper((dir.path() / "n.db").string());
    const auto& names = SqliteDataEntity::DB_ValueName;
    const auto& types = SqliteDataEntity::DB_ValueType;
    // SQLite reserves names that begin with sqlite_ for itself, in upper or lower case alike, so
    // the second spelling must be refused too.
    EXPECT_FALSE(helper.InitTable("sqlite_master", names, types));
    EXPECT_FALSE(helper.InitTable("SQLITE_mine", names, types));
    EXPECT_FALSE(helper.InitTable("t", {"Key"}, {"TEXT); DROP TABLE t; --"}));
    EXPECT_EQ(log.Count("InitTable "), 3u);
    ASSERT_TRUE(helper.InitTable("data_sync", names, types));
    helper.SetString("k", "v", false);
    // A column name cannot be a bound parameter and has to enter the statement text, so GetData
    // accepts known columns and turns down everything else.
    EXPECT_FALSE(helper.GetData("k", "String FROM data_sync --"));
    EXPECT_TRUE(log.Contains("GetData unknown column"));
    EXPECT_EQ(helper.GetData("k", "String"), std::optional<DataValue>(std::string("v")));

    // Names are quoted: one that reads as SQL is the name of a table or a
    // column like any other, and the statement around it stays as it is.
    const std::string odd = "data_sync(Key TEXT); DROP TABLE data_sync; --";
    // A later InitTable also points the helper at the new table: the writes and reads that follow
    // go there and no longer to data_sync.
    ASSERT_TRUE(helper.InitTable(odd, names, types));
    ASSERT_TRUE(helper.SetString("k", "in the odd table", false));
    EXPECT_EQ(helper.GetString("k", ""), "in the odd table");
    std::vector<std::string> withOddColumn = names;
    withOddColumn.push_back("Evil TEXT); --");
    std::vector<std::string> withOddType = types;
    withOddType.push_back("TEXT");
    ASSERT_TRUE(helper.InitTable("t", withOddColumn, withOddType));
    Db db(dir.path() / "n.db");
    EXPECT_EQ(
        db.Scalar("SELECT COUNT(*) FROM pragma_table_info('t') WHERE name = 'Evil TEXT); --'"),
        "1");
    // Had the odd name run as SQL, its DROP would have taken this row along. The value v also
    // shows that the second write of k did not land in data_sync.
    EXPECT_EQ(db.Rows().at("k").value, DataValue(std::string("v")));
    EXPECT_EQ(db.Rows("\"" + odd + "\"").at("k").value, DataValue(std::string("in the odd table")));
}

TEST(SqliteHelperNamesTest, AGameModuleCreatesItsOwnLayout) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    const auto path = dir.path() / "own.db";
    SqliteHelper helper(path.string());
    // The seven columns with types and constraints of the module's own, and
    // columns of its own: keyword names, blanks, quotes.
    std::vector<std::string> names = SqliteDataEntity::DB_ValueName;
    // Matched to names by position. Commas, semicolons, dashes and brackets are allowed here
    // because they sit inside quotes or balanced brackets, and the CHECK refers to the tag column
    // by its name.
    std::vector<std::string> types = {"TEXT PRIMARY KEY NOT NULL",
                                      "INTEGER NOT NULL DEFAULT(0)",
                                      "INTEGER",
                                      "REAL DEFAULT(0.5)",
                                      "TEXT DEFAULT('a, b; c -- d')",
                                      "BLOB",
                                      "INTEGER DEFAULT(0) CHECK(IsUpdate IN (0, 1))"};
    // Name and type are pushed together to keep both lists the same length and in step. An empty
    // type is valid, since SQLite lets a column go without one.
    for (auto [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"Order", "NUMERIC(10, 2)"},
             {"created at", "TEXT DEFAULT (datetime('now'))"},
             {"say \"hi\"", ""},
             {"[x]", "VARCHAR(16) COLLATE NOCASE"}}) {
        names.push_back(name);
        types.push_back(type);
    }
    // The part after << is evaluated only if the assertion fails, so back() is not called on an
    // empty log when the table is created.
    ASSERT_TRUE(helper.InitTable("game items", names, types)) << log.Texts().back();
    ASSERT_TRUE(helper.SetString("it's", "名前", true));
    ASSERT_TRUE(helper.SetInt("n", 3, false));
    EXPECT_EQ(helper.GetString("it's", ""), "名前");
    EXPECT_EQ(helper.GetAllUpdateDic(1).size(), 1u);
    EXPECT_EQ(helper.GetAllKeys().size(), 2u);
    EXPECT_TRUE(helper.RemoveValuesForKeys({"n"}));
    EXPECT_TRUE(helper.ClearAll());
    EXPECT_TRUE(log.Contains("Table game items deleted successfully."));
    EXPECT_FALSE(log.Contains("InitTable"));

    Db db(path);
    // The seven columns of the store plus the four added here.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM pragma_table_info('game items')"), "11");
    EXPECT_EQ(db.Scalar("SELECT type FROM pragma_table_info('game items') WHERE name = 'Order'"),
              "NUMERIC(10, 2)");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM pragma_table_info('game items') WHERE name = "
                        "'say \"hi\"'"),
              "1");
    // A second call on the existing table changes nothing.
    ASSERT_TRUE(helper.InitTable("game items", names, types));
}

TEST(SqliteHelperNamesTest, TypesThatReachOutsideTheirColumnAreRefused) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    const auto path = dir.path() / "r.db";
    SqliteHelper helper(path.string());
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Key", "TEXT); DROP TABLE t; --"},
        {"Key", "TEXT, Evil TEXT"},
        {"Key", "TEXT -- the rest is gone"},
        {"Key", "TEXT /* open"},
        {"Key", "TEXT /*/ open"},
        {"Key", "TEXT /* closed */ /* open"},
        {"Key", "TEXT /* a */, Evil TEXT"},
        {"Key", "TEXT -- up to a line break\n, Evil TEXT"},
        {"Key", std::string("TEXT /* \0 */", 13)},
        {"Key", "TEXT DEFAULT('open"},
        {"Key", "TEXT DEFAULT(\"open"},
        {"Key", "TEXT ("},
        {"Key", "TEXT )"},
        {"Key", "TEXT ) , (Evil"},
        {"Key", "TEXT; DELETE FROM t"},
        {"Key", std::string("TEXT\0 DEFAULT 1", 15)},
        {"", "TEXT"},
        {std::string("a\0b", 3), "TEXT"},
    };
    for (const auto& [name, type] : refused)
        EXPECT_FALSE(helper.InitTable("t", {name}, {type})) << name << " " << type;
    EXPECT_EQ(log.Count("InitTable "), refused.size());
    // The refusal comes before anything is created: no table of any name is left in the schema.
    EXPECT_EQ(Db(path).Scalar("SELECT COUNT(*) FROM sqlite_master"), "0");
}

// A closed comment cannot reach outside its column: what it holds (commas,
// quotes, brackets, the other kind of comment) is not read as SQL.
TEST(SqliteHelperNamesTest, TypesWithClosedCommentsAreAccepted) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    const auto path = dir.path() / "c.db";
    SqliteHelper helper(path.string());
    std::vector<std::string> names = SqliteDataEntity::DB_ValueName;
    std::vector<std::string> types = SqliteDataEntity::DB_ValueType;
    // Positions 4, 5 and 6 are String, Bytes and IsUpdate in the column order.
    types[4] = "TEXT /* note */";
    types[5] = "BLOB /* it's, (a -- note */ DEFAULT(NULL)";
    types[6] = "INTEGER -- the change tag /* ( '\n DEFAULT(/* none */ 0)";
    names.push_back("Note");
    types.push_back("TEXT /**/");
    ASSERT_TRUE(helper.InitTable("data_sync", names, types)) << log.Texts().back();
    ASSERT_TRUE(helper.SetString("k", "v", true));
    EXPECT_EQ(helper.GetString("k", ""), "v");
    EXPECT_EQ(helper.GetAllUpdateDic(1).size(), 1u);
    Db db(path);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM pragma_table_info('data_sync')"), "8");
    // Leaves IsUpdate out, so the 0 read next can come only from the DEFAULT behind the line
    // comment; had that been swallowed, the cell would be NULL.
    db.Exec("INSERT INTO data_sync (Key, Type) VALUES ('defaults', 2)");
    EXPECT_EQ(db.Scalar("SELECT IsUpdate FROM data_sync WHERE Key = 'defaults'"), "0");
    EXPECT_FALSE(log.Contains("InitTable"));
}

TEST(SqliteHelperDamageTest, OnlyADamagedFileOrOneThatIsNoDatabaseMarksTheConnection) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    const auto path = dir.path() / "d.db";
    SqliteHelper helper(path.string());
    ASSERT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                 SqliteDataEntity::DB_ValueType));
    ASSERT_TRUE(helper.SetInt("k", 1, false));
    // A second writer holding the file, and a refused row: failures, no damage.
    sqlite3_busy_timeout(helper.Connection(), 0);
    {
        Db other(path);
        // An exclusive transaction keeps other connections from writing. With the busy timeout at
        // 0 the helper's write fails at once instead of waiting for the lock.
        other.Exec("BEGIN EXCLUSIVE");
        EXPECT_FALSE(helper.SetInt("k", 2, false));
        EXPECT_TRUE(log.Contains("database is locked"));
        // The lock has to go first, so that the next failure comes from the trigger and not from a
        // locked file.
        other.Exec("ROLLBACK");
        other.Exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON data_sync BEGIN SELECT RAISE(ABORT, "
            "'refused'); END");
    }
    EXPECT_FALSE(helper.SetInt("k", 3, false));
    EXPECT_FALSE(helper.IsDamaged());
    // Closed before the file is overwritten, so the old connection does not go on working over
    // replaced content.
    helper.Close();

    // Not a database: the first statement says so.
    {
        std::ofstream junk(path, std::ios::binary | std::ios::trunc);
        junk << std::string(8192, 'j');
    }
    // Connecting still succeeds, because SQLite opens a file without reading its header until a
    // statement needs it. Damage can therefore be known only after the first statement.
    ASSERT_TRUE(helper.Connect(path.string()));
    EXPECT_FALSE(helper.IsDamaged());
    EXPECT_FALSE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                  SqliteDataEntity::DB_ValueType));
    EXPECT_TRUE(helper.IsDamaged());
    EXPECT_TRUE(helper.GetAllData().empty());
    // The mark outlasts later calls on the same connection; a failed read does not reset it.
    EXPECT_TRUE(helper.IsDamaged());
    // A new connection starts unmarked.
    std::filesystem::remove(path);
    ASSERT_TRUE(helper.Connect(path.string()));
    EXPECT_FALSE(helper.IsDamaged());
    EXPECT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                 SqliteDataEntity::DB_ValueType));
}

TEST(SqliteHelperLifecycleTest, StatementsBeforeInitTableFailWithoutACrash) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    SqliteHelper helper((dir.path() / "x.db").string());
    // Each call reports the missing table in its own way: writes return false, the batch call
    // lists its key as failed, and a typed getter gives its fallback.
    EXPECT_FALSE(helper.SetInt("k", 1, false));
    EXPECT_FALSE(helper.InsertOrUpdateDataListTransaction(
        {*SqliteDataEntity::FormatSqliteDataEntity("k", 1, false)}));
    EXPECT_EQ(helper.InsertOrUpdateDataDic({{"k", 1}}, false, 10).size(), 1u);
    EXPECT_TRUE(helper.GetAllData().empty());
    EXPECT_EQ(helper.GetInt("k", 9), 9);
    EXPECT_FALSE(helper.SetUpdateTagBatchTransaction({"k"}, 1));
    EXPECT_FALSE(helper.ClearAll());
    // Throws where GetAllData returns an empty list, so callers of GetAllKeys can tell a failure
    // from an empty table.
    EXPECT_THROW(helper.GetAllKeys(), SqliteError);
    EXPECT_TRUE(log.Contains("InsertOrUpdateData "));
    EXPECT_TRUE(log.Contains("Error SetUpdateTagBatchTransactionLower key: k"));

    // Close keeps the instance usable; Dispose acts once.
    ASSERT_TRUE(helper.InitTable("data_sync", SqliteDataEntity::DB_ValueName,
                                 SqliteDataEntity::DB_ValueType));
    helper.Close();
    EXPECT_FALSE(helper.SetInt("k", 1, false));
    ASSERT_TRUE(helper.Connect((dir.path() / "x.db").string()));
    // Works without another InitTable: the table is in the file, and the helper still knows its
    // name after Close and Connect.
    EXPECT_TRUE(helper.SetInt("k", 1, false));
    helper.Dispose();
    helper.Dispose();
    EXPECT_FALSE(helper.IsOpen());
    EXPECT_TRUE(log.Contains((dir.path() / "x.db").string() + " " + sqlite3_libversion()));
}

TEST(SqliteHelperLifecycleTest, ConnectFailureIsLoggedAndGetInstanceIsShared) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    qxtest::LogCapture log;
    SqliteHelper helper;
    EXPECT_FALSE(helper.Connect(dir.path().string()));  // a folder
    EXPECT_TRUE(log.Contains("SqliteConnection "));
    EXPECT_EQ(&SqliteHelper::GetInstance(), &SqliteHelper::GetInstance());
    // The shared instance opens no file by itself. The check depends on no other test in the same
    // process having connected it.
    EXPECT_FALSE(SqliteHelper::GetInstance().IsOpen());
}
