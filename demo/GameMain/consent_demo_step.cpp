// Demo step of the consent side of the SDK bridge: the game reports the
// player's consent choice once (the desktop stand-in holds an "accept all"
// consent string; the event goes to the events file and the flag to the
// preferences, so a second run reports nothing), opens the privacy page in a
// web view addressed by its scene path, and the page's messages come back to
// the game's JavaScript actions. Notifications are scheduled on the way.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "demo/GameMain/demo_step.h"
#include "platform/engine/player.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/java/java_bridge.h"
#include "sdk/gdpr_tcf_tools.h"
#include "sdk/notification_util_wrapper.h"
#include "sdk/qxsdk.h"
#include "sdk/web_view_tools.h"

namespace {

using PrivacyWebViewTools::WebViewTools;
using TOLVANE::Tools::Wrapper::QXSDK;

void Say(const std::string& line) {
    std::printf("[consent] frame %lld: %s\n", platform::Time::frameCount(), line.c_str());
    std::fflush(stdout);
}

platform::Routine OpenPrivacyPage(platform::Ref<WebViewTools> web) {
    co_yield nullptr;  // the web view is made in its Start
    auto view = web.get();
    if (!view || !view->viewTools) {
        Say("no web view");
        co_return;
    }
    view->OpenPrivacyWeb("privacy/index.html", "1", "en", "https://example.org/privacy");
    // What the page's script sends to the registered object path.
    const std::string path = view->getFullName({});
    platform::JavaBridge::SendMessage(path, "OnJsCall", "OpenEmail?support@example.org");
    platform::JavaBridge::SendMessage(path, "OnJsCall", "Close");
}

void StartConsentDemo(platform::Behaviour& launcher) {
    try {
        auto& prefs = platform::Player::Current().prefs();
        const bool sent = prefs.GetInt(GDPRTcfTools::kHaveSendKey, 0) == 1;
        GDPRTcfTools::GetInstance()->HandleGDPRAbout();
        Say(sent ? "consent was reported on an earlier run"
                 : "consent reported: " + GDPRTcfTools::ButtonFor(GDPRTcfTools::String2Unicode(
                                              GDPRTcfTools::GetInstance()->GetTcfString())));
        Say(std::string("GDPR region: ") + (QXSDK::isGDPRRegion() ? "yes" : "no"));
        MainUI::Notify::NotificationUtilWrapper::GetInstance()->SetRepeatNotify(
            7, "Daily reward", "Your chest is ready", 3600000, 86400000);
        Say("daily notification scheduled");
    } catch (const std::exception& e) {
        Say(std::string("no SDK: ") + e.what());
        return;
    }

    WebViewTools::RegistJsInterfaceAction(
        "OpenEmail",
        [](std::optional<std::string> to) { Say("page asks to mail " + to.value_or("?")); },
        launcher.SelfRef<platform::Component>());
    WebViewTools::RegistJsInterfaceAction(
        "Close", [](std::optional<std::string>) { Say("page closed"); },
        launcher.SelfRef<platform::Component>());
    auto root = launcher.gameObject();
    auto holder = platform::SceneObject::Create("PrivacyWeb", root);
    auto web = holder->AddComponent<WebViewTools>();
    Say("privacy web view at " + web->getFullName({}));
    launcher.StartCoroutine(OpenPrivacyPage(web));
}

}  // namespace

QX_DEMO_STEP("62-consent", &StartConsentDemo);
