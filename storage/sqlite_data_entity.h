#pragma once
// SqliteDataEntity: one row of the key-value table - a map KV from column name
// to value - together with the table's column names and declared types and
// the text builders of the statements over them. FormatSqliteDataEntity makes
// an entity from a key, a value and a change tag (the value's kind picks the
// column), or from a result row.
//
// Threading: entities are values; the statics are immutable.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/data_value.h"

namespace Qx::Utils::Sqlite {

class SqliteDataEntity {
  public:
    enum class DataEntityType : std::uint8_t {
        Unknow = 0,
        BOOL = 1,
        INT = 2,
        LONG = 3,
        FLOAT = 4,
        DOUBLE = 5,
        String = 6,
        Bytes = 7,
    };

    static constexpr std::string_view TAG_Key = "Key";
    static constexpr std::string_view TAG_Type = "Type";
    static constexpr std::string_view TAG_Long = "Long";
    static constexpr std::string_view TAG_Double = "Double";
    static constexpr std::string_view TAG_String = "String";
    static constexpr std::string_view TAG_Bytes = "Bytes";
    static constexpr std::string_view TAG_IsUpdate = "IsUpdate";

    // The seven columns in table order, and their declared types.
    static const std::vector<std::string> DB_ValueName;
    static const std::vector<std::string> DB_ValueType;

    // Column name -> value. A new entity holds Long 0, Double 0.0, String "",
    // Bytes null and IsUpdate 0; the writer adds Key and Type.
    std::map<std::string, DataValue> KV;

    SqliteDataEntity();

    // "Key,Type,Long,Double,String,Bytes,IsUpdate"
    static std::string FormatDBValueName();
    // "@Key,@Type,...,@IsUpdate"
    static std::string FormatDBValueName2();
    // "Key = excluded.Key,Type = excluded.Type,..."
    static std::string FormatDBValueName3();
    // "@Key0,@Type0,...,@IsUpdate0" for index 0
    static std::string FormatDBValueName4(int index);

    // The entity for a value: bool, 32/64-bit integer, 32/64-bit float, text
    // or byte array; nullopt for null, any other kind and a NaN float, which
    // SQLite would store as NULL, a cell no float can be read back from (none
    // of them is written).
    static std::optional<SqliteDataEntity> FormatSqliteDataEntity(const std::string& key,
                                                                  const DataValue& value,
                                                                  bool isUpdate);
    // The seven cells of that entity without making it: calls
    // cell(columnIndex, v) in table order, v being a std::int64_t, a double, a
    // std::string, Bytes or std::monostate (NULL), referring to `key` and
    // `value` where it can. False, with no call, where the entity would be
    // nullopt.
    template <class Cell>
    static bool ForEachCell(const std::string& key, const DataValue& value, bool isUpdate,
                            Cell&& cell);
    // The entity of the statement's current row (all seven columns selected,
    // in table order or by name); nullopt when its Type is not 1 to 7 or a
    // cell is not of its kind.
    static std::optional<SqliteDataEntity> FormatSqliteDataEntity(sqlite3_stmt* row);

    // Key and Type as stored in KV ("" and Unknow when missing).
    std::string Key() const;
    DataEntityType Type() const;
};

template <class Cell>
bool SqliteDataEntity::ForEachCell(const std::string& key, const DataValue& value, bool isUpdate,
                                   Cell&& cell) {
    static const std::string kEmpty;
    DataEntityType type;
    std::int64_t whole = 0;
    double real = 0.0;
    const std::string* text = &kEmpty;
    const Bytes* bytes = nullptr;
    if (const auto* b = value.As<bool>()) {
        type = DataEntityType::BOOL, whole = *b ? 1 : 0;
    } else if (const auto* i = value.As<std::int32_t>()) {
        type = DataEntityType::INT, whole = *i;
    } else if (const auto* l = value.As<std::int64_t>()) {
        type = DataEntityType::LONG, whole = *l;
    } else if (const auto* f = value.As<float>()) {
        if (std::isnan(*f)) return false;
        type = DataEntityType::FLOAT, real = static_cast<double>(*f);
    } else if (const auto* d = value.As<double>()) {
        if (std::isnan(*d)) return false;
        type = DataEntityType::DOUBLE, real = *d;
    } else if (const auto* t = value.As<std::string>()) {
        type = DataEntityType::String, text = t;
    } else if (const auto* y = value.As<Bytes>()) {
        type = DataEntityType::Bytes, bytes = y;
    } else {
        return false;
    }
    cell(0, key);
    cell(1, static_cast<std::int64_t>(type));
    cell(2, whole);
    cell(3, real);
    cell(4, *text);
    if (bytes != nullptr) {
        cell(5, *bytes);
    } else {
        cell(5, std::monostate{});
    }
    cell(6, std::int64_t{isUpdate ? 1 : 0});
    return true;
}

}  // namespace Qx::Utils::Sqlite
