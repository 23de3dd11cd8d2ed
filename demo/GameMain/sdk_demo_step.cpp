// Demo step of the SDK bridge: the game sets its callbacks on the SDK's
// receiver, buys an item and logs in with Facebook; the desktop stand-in of
// the SDK answers both, and the answers reach the game a frame or two later.
// A rewarded-video finish fired by the player's --sdk-script reaches the game
// the same way, and an app-shortcut message reaches the scene object
// "ShortcutScript", which keeps it in the preferences.

#include <cstdio>
#include <exception>
#include <string>

#include "demo/GameMain/demo_step.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "sdk/qxsdk.h"
#include "sdk/qxsdk_call_back_helper.h"
#include "sdk/shortcut_script.h"

namespace {

using TOLVANE::QXSDKFramework::QXSDKCallBackHelper;
using TOLVANE::Tools::Wrapper::QXSDK;

void Say(const std::string& line) {
    std::printf("[sdk] frame %lld: %s\n", platform::Time::frameCount(), line.c_str());
    std::fflush(stdout);
}

void StartSdkDemo(platform::Behaviour&) {
    auto shortcut = platform::SceneObject::Create("ShortcutScript");
    shortcut->MarkSurviveSceneChange();
    shortcut->AddComponent<TOLVANE::Tools::Wrapper::ShortcutScript>();
    try {
        auto* receiver = QXSDKCallBackHelper::GetInstance();
        if (!receiver) return;
        receiver->delPurchaseCustom = [](std::string id, int success, std::string custom,
                                         std::string order, int restore) {
            Say("purchase of " + id + (success == 1 ? " succeeded" : " failed") + ", order " +
                order + ", data '" + custom + "'" + (restore ? " (restored)" : ""));
        };
        receiver->delFacebookLoginSuccess = [] {
            Say("Facebook login as " + QXSDK::getFacebookUserName() + " (" +
                QXSDK::getFacebookUserID() + ")");
        };
        receiver->delFacebookLoginFailed = [] { Say("Facebook login failed"); };
        receiver->delRewardVideoShouldEarnReward = [](std::string tag) {
            Say("rewarded video " + tag + " finished: reward earned");
        };
        receiver->delRewardVideoNotEarnReward = [](std::string tag) {
            Say("rewarded video " + tag + " ended without a checked reward");
        };

        Say("SDK " + QXSDK::getQXSDKVersion() + ", buying gem_pack and logging in");
        QXSDK::purchase("gem_pack", QXSDK::PARAM_PURCHASE_ITEM_TYPE_CONSUMPTIVE, "demo-level-3");
        QXSDK::loginFacebook();
    } catch (const std::exception& e) {
        // Off Android (--platform desktop) there is no SDK to call.
        Say(std::string("no SDK: ") + e.what());
    }
}

}  // namespace

QX_DEMO_STEP("60-sdk", &StartSdkDemo);
