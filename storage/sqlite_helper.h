#pragma once
// SqliteHelper: typed values under text keys in one table of an SQLite
// database file (one row per key, the columns of SqliteDataEntity), with a
// change tag per row (IsUpdate) that cloud save uses to find values still to
// be uploaded. Every statement goes through the one command object created by
// InitTable, with values bound as named parameters; batches run in
// transactions. Database failures are caught and written to the error log
// (only GetAllKeys lets them through); the writers return false for a failed
// write. Table and column names reach SQL text quoted, and long key lists
// are split below SQLite's parameter limit. A statement that fails because the
// file is damaged or is no database marks the connection (IsDamaged), so that
// its owner can move the file aside and start a fresh one, after reading what
// is still readable (GetAllReadableData); one that fails because another
// connection holds the file says so (IsLocked): that is no damage.
//
// Threading: an instance is not safe for concurrent use (one command object
// with one parameter list). The typed store uses its own instance from its
// background thread only.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "storage/data_value.h"
#include "storage/sqlite_data_entity.h"

namespace Qx::Utils::Sqlite {

// A database failure that GetAllKeys lets through.
class SqliteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A stored cell that a typed getter cannot give as its type (GetBytes of a
// row of another kind).
class InvalidCastError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SqliteHelper {
  public:
    // An instance without a connection.
    SqliteHelper();
    // An instance, then Connect(dbPath).
    explicit SqliteHelper(const std::string& dbPath);
    // The finalizer: Dispose(false).
    virtual ~SqliteHelper();
    SqliteHelper(const SqliteHelper&) = delete;
    SqliteHelper& operator=(const SqliteHelper&) = delete;

    // The shared instance, created on the first call without a connection; it
    // lives for the process.
    static SqliteHelper& GetInstance();

    // Opens (creating when missing) the database file; false on failure.
    // Statements wait up to five seconds for another connection's lock.
    bool Connect(const std::string& dbPath);
    // Closes the connection and forgets it; the instance stays usable.
    void Close();
    bool IsOpen() const { return db_connection != nullptr; }
    // A statement since the last Connect failed because the file is damaged
    // or is not a database (SQLite's "malformed" and "not a database").
    bool IsDamaged() const;
    // SQLite's primary result code of the latest statement's failure
    // (SQLITE_OK when the latest statement did not fail).
    int LastFailure() const;
    // The latest statement failed because another connection held a lock
    // on the file for longer than the wait (SQLite's "busy" or "locked").
    bool IsLocked() const;
    // The open connection (nullptr when none), for tracing and limits.
    sqlite3* Connection() const { return db_connection; }

    // Remembers the table, creates the command and creates the table when it
    // is absent, with any layout: names are quoted where they must be; refused
    // are empty names, NUL bytes, SQLite's own tables ("sqlite_...") and
    // declared types that reach outside their column (an unbalanced bracket,
    // an open quote or comment, a comma or semicolon outside brackets). A
    // closed comment ("/* note */", or "--" up to a line break) stays inside.
    bool InitTable(const std::string& tableName, const std::vector<std::string>& colNames,
                   const std::vector<std::string>& colTypes);

    bool InsertOrUpdateData(const SqliteDataEntity& data);
    // All rows in one transaction; false (nothing of the list written) on failure.
    bool InsertOrUpdateDataListTransaction(const std::vector<SqliteDataEntity>& dataList);
    // The table can hold the pair: the value is of one of its kinds (not null,
    // not another kind, not a NaN) and the row's texts and bytes stay within
    // SQLite's length limit, past which a write fails as "too big".
    bool CanHold(const std::string& key, const DataValue& value) const;
    // The same against a RowTextLimit read once, for many pairs.
    static bool CanHold(const std::string& key, const DataValue& value, size_t rowTextLimit);
    // The most bytes of texts and byte arrays in all that one row can hold:
    // SQLite's length limit less the rest of a row.
    size_t RowTextLimit() const;
    // Every convertible pair, in transactions of batchCount rows (<= 0: one).
    // Returns the keys of the batches that failed (empty: all written).
    std::vector<std::string> InsertOrUpdateDataDic(const ValueMap& dataDic, bool isUpdate,
                                                   int batchCount);
    // The same for pairs the caller owns, in the list's order (nothing is copied).
    using ValueRefs = std::vector<std::pair<const std::string*, const DataValue*>>;
    std::vector<std::string> InsertOrUpdateDataDic(const ValueRefs& pairs, bool isUpdate,
                                                   int batchCount);

    // The cell of column valueKey in the row of primaryKey; nullopt when there
    // is no such row, the column is unknown or the query failed. A NULL cell is
    // a null value.
    std::optional<DataValue> GetData(const std::string& primaryKey, const std::string& valueKey);
    std::vector<SqliteDataEntity> GetDataList(const std::vector<std::string>& primaryKeys);
    ValueMap GetDataDic(const std::vector<std::string>& primaryKeys);
    std::vector<SqliteDataEntity> GetAllData();
    ValueMap GetAllDataDic();
    // Every row that can still be read of a table whose file is damaged,
    // where GetAllData stops at the first page that fails: the rows in rowid
    // order, a range that fails skipped (the first rowid past it that reads
    // is found by steps that double, then halve), and then the rows that the
    // key index (on pages of its own) names and the scan stepped over, each
    // read by its rowid. Rows of other kinds are left out, as by GetAllData.
    std::vector<SqliteDataEntity> GetAllReadableData();
    std::vector<SqliteDataEntity> GetAllUpdate(int tag);
    ValueMap GetAllUpdateDic(int tag);
    // Key -> value of the entity's kind; entities of other kinds are left out.
    static ValueMap FormatDic(const std::vector<SqliteDataEntity>& dataList);

    // The keys in batches of batchCount; false when a batch failed.
    bool SetUpdateTag(const std::vector<std::string>& keys, int tag, int batchCount);
    bool SetUpdateTagBatchTransaction(const std::vector<std::string>& keys, int tag);

    bool RemoveValueForKey(const std::string& primaryKey);
    bool RemoveValuesForKeys(const std::vector<std::string>& primaryKeys);
    bool ClearAll();
    // Every key; throws SqliteError on failure.
    std::vector<std::string> GetAllKeys();

    bool SetBool(const std::string& key, bool value, bool isUpdate);
    bool SetInt(const std::string& key, std::int32_t value, bool isUpdate);
    bool SetLong(const std::string& key, std::int64_t value, bool isUpdate);
    bool SetFloat(const std::string& key, float value, bool isUpdate);
    bool SetDouble(const std::string& key, double value, bool isUpdate);
    bool SetString(const std::string& key, const std::string& value, bool isUpdate);
    bool SetBytes(const std::string& key, const Bytes& value, bool isUpdate);

    // Typed getters: the default when the key has no row. A row of another
    // kind gives its column as written (0, 0.0, ""); GetBytes throws
    // InvalidCastError for it, its byte array being null. A cell that another
    // program wrote in a kind the getter cannot read is logged and gives the
    // default. GetInt throws std::overflow_error for a stored number outside
    // 32 bits, so that no caller takes a wrong number for the stored one.
    std::int64_t GetLong(const std::string& key, std::int64_t defValue);
    bool GetBool(const std::string& key, bool defValue);
    std::int32_t GetInt(const std::string& key, std::int32_t defValue);
    double GetDouble(const std::string& key, double defValue);
    float GetFloat(const std::string& key, float defValue);
    std::string GetString(const std::string& key, const std::string& defValue);
    Bytes GetBytes(const std::string& key, const Bytes& defValue);

    // Runs body inside a transaction (a savepoint when one is already open):
    // committed when body returns true, rolled back when it returns false or
    // throws. False when the body or the commit failed.
    bool RunInTransaction(const std::function<bool()>& body);

    // Dispose(true): once only, closes the connection.
    virtual void Dispose();
    virtual void Dispose(bool dispose);

  private:
    struct Command;

    bool Execute(const char* failurePrefix);
    // RunInTransaction without the log: throws SqliteError when the begin or
    // the commit fails, rethrows what the body throws (after the rollback).
    bool Transact(const std::function<bool()>& body);
    // One transaction of the insert statement, its rows written by
    // `writeRows`; false (nothing written, the failure logged) on failure.
    bool InsertTransaction(const std::function<void(sqlite3_stmt* insert)>& writeRows);
    // The rows of the pairs in one transaction, as InsertOrUpdateDataListTransaction
    // writes their entities; false (nothing written) on failure.
    bool WritePairsTransaction(const ValueRefs& rows, bool isUpdate);
    std::vector<SqliteDataEntity> ReadRows(const char* failurePrefix, const char* unknownPrefix,
                                           std::vector<SqliteDataEntity> rows);
    // Binds the row's cells to `insert` (a statement of InsertStatement) and runs it.
    void WriteRow(sqlite3_stmt* insert, const SqliteDataEntity& data);
    std::string InsertStatement() const;
    size_t KeysPerStatement() const;
    // Runs `statement` + "(@Key0,...)" once per run of keys short enough for
    // SQLite's parameter limit, each with its keys bound, calling step after
    // the command is prepared for that run.
    void ForEachKeyRun(const std::vector<std::string>& keys, const std::string& statement,
                       const std::function<void()>& step);

    sqlite3* db_connection = nullptr;
    std::string db_table;
    std::string db_table_sql;  // db_table as SQL text (quoted where it must be)
    std::unique_ptr<Command> db_command;
    bool _disposed = false;
    int transactionDepth_ = 0;
};

}  // namespace Qx::Utils::Sqlite
