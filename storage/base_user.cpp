/*
 * Fills a JSON object from a BaseUser through one template, so the two public overloads cannot
 * drift apart in the members they write.
 */
#include "storage/base_user.h"

namespace Qx::Utils::DataSync {

namespace {

template <class Json>
void Write(Json& j, const BaseUser& u) {
    auto text = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
    j = Json::object();
    // The order of these assignments is the output order for ordered_json; nlohmann::json sorts
    // its keys instead.
    j["dataVersion"] = u.dataVersion;
    j["lastUpdateTime"] = u.lastUpdateTime;
    j["opVersion"] = u.opVersion;
    j["playerId"] = text(u.playerId);
    j["uuid"] = text(u.uuid);
    j["deviceId"] = text(u.deviceId);
    j["idfv"] = text(u.idfv);
    j["appleId"] = text(u.appleId);
    j["fbId"] = text(u.fbId);
    j["googleId"] = text(u.googleId);
}

}  // namespace

void to_json(nlohmann::json& j, const BaseUser& user) {
    Write(j, user);
}
void to_json(nlohmann::ordered_json& j, const BaseUser& user) {
    Write(j, user);
}

}  // namespace Qx::Utils::DataSync
