/*
 * Puts a recording host behind the static Java bridge, so that a test scripts answers on the host,
 * runs SDK code, and reads back the calls that reached it. The bridge and the SDK settings are
 * static state that outlives a test, so both are reset before and after each one.
 */
#pragma once
// Shared set-up of the SDK bridge tests: a player, the recording host on an
// Android bridge, log capture, and the subscriptions the host saw.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/java/java_bridge.h"
#include "platform/java/recording_java_host.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_settings.h"
#include "support/log_capture.h"

namespace sdktest {

constexpr const char* kSdk = "com.zarp.sdk.base.QXSDK";
constexpr const char* kTools = "com.tolvane.tools.TolvaneTools";

// (event, object, method) of one "sbUCBFns" call.
using Subscription = std::tuple<int, std::string, std::string>;

class SdkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        // Clears what an earlier test left on the bridge before this test's host and Android flag
        // go in.
        platform::JavaBridge::Reset();
        host = std::make_shared<platform::RecordingJavaHost>();
        platform::JavaBridge::InstallHost(host);
        platform::JavaBridge::SetAndroid(true);
        TOLVANE::QXSDKFramework::SdkSettings::Reset();
    }
    void TearDown() override {
        platform::JavaBridge::Reset();
        TOLVANE::QXSDKFramework::SdkSettings::Reset();
    }

    void SetSdkVersion(const std::string& version) {
        host->SetAnswer(kSdk, "getSDKVersion", version);
    }

    // Gives the calls in recorded order. A call with fewer than three arguments, or with one of
    // another type, throws here and fails the test instead of being skipped.
    std::vector<Subscription> Subscriptions() const {
        std::vector<Subscription> out;
        for (const auto& call : host->CallsTo("sbUCBFns")) {
            out.emplace_back(std::get<int>(call.args.at(0)), std::get<std::string>(call.args.at(1)),
                             std::get<std::string>(call.args.at(2)));
        }
        return out;
    }

    platform::Player player;
    std::shared_ptr<platform::RecordingJavaHost> host;
    qxtest::LogCapture log;
};

}  // namespace sdktest
