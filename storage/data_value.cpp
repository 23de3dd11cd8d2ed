/*
 * Turns a DataValue into text and compares two of them, each by visiting the variant; kinds
 * without a branch of their own share the common conversion or plain ==.
 */
#include "storage/data_value.h"

#include <cmath>
#include <type_traits>

#include "core/extensions.h"

namespace Qx::Utils {

using QXGameFramework::Core::Extensions;

std::string DataValue::Text() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<V, Bytes>) {
                return "byte[" + std::to_string(v.size()) + "]";
            } else if constexpr (std::is_same_v<V, nlohmann::json>) {
                // dump() would put quotes around a string node, so its bare text is taken instead.
                return v.is_string() ? v.template get<std::string>() : v.dump();
            } else {
                return Extensions::ConvertToString(v);
            }
        },
        value_);
}

bool operator==(const DataValue& a, const DataValue& b) {
    // An int32 5 and an int64 5 are unequal. Equal indexes also guarantee that std::get below
    // cannot throw.
    if (a.value_.index() != b.value_.index()) return false;
    return std::visit(
        [&b](const auto& x) {
            using V = std::decay_t<decltype(x)>;
            const V& y = std::get<V>(b.value_);
            if constexpr (std::is_floating_point_v<V>) {
                if (std::isnan(x) && std::isnan(y)) return true;
            }
            return x == y;
        },
        a.value_);
}

}  // namespace Qx::Utils
