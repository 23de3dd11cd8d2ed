/*
 * Holds the helpers of the synchroniser that need no record type: conversion between stored values
 * and JSON, checks on server replies, op version counting and address rotation. Outgoing values
 * pass through ToJson before a request. A login record must pass CheckRecord before OpVersionOf
 * and ToValues use it. Bad input is reported by exceptions, which the calling routines turn into a
 * failed task or an error reply. No state is kept here; the rotation position belongs to the
 * caller.
 */
#include "storage/data_sync.h"

#include <limits>
#include <type_traits>

#include "core/json_text.h"
#include "platform/engine/log.h"
#include "sdk/crypto_rf.h"

namespace Qx::Utils::DataSync {

namespace {

// A key holding null fails like a missing one, so a record with a null uuid is refused.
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
                // Plain widening to double would expose rounding digits: 0.1f would be written as
                // 0.10000000149011612.
                return QXGameFramework::Json::JsonText::FloatAsDouble(v);
            } else if constexpr (std::is_same_v<V, Bytes>) {
                return TOLVANE::QXSDKFramework::CryptoRf::Base64Encode(v);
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
    // A new-user reply stops here, because only its two ids are taken over.
    if (!withOpVersion) return;
    auto op = record.find("opVersion");
    // An unsigned value above the signed maximum must be refused before the signed read below:
    // 9223372036854775808 would come out negative and seem older than any local version.
    bool ok = op != record.end() &&
              (op->is_number_integer() &&
               (!op->is_number_unsigned() ||
                op->get<std::uint64_t>() <=
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    if (!ok) throw std::runtime_error("The record's opVersion is not an integer");
    // The version taken over is counted on by every upload: one that cannot
    // be raised by one is no version the client can keep.
    if (op->get<std::int64_t>() == std::numeric_limits<std::int64_t>::max())
        throw std::runtime_error("The record's opVersion is too large to be counted on");
}

std::int64_t DataSyncCommon::OpVersionOf(const JsonValue& record) {
    return record.at("opVersion").get<std::int64_t>();
}

std::int64_t DataSyncCommon::NextOpVersion(std::int64_t opVersion) {
    // Tested before adding, since signed overflow is undefined. FlushRoutine calls this before
    // sending, so the throw also stops the request; with 7 stored, 7 is sent and 8 is kept.
    if (opVersion == std::numeric_limits<std::int64_t>::max())
        throw std::overflow_error(
            "The opVersion is at the largest 64-bit value and cannot count another upload; "
            "nothing is sent");
    return opVersion + 1;
}

// An empty array gives an empty list; the caller checks that two records are present.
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
    // Must come before the modulo, which would otherwise divide by zero.
    if (baseUrls.empty()) throw std::runtime_error("DataSync has no server base address");
    // With 3 addresses, pos 4 picks index 1 and leaves pos at 5.
    auto index = static_cast<std::uint32_t>(pos) % baseUrls.size();
    // Counted on without overflow: the rotation goes on in list order.
    pos = pos == std::numeric_limits<std::int32_t>::max() ? 0 : pos + 1;
    return baseUrls[index];
}

void DataSyncCommon::LogError(const std::string& text) {
    platform::Log::Error(text);
}

}  // namespace Qx::Utils::DataSync
