#pragma once
// PrivacyWebViewTools::WebViewTools: the component behind the privacy web
// page. At start it makes the platform's web view (AndroidViewTools), telling
// it the full path of its own scene object, to which the Java web view then
// sends the page's JavaScript messages. OnJsCall reads a message "name?arg"
// and invokes the action the game registered under that name; the three fixed
// targets OpenWebSate, DeletePlayerData and OpenEmail invoke the actions
// registered under their own names.
//
// The action map is static: shared by every web-view component and kept for
// the whole run (it starts empty and only grows or is overwritten). An action
// that uses a scene object or component should be registered with that owner:
// once the owner is destroyed the entry is removed instead of being called,
// so the map never calls into a destroyed object. An action runs from a copy,
// so it may replace its own entry while it runs.
//
// Threading: main thread only (SendMessage delivers the page's messages there).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/scene.h"
#include "sdk/view_tools.h"

namespace PrivacyWebViewTools {

class WebViewTools : public platform::Behaviour {
  public:
    // A registered action; the argument is absent when the message had no "?".
    using JsAction = std::function<void(std::optional<std::string>)>;

    static constexpr const char* OPEN_WEB_STATE = "OpenWebSate";
    static constexpr const char* DELETE_PLAYER_DATA = "DeletePlayerData";
    static constexpr const char* OPEN_EMAIL = "OpenEmail";

    WebViewTools();

    // The platform view, made at start (absent before).
    std::unique_ptr<ViewTools> viewTools;

    // The names of this component's scene object and of all its parents, root
    // first, joined by "/"; the parameter is not used.
    std::string getFullName(platform::Ref<platform::SceneObject> obj) const;

    // Sets the action of a name, replacing an earlier one.
    static void RegistJsInterfaceAction(const std::string& interfaceName, JsAction action);
    // The same, tied to an owner: the entry goes once the owner is destroyed.
    static void RegistJsInterfaceAction(const std::string& interfaceName, JsAction action,
                                        platform::Ref<platform::Object> owner);
    // Whether a live action is registered under the name.
    static bool HasJsInterfaceAction(const std::string& interfaceName);
    // Empties the map; the run never does, tests start from an empty map.
    static void ClearJsInterfaceActions();

    // Forwarded to the view; before start they do nothing.
    void OpenPrivacyWeb(const std::string& path, const std::string& isGdpr,
                        const std::string& language, const std::string& privacyUrl);
    void CloseHtml();

    // Message targets of the Java web view.
    void OnJsCall(std::string_view msg);
    void OpenWebSate(std::string_view msg);
    void DeletePlayerData(std::string_view msg);
    void OpenEmail(std::string_view msg);

  protected:
    void Start() override;

  private:
    struct JsEntry {
        JsAction action;
        bool owned = false;
        platform::Ref<platform::Object> owner;
    };
    // The registered actions of every web-view component (defined once, in the shell).
    static std::map<std::string, JsEntry, std::less<>>& _jsActionsDic();
    // The live action of a name, copied out of the map; an entry whose owner
    // is gone is removed.
    static std::optional<JsAction> ActionFor(std::string_view name);
    static void Invoke(std::string_view name, std::optional<std::string> argument);
};

}  // namespace PrivacyWebViewTools
