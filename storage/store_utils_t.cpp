/*
 * Supplies the parts of the typed store that need no template parameter, so they are compiled once
 * here. One path takes a single value of unknown kind and hands it to the matching typed setter of
 * the untyped store, or throws before anything is stored. The other flattens a record's JSON into
 * a map of top-level members, which Reset then saves untagged.
 */
#include "storage/store_utils_t.h"

#include <limits>

namespace Qx::Utils::DataSync {

namespace {

// Drops null members of objects, at every depth (array elements stay).
nlohmann::json WithoutNulls(const nlohmann::json& node) {
    // An object left with no members stays as an empty object: {"a":null,"b":[null,{"c":null}]}
    // becomes {"b":[null,{}]}. Nulls in arrays are kept because dropping them would shift the
    // index of later elements.
    if (node.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [name, value] : node.items())
            if (!value.is_null()) out[name] = WithoutNulls(value);
        return out;
    }
    if (node.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& value : node) out.push_back(WithoutNulls(value));
        return out;
    }
    return node;
}

}  // namespace

void StoreUtilsTyped::ThrowNull() {
    throw std::invalid_argument("Value cannot be null. (Parameter 'value')");
}

void StoreUtilsTyped::SetUntyped(StoreUtils<>& core, const std::string& key, const DataValue& value,
                                 bool isUpdate) {
    // Checked ahead of the kinds so that null gets its own error instead of the unsupported-kind
    // one at the end.
    if (value.IsNull()) ThrowNull();
    if (const auto* s = value.As<std::string>()) return core.Set(key, *s, isUpdate);
    if (const auto* i = value.As<std::int32_t>()) return core.Set(key, *i, isUpdate);
    if (const auto* l = value.As<std::int64_t>()) return core.Set(key, *l, isUpdate);
    if (const auto* f = value.As<float>()) return core.Set(key, *f, isUpdate);
    if (const auto* d = value.As<double>()) return core.Set(key, *d, isUpdate);
    if (const auto* b = value.As<bool>()) return core.Set(key, *b, isUpdate);
    throw std::invalid_argument("set不支持类型, key: " + key + " value:" + value.Text());
}

ValueMap StoreUtilsTyped::JsonToValues(const nlohmann::json& record) {
    ValueMap values;
    // A record that serialises to an array or a bare value gives an empty map, so Reset then
    // leaves the store empty.
    if (!record.is_object()) return values;
    for (const auto& [name, node] : record.items()) {
        switch (node.type()) {
            case nlohmann::json::value_t::string:
                values[name] = node.get<std::string>();
                break;
            case nlohmann::json::value_t::boolean:
                values[name] = node.get<bool>();
                break;
            case nlohmann::json::value_t::number_integer:
                values[name] = node.get<std::int64_t>();
                break;
            case nlohmann::json::value_t::number_unsigned: {
                auto u = node.get<std::uint64_t>();
                // Unsigned nodes are narrowed to the signed kind when they fit, so 5 is stored
                // alike whether its member was signed or unsigned. 9223372036854775808, one past
                // the limit, would turn negative in the cast and becomes a double instead, which
                // may round its low digits.
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    values[name] = static_cast<std::int64_t>(u);
                else
                    values[name] = static_cast<double>(u);
                break;
            }
            case nlohmann::json::value_t::number_float:
                values[name] = node.get<double>();
                break;
            case nlohmann::json::value_t::object:
            case nlohmann::json::value_t::array:
                values[name] = WithoutNulls(node);
                break;
            default:  // null members are ignored
                break;
        }
    }
    return values;
}

}  // namespace Qx::Utils::DataSync
