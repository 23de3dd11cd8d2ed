#pragma once
// Response<T>: the reply envelope of the cloud-save protocol: a result code
// (Code), the server's message (absent when the reply has none) and the
// payload. The payload is a free JSON value (T = JsonValue) or a key-to-value
// map (T = JsonMap). JSON values keep the reader's kinds: whole numbers as
// 64-bit integers, other numbers as doubles, texts (date-like texts stay
// texts), bools, nulls, nested objects and arrays. A plain value; no
// threading of its own.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Qx::Utils::DataSync {

// JSON values keep the order of their members, as sent and as read.
using JsonValue = nlohmann::ordered_json;
// A key-to-value payload, by key.
using JsonMap = std::map<std::string, JsonValue>;

template <class T>
struct Response {
    std::int32_t Code = 0;
    std::optional<std::string> Message;
    T Result{};
};

}  // namespace Qx::Utils::DataSync
