#include "storage/data_sync.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "platform/engine/log.h"

namespace Qx::Utils::DataSync {

namespace {

std::string Base64(const Bytes& bytes) {
    static constexpr char kTable[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out.push_back(kTable[(n >> 18) & 63]);
        out.push_back(kTable[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kTable[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kTable[n & 63] : '=');
    }
    return out;
}

// A 32-bit float as the double of its shortest text, so 0.1f goes out as 0.1.
double Widened(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return value;
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

bool IsText(const JsonValue& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string();
}

}  // namespace

JsonValue DataSyncCommon::ToJson(const DataValue& value) {
    return std::visit(
        [](const auto& v) -> JsonValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<V, float>) {
                return Widened(v);
            } else if constexpr (std::is_same_v<V, Bytes>) {
                return Base64(v);
            } else if constexpr (std::is_same_v<V, nlohmann::json>) {
                return JsonValue(v);
            } else {
                return JsonValue(v);
            }
        },
        value.Get());
}

JsonValue DataSyncCommon::ToJson(const ValueMap& values) {
    JsonValue out = JsonValue::object();
    for (const auto& [key, value] : values) out[key] = ToJson(value);
    return out;
}

JsonMap DataSyncCommon::ToJsonMap(const ValueMap& values) {
    JsonMap out;
    for (const auto& [key, value] : values) out.emplace_hint(out.end(), key, ToJson(value));
    return out;
}

JsonValue DataSyncCommon::ToJson(const JsonMap& values) {
    JsonValue out = JsonValue::object();
    for (const auto& [key, value] : values) out[key] = value;
    return out;
}

ValueMap DataSyncCommon::ToValues(const JsonValue& object) {
    return StoreUtilsTyped::JsonToValues(nlohmann::json(object));
}

void DataSyncCommon::CheckRecord(const JsonValue& record, bool withOpVersion) {
    if (!record.is_object()) throw std::runtime_error("The reply's Result is not a record");
    if (!IsText(record, "uuid")) throw std::runtime_error("The record's uuid is not a text");
    if (!IsText(record, "playerId"))
        throw std::runtime_error("The record's playerId is not a text");
    if (!withOpVersion) return;
    auto op = record.find("opVersion");
    bool ok = op != record.end() &&
              (op->is_number_integer() &&
               (!op->is_number_unsigned() ||
                op->get<std::uint64_t>() <=
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    if (!ok) throw std::runtime_error("The record's opVersion is not an integer");
}

std::int64_t DataSyncCommon::OpVersionOf(const JsonValue& record) {
    return record.at("opVersion").get<std::int64_t>();
}

std::vector<JsonMap> DataSyncCommon::CrashRecords(const JsonValue& result) {
    if (!result.is_array()) throw std::runtime_error("An account-crash reply holds no records");
    std::vector<JsonMap> records;
    for (const auto& element : result) {
        if (!element.is_object())
            throw std::runtime_error("An account-crash reply holds a value that is not a record");
        JsonMap record;
        for (const auto& [key, value] : element.items()) record.emplace(key, value);
        records.push_back(std::move(record));
    }
    return records;
}

const std::string& DataSyncCommon::NextBaseUrl(const std::vector<std::string>& baseUrls,
                                               std::int32_t& pos) {
    if (baseUrls.empty()) throw std::runtime_error("DataSync has no server base address");
    auto index = static_cast<std::uint32_t>(pos) % baseUrls.size();
    // Counted on without overflow: the rotation goes on in list order.
    pos = pos == std::numeric_limits<std::int32_t>::max() ? 0 : pos + 1;
    return baseUrls[index];
}

void DataSyncCommon::LogError(const std::string& text) {
    platform::Log::Error(text);
}

}  // namespace Qx::Utils::DataSync
