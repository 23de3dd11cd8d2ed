/*
 * Routes messages from the web page to registered actions and passes open and close requests to
 * the view. The constructor binds the four message names and Start builds the view. Each incoming
 * message ends in Invoke, which gets its action from ActionFor: OnJsCall reads the name from the
 * text, while the other three targets use a fixed name and pass the whole text as argument.
 */
#include "sdk/web_view_tools.h"

#include <utility>

#include "platform/engine/log.h"
#include "sdk/android_view_tools.h"

namespace PrivacyWebViewTools {

std::map<std::string, WebViewTools::JsEntry, std::less<>>& WebViewTools::_jsActionsDic() {
    // The transparent std::less<> lets find take a string_view without building a string.
    static std::map<std::string, JsEntry, std::less<>> actions;
    return actions;
}

std::optional<WebViewTools::JsAction> WebViewTools::ActionFor(std::string_view name) {
    auto& actions = _jsActionsDic();
    auto it = actions.find(name);
    if (it == actions.end()) return std::nullopt;
    // The owned flag is needed because an entry registered without an owner also holds an empty
    // reference; testing owner alone would remove it.
    if (it->second.owned && !it->second.owner) {
        platform::Log::Warning("WebViewTools: the JS action " + it->first +
                               " is removed: its owner was destroyed");
        // Erasing comes after the warning, which still reads the name from the entry.
        actions.erase(it);
        return std::nullopt;
    }
    // An empty function can be registered; it counts as no action, since calling it would throw
    // std::bad_function_call.
    if (!it->second.action) return std::nullopt;
    return it->second.action;
}

void WebViewTools::Invoke(std::string_view name, std::optional<std::string> argument) {
    // A name without a live action is passed over without an error.
    if (auto action = ActionFor(name)) (*action)(std::move(argument));
}

WebViewTools::WebViewTools() {
    RegisterMessage("OnJsCall", [this](std::string_view text) { OnJsCall(text); });
    RegisterMessage(OPEN_WEB_STATE, [this](std::string_view text) { OpenWebSate(text); });
    RegisterMessage(DELETE_PLAYER_DATA, [this](std::string_view text) { DeletePlayerData(text); });
    RegisterMessage(OPEN_EMAIL, [this](std::string_view text) { OpenEmail(text); });
}

void WebViewTools::Start() {
    const std::string path = getFullName(gameObject());
    viewTools = std::make_unique<AndroidViewTools>(path);
}

std::string WebViewTools::getFullName(platform::Ref<platform::SceneObject> obj) const {
    (void)obj;
    auto self = gameObject();
    return self ? self->Path() : std::string();
}

void WebViewTools::RegistJsInterfaceAction(const std::string& interfaceName, JsAction action) {
    // The whole entry is replaced, so registering a name again this way also drops its earlier
    // owner.
    _jsActionsDic()[interfaceName] = JsEntry{std::move(action), false, {}};
}

void WebViewTools::RegistJsInterfaceAction(const std::string& interfaceName, JsAction action,
                                           platform::Ref<platform::Object> owner) {
    _jsActionsDic()[interfaceName] = JsEntry{std::move(action), true, std::move(owner)};
}

bool WebViewTools::HasJsInterfaceAction(const std::string& interfaceName) {
    return ActionFor(interfaceName).has_value();
}

void WebViewTools::ClearJsInterfaceActions() {
    _jsActionsDic().clear();
}

void WebViewTools::OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                                  const std::string& language, const std::string& privacyUrl) {
    if (viewTools) viewTools->OpenPrivacyWeb(path, isGdpr, language, privacyUrl);
}

void WebViewTools::CloseHtml() {
    if (viewTools) viewTools->CloseHtml();
}

void WebViewTools::OnJsCall(std::string_view msg) {
    platform::Log::Info("WebViewTools OnJsCall:" + std::string(msg));
    try {
        const auto mark = msg.find('?');
        // Only the first "?" splits: "open?a?b" gives "open" and "a?b". "open?" gives an empty but
        // present argument, and without a "?" the whole text is the name.
        std::string_view name = msg.substr(0, mark);
        std::optional<std::string> argument;
        if (mark != std::string_view::npos) argument = std::string(msg.substr(mark + 1));
        // An exception thrown by the action itself is also caught below and logged as a wrong
        // message.
        Invoke(name, std::move(argument));
    } catch (...) {
        platform::Log::Error("WebViewTools\xEF\xBC\x9AWrong JS Msg [" + std::string(msg) + "]");
    }
}

void WebViewTools::OpenWebSate(std::string_view msg) {
    // The action runs before the log line, so if it throws, the line is not written and the
    // exception leaves this method.
    Invoke(OPEN_WEB_STATE, std::string(msg));
    platform::Log::Info("WebViewTools:open web state:" + std::string(msg));
}

void WebViewTools::DeletePlayerData(std::string_view msg) {
    Invoke(DELETE_PLAYER_DATA, std::string(msg));
    platform::Log::Info("WebViewTools:Delete Player Data:" + std::string(msg));
}

void WebViewTools::OpenEmail(std::string_view msg) {
    Invoke(OPEN_EMAIL, std::string(msg));
    platform::Log::Info("WebViewTools:openEmail:" + std::string(msg));
}

}  // namespace PrivacyWebViewTools
