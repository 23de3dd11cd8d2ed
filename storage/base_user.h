#pragma once
// BaseUser: the base player record of the cloud save; a game's record type
// derives from it and adds its own members. JSON names are the member names;
// a fresh record has zeros and absent texts (written as JSON null by
// to_json). A plain value; no threading of its own.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Qx::Utils::DataSync {

struct BaseUser {
    std::int64_t dataVersion = 0;
    std::int64_t lastUpdateTime = 0;
    std::int64_t opVersion = 0;
    std::optional<std::string> playerId;
    std::optional<std::string> uuid;
    std::optional<std::string> deviceId;
    std::optional<std::string> idfv;
    std::optional<std::string> appleId;
    std::optional<std::string> fbId;
    std::optional<std::string> googleId;
};

// Every member in order; absent texts as null.
void to_json(nlohmann::json& j, const BaseUser& user);
void to_json(nlohmann::ordered_json& j, const BaseUser& user);

}  // namespace Qx::Utils::DataSync
