#include "storage/sqlite_helper.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/engine/log.h"

namespace Qx::Utils::Sqlite {

using platform::Log;

namespace {

constexpr size_t kStatementCacheLimit = 16;
// How long a statement waits for another connection's lock on the file (the
// game's own helper on the same database, say) before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

std::string ColumnName(std::string_view tag) {
    return std::string(tag);
}

// Letters, digits and underscores, not a digit first.
bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsKnownColumn(const std::string& name);

// A name goes into SQL text quoted (SqlName), so any text serves but an
// empty one or one holding a NUL byte, which would end the statement text.
bool IsUsableName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

// SQLite's own tables ("sqlite_" in any letter case), which a store must
// never write to or take for its own.
bool IsReservedTable(const std::string& name) {
    std::string lower = name.substr(0, 7);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower == "sqlite_";
}

// The name as it is written in SQL text: bare when it is a plain identifier
// that is no keyword (the table's own columns are written bare as they always
// were: SQLite reads "Key" there as a name), else in double quotes with each
// double quote doubled, which SQLite reads as that name whatever it holds.
std::string SqlName(const std::string& name) {
    if (IsPlainIdentifier(name) &&
        (IsKnownColumn(name) || !sqlite3_keyword_check(name.data(), static_cast<int>(name.size()))))
        return name;
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A declared type, with its constraints, that stays inside its own column
// definition: brackets balanced, every quoted part and every comment closed,
// and no comma or semicolon outside brackets, quotes and comments. Such a
// text can neither close the column list, add a column, nor start another
// statement.
bool IsSelfContainedType(std::string_view type) {
    int depth = 0;
    for (size_t i = 0; i < type.size(); ++i) {
        const char c = type[i];
        if (c == '\0' || c == ';') return false;
        if ((c == '-' || c == '/') && i + 1 < type.size() &&
            type[i + 1] == (c == '-' ? '-' : '*')) {
            // A comment: "--" up to a line break, "/*" up to "*/". One left
            // open would take in the rest of the statement.
            const size_t end = c == '-' ? type.find('\n', i + 2) : type.find("*/", i + 2);
            if (end == std::string_view::npos ||
                type.substr(i, end - i).find('\0') != std::string_view::npos)
                return false;
            i = c == '-' ? end : end + 1;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const size_t end = type.find(c == '[' ? ']' : c, i + 1);
            if (end == std::string_view::npos ||
                type.substr(i, end - i).find('\0') != std::string_view::npos)
                return false;
            i = end;  // a doubled quote reads as a close and a new open: still inside
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return false;
        } else if (c == ',' && depth == 0) {
            return false;
        }
    }
    return depth == 0;
}

bool IsKnownColumn(const std::string& name) {
    const auto& names = SqliteDataEntity::DB_ValueName;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "@Key0,@Key1,..." for the keys [first, first + count).
std::string KeyParameters(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += "@Key" + std::to_string(i);
    }
    return out;
}

DataValue Cell(sqlite3_stmt* row, int col) {
    switch (sqlite3_column_type(row, col)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(row, col));
        case SQLITE_FLOAT:
            return sqlite3_column_double(row, col);
        case SQLITE_TEXT:
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, col)),
                               static_cast<size_t>(sqlite3_column_bytes(row, col)));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, col));
            return Bytes(p, p + static_cast<size_t>(sqlite3_column_bytes(row, col)));
        }
        default:
            return DataValue();
    }
}

// The text of the row's Key column ("" when it has none).
std::string KeyOf(sqlite3_stmt* row) {
    for (int c = 0; c < sqlite3_column_count(row); ++c)
        if (std::string_view(sqlite3_column_name(row, c)) == SqliteDataEntity::TAG_Key)
            return Cell(row, c).Text();
    return {};
}

}  // namespace

// The one command object: the statement text and its named parameters, run
// as a prepared statement (kept prepared for the next run of the same text).
struct SqliteHelper::Command {
    std::string CommandText;
    std::vector<std::pair<std::string, DataValue>> Parameters;
    std::unordered_map<std::string, sqlite3_stmt*> prepared;
    std::string name_;  // BindRow's parameter name, kept to spare an allocation a cell

    ~Command() { Finalize(); }

    void Finalize() {
        for (auto& [text, stmt] : prepared) sqlite3_finalize(stmt);
        prepared.clear();
    }

    void AddParameter(std::string name, DataValue value) {
        Parameters.emplace_back(std::move(name), std::move(value));
    }

    // A statement since the last Connect failed because the file is damaged
    // or is not a database.
    bool damaged = false;
    // The primary result code of the latest statement's failure; cleared
    // when a statement (or a transaction) starts.
    int lastFailure = SQLITE_OK;

    // Throws the connection's last failure, noting first what it says.
    [[noreturn]] void Fail(sqlite3* db) {
        if (db == nullptr) {
            lastFailure = SQLITE_MISUSE;
            throw SqliteError("database is not open");
        }
        const int code = sqlite3_errcode(db) & 0xff;
        lastFailure = code == SQLITE_OK ? SQLITE_ERROR : code;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) damaged = true;
        throw SqliteError(sqlite3_errmsg(db));
    }

    // Runs one control statement (BEGIN, COMMIT, SAVEPOINT ...) outside the
    // parameter list.
    void Control(sqlite3* db, const std::string& sql) {
        if (db == nullptr) Fail(db);
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            Fail(db);
        }
    }

    // The statement of CommandText, reset and with no values bound.
    sqlite3_stmt* Statement(sqlite3* db) {
        lastFailure = SQLITE_OK;
        if (db == nullptr) Fail(db);
        if (auto it = prepared.find(CommandText); it != prepared.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, CommandText.c_str(), static_cast<int>(CommandText.size()), &stmt,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Fail(db);
        }
        if (prepared.size() >= kStatementCacheLimit) Finalize();
        prepared.emplace(CommandText, stmt);
        return stmt;
    }

    sqlite3_stmt* Prepare(sqlite3* db) {
        sqlite3_stmt* stmt = Statement(db);
        for (const auto& [name, value] : Parameters) BindNamed(db, stmt, name.c_str(), value);
        return stmt;
    }

    // Binds every cell of a row to the parameter "@" + its column, the other
    // parameters to NULL, on a statement from Statement that is not running
    // (Run leaves it reset, so many rows reuse one statement).
    void BindRow(sqlite3* db, sqlite3_stmt* stmt, const std::map<std::string, DataValue>& row) {
        sqlite3_clear_bindings(stmt);
        for (const auto& [column, value] : row) {
            name_.assign(1, '@');
            name_ += column;
            BindNamed(db, stmt, name_.c_str(), value);
        }
    }

    void BindNamed(sqlite3* db, sqlite3_stmt* stmt, const char* name, const DataValue& value) {
        int index = sqlite3_bind_parameter_index(stmt, name);
        if (index == 0) return;  // not used by this statement
        std::visit([&](const auto& v) { BindValue(db, stmt, index, v); }, value.Get());
    }

    // Binds one value of any of DataValue's kinds to parameter `index`. Texts
    // and blobs are copied unless `lifetime` is SQLITE_STATIC, which the
    // caller passes only for values that outlive the statement's run. Their
    // lengths go to SQLite whole (64 bits), which refuses one past its limit
    // as "too big": an int would cut a length past 2 GiB to another one.
    template <class V>
    void BindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const V& v,
                   sqlite3_destructor_type lifetime = SQLITE_TRANSIENT) {
        int rc;
        if constexpr (std::is_same_v<V, std::monostate>) {
            rc = sqlite3_bind_null(stmt, index);
        } else if constexpr (std::is_same_v<V, std::string>) {
            rc = sqlite3_bind_text64(stmt, index, v.data(), v.size(), lifetime, SQLITE_UTF8);
        } else if constexpr (std::is_same_v<V, bool>) {
            rc = sqlite3_bind_int64(stmt, index, v ? 1 : 0);
        } else if constexpr (std::is_floating_point_v<V>) {
            rc = sqlite3_bind_double(stmt, index, static_cast<double>(v));
        } else if constexpr (std::is_same_v<V, std::uint64_t>) {
            rc = sqlite3_bind_double(stmt, index, static_cast<double>(v));
        } else if constexpr (std::is_integral_v<V>) {
            rc = sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v));
        } else if constexpr (std::is_same_v<V, Bytes>) {
            // An empty array is bound as a zero-length blob, not as NULL.
            rc = v.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                           : sqlite3_bind_blob64(stmt, index, v.data(), v.size(), lifetime);
        } else {
            std::string text = v.dump();
            rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) Fail(db);
    }

    // Runs the statement to its end; the number of rows it changed.
    int ExecuteNonQuery(sqlite3* db) { return Run(db, Prepare(db)); }

    // Runs a prepared and bound statement to its end.
    int Run(sqlite3* db, sqlite3_stmt* stmt) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            sqlite3_reset(stmt);
            Fail(db);
        }
        sqlite3_reset(stmt);
        return sqlite3_changes(db);
    }

    // Calls row(stmt) for every result row.
    template <class F>
    void ExecuteReader(sqlite3* db, F&& row) {
        sqlite3_stmt* stmt = Prepare(db);
        struct Resetter {
            sqlite3_stmt* s;
            ~Resetter() { sqlite3_reset(s); }
        } resetter{stmt};
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        if (rc != SQLITE_DONE) Fail(db);
    }
};

// ---------------------------------------------------------------- lifecycle --

SqliteHelper::SqliteHelper() = default;

SqliteHelper::SqliteHelper(const std::string& dbPath) {
    Connect(dbPath);
}

SqliteHelper::~SqliteHelper() {
    Dispose(false);
}

SqliteHelper& SqliteHelper::GetInstance() {
    static SqliteHelper instance;
    return instance;
}

bool SqliteHelper::Connect(const std::string& dbPath) {
    Log::Info(dbPath + " " + sqlite3_libversion());
    Close();
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error(std::string("SqliteConnection ") +
                   (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    db_connection = db;
    return true;
}

void SqliteHelper::Close() {
    if (db_command) {
        db_command->Finalize();
        db_command->damaged = false;
        db_command->lastFailure = SQLITE_OK;
    }
    if (db_connection) sqlite3_close(db_connection);
    db_connection = nullptr;
    transactionDepth_ = 0;
}

bool SqliteHelper::IsDamaged() const {
    return db_command && db_command->damaged;
}

int SqliteHelper::LastFailure() const {
    return db_command ? db_command->lastFailure : SQLITE_OK;
}

bool SqliteHelper::IsLocked() const {
    return LastFailure() == SQLITE_BUSY || LastFailure() == SQLITE_LOCKED;
}

void SqliteHelper::Dispose() {
    Dispose(true);
}

void SqliteHelper::Dispose(bool) {
    if (_disposed) return;
    Close();
    _disposed = true;
}

bool SqliteHelper::InitTable(const std::string& tableName, const std::vector<std::string>& colNames,
                             const std::vector<std::string>& colTypes) {
    try {
        if (colNames.empty() || colNames.size() != colTypes.size())
            throw SqliteError("the column names and types must be non-empty lists of one length");
        if (!IsUsableName(tableName) || IsReservedTable(tableName))
            throw SqliteError("the table name cannot be used: " + tableName);
        std::string sql = "CREATE TABLE IF NOT EXISTS " + SqlName(tableName) + "( ";
        for (size_t i = 0; i < colNames.size(); ++i) {
            if (!IsUsableName(colNames[i]))
                throw SqliteError("the column name cannot be used: " + colNames[i]);
            if (!IsSelfContainedType(colTypes[i]))
                throw SqliteError("the type of column " + colNames[i] +
                                  " reaches outside its column: " + colTypes[i]);
            if (i) sql += ", ";
            sql += SqlName(colNames[i]) + " " + colTypes[i];
        }
        sql += "  ) ";
        db_table = tableName;
        db_table_sql = SqlName(tableName);
        if (!db_command) db_command = std::make_unique<Command>();
        db_command->Parameters.clear();
        db_command->CommandText = sql;
        db_command->ExecuteNonQuery(db_connection);
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string("InitTable ") + e.what());
        return false;
    }
}

// ------------------------------------------------------------- transactions --

bool SqliteHelper::Execute(const char* failurePrefix) {
    try {
        if (!db_command) throw SqliteError("no table: InitTable has not run");
        db_command->ExecuteNonQuery(db_connection);
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string(failurePrefix) + e.what());
        return false;
    }
}

bool SqliteHelper::RunInTransaction(const std::function<bool()>& body) {
    try {
        return Transact(body);
    } catch (const std::exception& e) {
        Log::Error(std::string("RunInTransaction ") + e.what());
        return false;
    }
}

bool SqliteHelper::Transact(const std::function<bool()>& body) {
    if (!db_command) throw SqliteError("no table: InitTable has not run");
    const int depth = transactionDepth_;
    const std::string savepoint = "qx_sp" + std::to_string(depth);
    db_command->lastFailure = SQLITE_OK;
    db_command->Control(db_connection,
                        depth == 0 ? std::string("BEGIN") : "SAVEPOINT " + savepoint);
    auto rollback = [&] {
        try {
            db_command->Control(db_connection,
                                depth == 0 ? std::string("ROLLBACK")
                                           : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
        } catch (const std::exception& e) {
            Log::Error(std::string("Rollback ") + e.what());
        }
    };
    ++transactionDepth_;
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        --transactionDepth_;
        rollback();
        throw;
    }
    --transactionDepth_;
    if (!ok) {
        rollback();
        return false;
    }
    try {
        db_command->Control(db_connection,
                            depth == 0 ? std::string("COMMIT") : "RELEASE " + savepoint);
    } catch (...) {
        rollback();
        throw;
    }
    return true;
}

// ------------------------------------------------------------------ writing --

std::string SqliteHelper::InsertStatement() const {
    return "INSERT OR REPLACE INTO " + db_table_sql + " (" + SqliteDataEntity::FormatDBValueName() +
           ") VALUES (" + SqliteDataEntity::FormatDBValueName2() + ")";
}

void SqliteHelper::WriteRow(sqlite3_stmt* insert, const SqliteDataEntity& data) {
    db_command->BindRow(db_connection, insert, data.KV);
    db_command->Run(db_connection, insert);
}

bool SqliteHelper::InsertOrUpdateData(const SqliteDataEntity& data) {
    try {
        if (!db_command) throw SqliteError("no table: InitTable has not run");
        db_command->CommandText = InsertStatement();
        WriteRow(db_command->Statement(db_connection), data);
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string("InsertOrUpdateData ") + e.what());
        return false;
    }
}

bool SqliteHelper::InsertTransaction(const std::function<void(sqlite3_stmt* insert)>& writeRows) {
    try {
        return Transact([&] {
            db_command->CommandText = InsertStatement();
            writeRows(db_command->Statement(db_connection));
            return true;
        });
    } catch (const std::exception& e) {
        Log::Error(std::string("InsertOrUpdateDataListTransactionARMv7 ") + e.what());
        return false;
    }
}

bool SqliteHelper::InsertOrUpdateDataListTransaction(
    const std::vector<SqliteDataEntity>& dataList) {
    if (dataList.empty()) return true;
    return InsertTransaction([&](sqlite3_stmt* insert) {
        for (const auto& data : dataList) WriteRow(insert, data);
    });
}

bool SqliteHelper::WritePairsTransaction(const ValueRefs& rows, bool isUpdate) {
    if (rows.empty()) return true;
    return InsertTransaction([&](sqlite3_stmt* insert) {
        int index[7];
        for (size_t c = 0; c < 7; ++c) {
            index[c] = sqlite3_bind_parameter_index(
                insert, ("@" + SqliteDataEntity::DB_ValueName[c]).c_str());
        }
        // The cells FormatSqliteDataEntity would give each row, bound as
        // WriteRow binds an entity's, without making the entities. The cells
        // refer to the caller's keys and values, which outlive the run of
        // the row: they are bound without a copy. The key texts of rows a
        // little ahead are fetched meanwhile: taken in key order, the rows
        // lie all over the heap, and each statement's run is long enough to
        // hide the fetch.
        constexpr size_t kAhead = 4;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r + kAhead < rows.size()) __builtin_prefetch(rows[r + kAhead].first->data());
            const auto& [key, value] = rows[r];
            SqliteDataEntity::ForEachCell(*key, *value, isUpdate, [&](int c, const auto& v) {
                db_command->BindValue(db_connection, insert, index[c], v, SQLITE_STATIC);
            });
            db_command->Run(db_connection, insert);
        }
    });
}

size_t SqliteHelper::RowTextLimit() const {
    // SQLite's built-in limit, for an instance without a connection.
    constexpr int kDefaultLengthLimit = 1000000000;
    // The rest of a row: its numbers and the record's header.
    constexpr size_t kRowRest = 64;
    const int limit =
        db_connection ? sqlite3_limit(db_connection, SQLITE_LIMIT_LENGTH, -1) : kDefaultLengthLimit;
    const auto max = static_cast<size_t>(std::max(limit, 0));
    return max > kRowRest ? max - kRowRest : 0;
}

bool SqliteHelper::CanHold(const std::string& key, const DataValue& value) const {
    return CanHold(key, value, RowTextLimit());
}

bool SqliteHelper::CanHold(const std::string& key, const DataValue& value, size_t rowTextLimit) {
    size_t length = 0;
    const bool kind = SqliteDataEntity::ForEachCell(key, value, false, [&](int, const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, Bytes>)
            length += v.size();
    });
    return kind && length <= rowTextLimit;
}

std::vector<std::string> SqliteHelper::InsertOrUpdateDataDic(const ValueMap& dataDic, bool isUpdate,
                                                             int batchCount) {
    ValueRefs pairs;
    pairs.reserve(dataDic.size());
    for (const auto& [key, value] : dataDic) pairs.emplace_back(&key, &value);
    return InsertOrUpdateDataDic(pairs, isUpdate, batchCount);
}

std::vector<std::string> SqliteHelper::InsertOrUpdateDataDic(const ValueRefs& pairs, bool isUpdate,
                                                             int batchCount) {
    std::vector<std::string> failed;
    ValueRefs pending;
    if (batchCount > 0) pending.reserve(static_cast<size_t>(batchCount));
    auto flush = [&] {
        if (!WritePairsTransaction(pending, isUpdate))
            for (const auto& [key, value] : pending) failed.push_back(*key);
        pending.clear();
    };
    for (const auto& pair : pairs) {
        // Pairs that make no entity (null and other kinds) are not written.
        if (!SqliteDataEntity::ForEachCell(*pair.first, *pair.second, isUpdate,
                                           [](int, const auto&) {}))
            continue;
        pending.push_back(pair);
        if (batchCount > 0 && pending.size() == static_cast<size_t>(batchCount)) flush();
    }
    if (!pending.empty()) flush();
    return failed;
}

// ------------------------------------------------------------------ reading --

size_t SqliteHelper::KeysPerStatement() const {
    int limit = db_connection ? sqlite3_limit(db_connection, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 1;
    return static_cast<size_t>(std::max(limit, 1));
}

void SqliteHelper::ForEachKeyRun(const std::vector<std::string>& keys, const std::string& statement,
                                 const std::function<void()>& step) {
    // Each key is its own parameter; a long list runs as several statements
    // so that no statement passes SQLite's parameter limit.
    const size_t chunk = KeysPerStatement();
    for (size_t first = 0; first < keys.size(); first += chunk) {
        const size_t count = std::min(chunk, keys.size() - first);
        db_command->Parameters.clear();
        db_command->CommandText = statement + "(" + KeyParameters(count) + ")";
        for (size_t i = 0; i < count; ++i)
            db_command->AddParameter("@Key" + std::to_string(i), keys[first + i]);
        step();
    }
}

std::optional<DataValue> SqliteHelper::GetData(const std::string& primaryKey,
                                               const std::string& valueKey) {
    try {
        if (!db_command) throw SqliteError("no table: InitTable has not run");
        if (!IsKnownColumn(valueKey)) throw SqliteError("unknown column " + valueKey);
        db_command->Parameters.clear();
        db_command->CommandText =
            "SELECT " + valueKey + " FROM " + db_table_sql + " WHERE Key = @Key";
        db_command->AddParameter("@Key", primaryKey);
        std::optional<DataValue> result;
        db_command->ExecuteReader(db_connection, [&](sqlite3_stmt* row) {
            if (!result) result = Cell(row, 0);
        });
        return result;
    } catch (const std::exception& e) {
        Log::Error(std::string("GetData ") + e.what());
        return std::nullopt;
    }
}

std::vector<SqliteDataEntity> SqliteHelper::ReadRows(const char* failurePrefix,
                                                     const char* unknownPrefix,
                                                     std::vector<SqliteDataEntity> rows) {
    try {
        if (!db_command) throw SqliteError("no table: InitTable has not run");
        db_command->ExecuteReader(db_connection, [&](sqlite3_stmt* row) {
            if (auto entity = SqliteDataEntity::FormatSqliteDataEntity(row)) {
                rows.push_back(std::move(*entity));
                return;
            }
            Log::Error(unknownPrefix + KeyOf(row));
        });
    } catch (const std::exception& e) {
        Log::Error(std::string(failurePrefix) + e.what());
    }
    return rows;
}

std::vector<SqliteDataEntity> SqliteHelper::GetDataList(
    const std::vector<std::string>& primaryKeys) {
    std::vector<SqliteDataEntity> rows;
    if (primaryKeys.empty()) return rows;
    if (!db_command) return ReadRows("GetDataList ", "GetDataList unknow data ", std::move(rows));
    ForEachKeyRun(primaryKeys, "SELECT * FROM " + db_table_sql + " WHERE Key IN ", [&] {
        rows = ReadRows("GetDataList ", "GetDataList unknow data ", std::move(rows));
    });
    return rows;
}

ValueMap SqliteHelper::GetDataDic(const std::vector<std::string>& primaryKeys) {
    return FormatDic(GetDataList(primaryKeys));
}

std::vector<SqliteDataEntity> SqliteHelper::GetAllData() {
    if (db_command) {
        db_command->Parameters.clear();
        db_command->CommandText = "SELECT * FROM " + db_table_sql;
    }
    return ReadRows("GetAllData ", "GetAllData unknow data ", {});
}

ValueMap SqliteHelper::GetAllDataDic() {
    return FormatDic(GetAllData());
}

std::vector<SqliteDataEntity> SqliteHelper::GetAllReadableData() {
    std::vector<SqliteDataEntity> rows;
    if (!db_command || !db_connection) return rows;
    std::unordered_set<std::int64_t> seen;  // the rowids read
    // Runs the command with @At bound to `at` for at most `limit` rows (0:
    // all), taking each row not read yet; false when a step failed. `last`
    // is the rowid of the last row stepped to, `count` their number.
    auto run = [&](std::int64_t at, size_t limit, std::int64_t& last, size_t& count) {
        count = 0;
        db_command->Parameters.clear();
        db_command->AddParameter("@At", at);
        sqlite3_stmt* stmt = nullptr;
        try {
            stmt = db_command->Prepare(db_connection);
        } catch (const std::exception&) {
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            last = sqlite3_column_int64(stmt, 0);
            ++count;
            if (seen.insert(last).second) {
                if (auto entity = SqliteDataEntity::FormatSqliteDataEntity(stmt))
                    rows.push_back(std::move(*entity));
                else
                    Log::Error("GetAllReadableData unknow data " + KeyOf(stmt));
            }
            if (count == limit) break;
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };
    const std::string select = "SELECT rowid, * FROM " + db_table_sql + " WHERE rowid ";
    const std::string scan = select + ">= @At ORDER BY rowid";
    auto reads = [&](std::int64_t at) {
        std::int64_t last = 0;
        size_t count = 0;
        db_command->CommandText = scan;
        return run(at, 1, last, count);
    };

    // The table in rowid order, each range that fails skipped.
    bool skipped = false;
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        std::int64_t last = 0;
        size_t count = 0;
        db_command->CommandText = scan;
        if (run(from, 0, last, count)) break;
        skipped = true;
        if (count > 0 && last == std::numeric_limits<std::int64_t>::max()) break;
        // `bad`: a start that fails (the next rowid after the last one read,
        // whose seek meets the failing page again). The first start past it
        // that reads: steps from it that double until one reads, then the
        // gap between the last two halved until they are adjacent.
        const std::int64_t bad = count > 0 ? last + 1 : from;
        auto past = [&](std::uint64_t step) {
            const auto room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
                              static_cast<std::uint64_t>(bad);
            return step >= room ? std::numeric_limits<std::int64_t>::max()
                                : static_cast<std::int64_t>(static_cast<std::uint64_t>(bad) + step);
        };
        std::int64_t failing = bad;
        std::optional<std::int64_t> good;
        for (std::uint64_t step = 1; !good;
             step = step >> 63 ? std::numeric_limits<std::uint64_t>::max() : step * 2) {
            const std::int64_t at = past(step);
            if (at == failing) break;  // nothing past the damage reads
            if (reads(at))
                good = at;
            else
                failing = at;
        }
        if (!good) break;
        while (static_cast<std::uint64_t>(*good) - static_cast<std::uint64_t>(failing) > 1) {
            const auto mid = static_cast<std::int64_t>(
                static_cast<std::uint64_t>(failing) +
                (static_cast<std::uint64_t>(*good) - static_cast<std::uint64_t>(failing)) / 2);
            if (reads(mid))
                good = mid;
            else
                failing = mid;
        }
        from = *good;
    }
    if (!skipped) return rows;

    // The key index lies on pages of its own: the rowids it names, from each
    // end until a page fails, and each of them not read yet on its own (the
    // doubling steps can pass over a readable range between two that fail).
    std::vector<std::int64_t> named;
    for (const char* order : {"", " DESC"}) {
        db_command->Parameters.clear();
        db_command->CommandText = "SELECT rowid FROM " + db_table_sql + " ORDER BY Key" + order;
        try {
            sqlite3_stmt* stmt = db_command->Prepare(db_connection);
            while (sqlite3_step(stmt) == SQLITE_ROW) named.push_back(sqlite3_column_int64(stmt, 0));
            sqlite3_reset(stmt);
        } catch (const std::exception&) {
        }
    }
    const std::string point = select + "= @At";
    for (std::int64_t rowid : named) {
        if (seen.count(rowid)) continue;
        std::int64_t last = 0;
        size_t count = 0;
        db_command->CommandText = point;
        if (!run(rowid, 1, last, count)) seen.insert(rowid);  // unreadable: tried once
    }
    return rows;
}

std::vector<SqliteDataEntity> SqliteHelper::GetAllUpdate(int tag) {
    if (db_command) {
        db_command->Parameters.clear();
        db_command->CommandText =
            "SELECT * FROM " + db_table_sql + " WHERE " + "IsUpdate" + " = " + std::to_string(tag);
    }
    return ReadRows("GetAllUpdate ", "GetAllUpdate unknow data ", {});
}

ValueMap SqliteHelper::GetAllUpdateDic(int tag) {
    return FormatDic(GetAllUpdate(tag));
}

ValueMap SqliteHelper::FormatDic(const std::vector<SqliteDataEntity>& dataList) {
    using Type = SqliteDataEntity::DataEntityType;
    ValueMap dic;
    for (const auto& e : dataList) {
        std::string_view column;
        switch (e.Type()) {
            case Type::BOOL:
            case Type::INT:
            case Type::LONG:
                column = SqliteDataEntity::TAG_Long;
                break;
            case Type::FLOAT:
            case Type::DOUBLE:
                column = SqliteDataEntity::TAG_Double;
                break;
            case Type::String:
                column = SqliteDataEntity::TAG_String;
                break;
            case Type::Bytes:
                column = SqliteDataEntity::TAG_Bytes;
                break;
            default:
                continue;
        }
        auto it = e.KV.find(ColumnName(column));
        dic[e.Key()] = it == e.KV.end() ? DataValue() : it->second;
    }
    return dic;
}

// --------------------------------------------------------------------- tags --

bool SqliteHelper::SetUpdateTag(const std::vector<std::string>& keys, int tag, int batchCount) {
    if (keys.empty()) return true;
    bool ok = true;
    const size_t step = batchCount > 0 ? static_cast<size_t>(batchCount) : keys.size();
    for (size_t first = 0; first < keys.size(); first += step) {
        std::vector<std::string> batch(
            keys.begin() + static_cast<std::ptrdiff_t>(first),
            keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), first + step)));
        ok = SetUpdateTagBatchTransaction(batch, tag) && ok;
    }
    return ok;
}

bool SqliteHelper::SetUpdateTagBatchTransaction(const std::vector<std::string>& keys, int tag) {
    if (keys.empty()) return true;
    try {
        return Transact([&] {
            db_command->CommandText =
                "UPDATE " + db_table_sql + " SET IsUpdate = @IsUpdate WHERE Key = @Key";
            for (const auto& key : keys) {
                db_command->Parameters.clear();
                db_command->AddParameter("@Key", key);
                db_command->AddParameter("@IsUpdate", std::int64_t{tag});
                db_command->ExecuteNonQuery(db_connection);
            }
            return true;
        });
    } catch (const std::exception& e) {
        Log::Error(std::string("Error SetUpdateTagBatchTransactionLower : ") + e.what());
        for (const auto& key : keys)
            Log::Error("Error SetUpdateTagBatchTransactionLower key: " + key);
        return false;
    }
}

// ----------------------------------------------------------------- removing --

bool SqliteHelper::RemoveValueForKey(const std::string& primaryKey) {
    try {
        if (!db_command) throw SqliteError("no table: InitTable has not run");
        db_command->Parameters.clear();
        db_command->CommandText = "DELETE FROM " + db_table_sql + " WHERE Key = @Key";
        db_command->AddParameter("@Key", primaryKey);
        int deleted = db_command->ExecuteNonQuery(db_connection);
        if (deleted == 0)
            Log::Info("No record found with ID " + primaryKey);
        else
            Log::Info("Record with ID " + primaryKey + " deleted successfully.");
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string("Error RemoveValueForKey : ") + e.what());
        return false;
    }
}

bool SqliteHelper::RemoveValuesForKeys(const std::vector<std::string>& primaryKeys) {
    if (primaryKeys.empty()) return true;
    long long deleted = 0;
    try {
        // Several statements for a long list (the parameter limit), in one
        // transaction so that the removal stays all or nothing.
        Transact([&] {
            ForEachKeyRun(primaryKeys, "DELETE FROM " + db_table_sql + " WHERE Key IN ",
                          [&] { deleted += db_command->ExecuteNonQuery(db_connection); });
            return true;
        });
    } catch (const std::exception& e) {
        Log::Error(std::string("Error RemoveValueForKeys : ") + e.what());
        return false;
    }
    Log::Info(std::to_string(deleted) + " records deleted.");
    return true;
}

bool SqliteHelper::ClearAll() {
    if (db_command) {
        db_command->Parameters.clear();
        db_command->CommandText = "DELETE FROM " + db_table_sql;
    }
    if (!Execute("Error deleting table: ")) return false;
    Log::Info("Table " + db_table + " deleted successfully.");
    return true;
}

std::vector<std::string> SqliteHelper::GetAllKeys() {
    if (!db_command) throw SqliteError("no table: InitTable has not run");
    db_command->Parameters.clear();
    db_command->CommandText = "SELECT Key FROM " + db_table_sql;
    std::vector<std::string> keys;
    db_command->ExecuteReader(db_connection,
                              [&](sqlite3_stmt* row) { keys.push_back(Cell(row, 0).Text()); });
    return keys;
}

// ------------------------------------------------------------ typed setters --

namespace {

bool TooBig(const char* failurePrefix) {
    Log::Error(std::string(failurePrefix) + sqlite3_errstr(SQLITE_TOOBIG));
    return false;
}

bool WriteOne(SqliteHelper& h, const std::string& key, DataValue value, bool isUpdate) {
    auto entity = SqliteDataEntity::FormatSqliteDataEntity(key, value, isUpdate);
    return entity && h.InsertOrUpdateData(*entity);
}

}  // namespace

bool SqliteHelper::SetBool(const std::string& key, bool value, bool isUpdate) {
    return WriteOne(*this, key, value, isUpdate);
}
bool SqliteHelper::SetInt(const std::string& key, std::int32_t value, bool isUpdate) {
    return WriteOne(*this, key, value, isUpdate);
}
bool SqliteHelper::SetLong(const std::string& key, std::int64_t value, bool isUpdate) {
    return WriteOne(*this, key, value, isUpdate);
}
bool SqliteHelper::SetFloat(const std::string& key, float value, bool isUpdate) {
    return WriteOne(*this, key, value, isUpdate);
}
bool SqliteHelper::SetDouble(const std::string& key, double value, bool isUpdate) {
    return WriteOne(*this, key, value, isUpdate);
}
// A text or byte array that no row can hold is refused before it is copied
// into a row (SQLite would refuse it as "too big").
bool SqliteHelper::SetString(const std::string& key, const std::string& value, bool isUpdate) {
    if (key.size() + value.size() > RowTextLimit()) return TooBig("InsertOrUpdateData ");
    return WriteOne(*this, key, value, isUpdate);
}
bool SqliteHelper::SetBytes(const std::string& key, const Bytes& value, bool isUpdate) {
    if (key.size() + value.size() > RowTextLimit()) return TooBig("InsertOrUpdateData ");
    return WriteOne(*this, key, value, isUpdate);
}

// ------------------------------------------------------------ typed getters --

namespace {

// A stored cell that the getter cannot read as its type: logged, default used.
template <class V>
V WrongKind(const char* getter, const std::string& key, const char* reason, V defValue) {
    Log::Error(std::string(getter) + " " + reason + ", key: " + key);
    return defValue;
}

}  // namespace

std::int64_t SqliteHelper::GetLong(const std::string& key, std::int64_t defValue) {
    auto v = GetData(key, "Long");
    if (!v) return defValue;
    if (const auto* l = v->As<std::int64_t>()) return *l;
    return WrongKind("GetLong", key, "not an integer", defValue);
}

bool SqliteHelper::GetBool(const std::string& key, bool defValue) {
    return GetLong(key, defValue ? 1 : 0) == 1;
}

std::int32_t SqliteHelper::GetInt(const std::string& key, std::int32_t defValue) {
    std::int64_t v = GetLong(key, defValue);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("GetInt: the value " + std::to_string(v) + " of key " + key +
                                  " is outside 32 bits");
    return static_cast<std::int32_t>(v);
}

double SqliteHelper::GetDouble(const std::string& key, double defValue) {
    auto v = GetData(key, "Double");
    if (!v) return defValue;
    if (const auto* d = v->As<double>()) return *d;
    if (const auto* l = v->As<std::int64_t>()) return static_cast<double>(*l);
    return WrongKind("GetDouble", key, "not a number", defValue);
}

float SqliteHelper::GetFloat(const std::string& key, float defValue) {
    return static_cast<float>(GetDouble(key, defValue));
}

std::string SqliteHelper::GetString(const std::string& key, const std::string& defValue) {
    auto v = GetData(key, "String");
    if (!v) return defValue;
    if (const auto* s = v->As<std::string>()) return *s;
    return WrongKind("GetString", key, "not a text", defValue);
}

Bytes SqliteHelper::GetBytes(const std::string& key, const Bytes& defValue) {
    auto v = GetData(key, "Bytes");
    if (!v) return defValue;
    if (const auto* b = v->As<Bytes>()) return *b;
    // The Bytes cell of a row of another kind is null: no byte array.
    throw InvalidCastError("GetBytes: the value of key " + key + " is not a byte array");
}

}  // namespace Qx::Utils::Sqlite
