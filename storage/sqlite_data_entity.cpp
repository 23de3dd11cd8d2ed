/*
 * Turns key-value pairs into table rows and result rows back into entities, and builds the column
 * lists that the SQL statements are made of. On the way in, ForEachCell picks the cells and the
 * entity keeps copies of them under their column names. On the way out, a row's columns are found
 * by name and its Type cell decides which value cell must hold the right kind. Both ways rest on
 * the order of DB_ValueName, whose positions 0 to 6 are used as plain numbers.
 */
#include "storage/sqlite_data_entity.h"

namespace Qx::Utils::Sqlite {

namespace {

std::string Join(const std::vector<std::string>& names, const std::string& before,
                 const std::string& after) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ',';
        out += before + n + after;
    }
    return out;
}

std::string Column(std::string_view tag) {
    return std::string(tag);
}

// The cell as text (TEXT only).
std::optional<std::string> TextCell(sqlite3_stmt* row, int col) {
    // The type is read before the text, since SQLite leaves it undefined once a cell has been
    // converted.
    if (sqlite3_column_type(row, col) != SQLITE_TEXT) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
    // The explicit length keeps NUL bytes inside the text.
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(row, col)));
}

std::optional<std::int64_t> IntegerCell(sqlite3_stmt* row, int col) {
    if (sqlite3_column_type(row, col) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(row, col);
}

}  // namespace

const std::vector<std::string> SqliteDataEntity::DB_ValueName = {
    Column(TAG_Key),    Column(TAG_Type),  Column(TAG_Long),    Column(TAG_Double),
    Column(TAG_String), Column(TAG_Bytes), Column(TAG_IsUpdate)};

// Paired with DB_ValueName by position, so a change to one list needs the same change in the
// other.
const std::vector<std::string> SqliteDataEntity::DB_ValueType = {
    "TEXT PRIMARY KEY", "INTEGER DEFAULT(0)", "INTEGER DEFAULT(0)", "REAL DEFAULT(0)",
    "TEXT DEFAULT('')", "BLOB DEFAULT(NULL)", "INTEGER DEFAULT(0)"};

SqliteDataEntity::SqliteDataEntity() {
    KV[Column(TAG_Long)] = std::int64_t{0};
    KV[Column(TAG_Double)] = 0.0;
    KV[Column(TAG_String)] = std::string();
    KV[Column(TAG_Bytes)] = DataValue();
    KV[Column(TAG_IsUpdate)] = std::int64_t{0};
}

std::string SqliteDataEntity::FormatDBValueName() {
    return Join(DB_ValueName, "", "");
}

std::string SqliteDataEntity::FormatDBValueName2() {
    return Join(DB_ValueName, "@", "");
}

// In an upsert, "excluded" names the row whose insert met the conflict, so each column takes the
// new value.
std::string SqliteDataEntity::FormatDBValueName3() {
    std::string out;
    for (const auto& n : DB_ValueName) {
        if (!out.empty()) out += ',';
        out += n + " = excluded." + n;
    }
    return out;
}

std::string SqliteDataEntity::FormatDBValueName4(int index) {
    return Join(DB_ValueName, "@", std::to_string(index));
}

std::optional<SqliteDataEntity> SqliteDataEntity::FormatSqliteDataEntity(const std::string& key,
                                                                         const DataValue& value,
                                                                         bool isUpdate) {
    SqliteDataEntity e;
    // On false no cell was delivered, so e still holds only its defaults and is dropped.
    bool made = ForEachCell(key, value, isUpdate, [&](int column, const auto& v) {
        DataValue& cell = e.KV[DB_ValueName[static_cast<size_t>(column)]];
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
            cell = DataValue();
        } else {
            cell = v;
        }
    });
    if (!made) return std::nullopt;
    return e;
}

std::optional<SqliteDataEntity> SqliteDataEntity::FormatSqliteDataEntity(sqlite3_stmt* row) {
    // Column positions by name, so that any selection of the seven works.
    int col[7] = {-1, -1, -1, -1, -1, -1, -1};
    const int n = sqlite3_column_count(row);
    for (int c = 0; c < n; ++c) {
        const char* name = sqlite3_column_name(row, c);
        // A column that matches no name is passed over: with "rowid, *" the key lies at 1, so
        // col[0] becomes 1.
        for (size_t k = 0; k < DB_ValueName.size(); ++k)
            if (name != nullptr && DB_ValueName[k] == name) col[k] = c;
    }
    for (int c : col)
        if (c < 0) return std::nullopt;
    auto key = TextCell(row, col[0]);
    auto type = IntegerCell(row, col[1]);
    auto isUpdate = IntegerCell(row, col[6]);
    if (!key || !type || !isUpdate || *type < 1 || *type > 7) return std::nullopt;
    SqliteDataEntity e;
    e.KV[Column(TAG_Key)] = *key;
    e.KV[Column(TAG_Type)] = *type;
    e.KV[Column(TAG_IsUpdate)] = *isUpdate;
    // Only the value cell that Type selects is checked and read; the others keep the constructor's
    // defaults. Types 1 to 3 share Long, so a stored true comes back as the integer 1 with Type 1.
    if (*type <= 3) {
        auto v = IntegerCell(row, col[2]);
        if (!v) return std::nullopt;
        e.KV[Column(TAG_Long)] = *v;
    } else if (*type <= 5) {
        int t = sqlite3_column_type(row, col[3]);
        // A whole number is accepted too and widened, 3 becoming 3.0.
        if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::nullopt;
        e.KV[Column(TAG_Double)] = sqlite3_column_double(row, col[3]);
    } else if (*type == 6) {
        auto v = TextCell(row, col[4]);
        if (!v) return std::nullopt;
        e.KV[Column(TAG_String)] = std::move(*v);
    } else {
        int t = sqlite3_column_type(row, col[5]);
        // A zero-length blob gives an empty array, while a NULL cell leaves the default null and
        // the row still counts as readable.
        if (t == SQLITE_BLOB) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, col[5]));
            e.KV[Column(TAG_Bytes)] =
                Bytes(p, p + static_cast<size_t>(sqlite3_column_bytes(row, col[5])));
        } else if (t != SQLITE_NULL) {
            return std::nullopt;
        }
    }
    return e;
}

std::string SqliteDataEntity::Key() const {
    auto it = KV.find(Column(TAG_Key));
    const std::string* k = it == KV.end() ? nullptr : it->second.As<std::string>();
    return k ? *k : std::string();
}

SqliteDataEntity::DataEntityType SqliteDataEntity::Type() const {
    auto it = KV.find(Column(TAG_Type));
    const std::int64_t* t = it == KV.end() ? nullptr : it->second.As<std::int64_t>();
    // Checked before the cast because the enum is 8 bits wide: 257 would otherwise turn into 1,
    // BOOL.
    if (!t || *t < 0 || *t > 7) return DataEntityType::Unknow;
    return static_cast<DataEntityType>(*t);
}

}  // namespace Qx::Utils::Sqlite
