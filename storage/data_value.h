#pragma once
// DataValue: one dynamically typed value of the storage layer - absent (null),
// text, 32- or 64-bit signed integer, 32- or 64-bit float, bool, byte array,
// or another value a caller hands in (8- and 16-bit or unsigned integers, a
// nested JSON node). The SQLite table and the typed store keep and exchange
// values of this type; ValueMap is their key-to-value map (ordered by key,
// which is the order the writers walk it in).
//
// Threading: a value type; copies may be used on any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Qx::Utils {

using Bytes = std::vector<std::uint8_t>;

class DataValue {
  public:
    using Storage = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, float,
                                 double, bool, Bytes, std::int8_t, std::uint8_t, std::int16_t,
                                 std::uint16_t, std::uint32_t, std::uint64_t, nlohmann::json>;

    DataValue() = default;
    DataValue(std::nullptr_t) {}
    DataValue(std::string v) : value_(std::move(v)) {}
    DataValue(std::string_view v) : value_(std::string(v)) {}
    // A null pointer is the absent value.
    DataValue(const char* v) {
        if (v != nullptr) value_ = std::string(v);
    }
    DataValue(std::int32_t v) : value_(v) {}
    DataValue(std::int64_t v) : value_(v) {}
    DataValue(float v) : value_(v) {}
    DataValue(double v) : value_(v) {}
    DataValue(bool v) : value_(v) {}
    DataValue(Bytes v) : value_(std::move(v)) {}
    DataValue(std::int8_t v) : value_(v) {}
    DataValue(std::uint8_t v) : value_(v) {}
    DataValue(std::int16_t v) : value_(v) {}
    DataValue(std::uint16_t v) : value_(v) {}
    DataValue(std::uint32_t v) : value_(v) {}
    DataValue(std::uint64_t v) : value_(v) {}
    DataValue(nlohmann::json v) : value_(std::move(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <class V>
    bool Is() const {
        return std::holds_alternative<V>(value_);
    }
    // The value when it is of kind V, else nullptr.
    template <class V>
    const V* As() const {
        return std::get_if<V>(&value_);
    }
    const Storage& Get() const { return value_; }

    // The value's text in the invariant culture: numbers in their shortest
    // round-trip form, bools as True/False, null as "", a byte array as
    // "byte[N]" (never its content), a JSON node as its JSON text (a string
    // node as its bare text).
    std::string Text() const;

    // Same kind and same value; two NaNs of one kind count as equal, so that a
    // value compares equal to its own copy.
    friend bool operator==(const DataValue& a, const DataValue& b);

  private:
    Storage value_;
};

using ValueMap = std::map<std::string, DataValue>;

}  // namespace Qx::Utils
