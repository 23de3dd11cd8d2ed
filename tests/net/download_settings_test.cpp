// The download settings from the player's settings file: named members are
// replaced, the others keep their values, and a value of the wrong type, a
// negative one or one too large for its member is ignored.

#include "net/download_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace {

using QXGameFramework::Download::DownloadSettings;

TEST(DownloadSettingsTest, NamedMembersAreTakenAndBadValuesIgnored) {
    platform::Log::SetConsole(false);
    DownloadSettings base;
    base.lowSpeedSeconds = 7;
    auto json = nlohmann::json::parse(R"({
        "maxConfigBytes": 1048576,
        "maxUnzipEntries": 12,
        "totalDeadlineSeconds": -5,
        "lowSpeedBytesPerSecond": "fast",
        "maxUnzipBytes": 0.5,
        "lowSpeedSeconds": 4294967296,
        "maxReplyBytes": 65536,
        "routineRequestsInFlight": 8,
        "requestDeadlineSeconds": 2147483648,
        "unknown": 1
    })");
    DownloadSettings taken = DownloadSettings::FromJson(json, base);
    EXPECT_EQ(taken.maxConfigBytes, 1048576);
    EXPECT_EQ(taken.maxUnzipEntries, 12u);
    EXPECT_EQ(taken.totalDeadlineSeconds, base.totalDeadlineSeconds);
    EXPECT_EQ(taken.lowSpeedBytesPerSecond, base.lowSpeedBytesPerSecond);
    EXPECT_EQ(taken.maxUnzipBytes, base.maxUnzipBytes);
    EXPECT_EQ(taken.lowSpeedSeconds, 7);
    EXPECT_EQ(taken.maxReplyBytes, 65536u);
    EXPECT_EQ(taken.routineRequestsInFlight, 8);
    EXPECT_EQ(taken.requestDeadlineSeconds, base.requestDeadlineSeconds);
    EXPECT_EQ(base.maxReplyBytes, std::uint64_t{16} << 20);
    // Not an object: nothing changes.
    EXPECT_EQ(DownloadSettings::FromJson(nlohmann::json::array({1}), base).lowSpeedSeconds, 7);
}

}  // namespace
