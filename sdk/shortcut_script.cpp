/*
 * Ties the message name to its handler in the constructor, so the binding does not wait for
 * OnCreate, which only logs.
 */
#include "sdk/shortcut_script.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace TOLVANE::Tools::Wrapper {

ShortcutScript::ShortcutScript() {
    RegisterMessage("ReceiveShortcutMessage",
                    [this](std::string_view text) { ReceiveShortcutMessage(text); });
}

void ShortcutScript::OnCreate() {
    platform::Log::Info("ShortcutScript created");
}

void ShortcutScript::ReceiveShortcutMessage(std::string_view message) {
    platform::Log::Info("receive shortcut message:" + std::string(message));
    // An empty message is stored like any other and so replaces the text kept before.
    platform::Player::Current().prefs().SetString(kMessageKey, message);
}

}  // namespace TOLVANE::Tools::Wrapper
