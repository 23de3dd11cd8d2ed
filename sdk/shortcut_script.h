#pragma once
// ShortcutScript: the component that receives the app-shortcut message from
// the SDK (message method ReceiveShortcutMessage). It logs the message and
// keeps it under the preference key "ShortcutScriptMsg", replacing the one
// before; the game modules read the key. A debug line is written when the
// component is created.
//
// Threading: main thread only.

#include <string_view>

#include "platform/engine/scene.h"

namespace TOLVANE::Tools::Wrapper {

class ShortcutScript : public platform::Behaviour {
  public:
    static constexpr const char* kMessageKey = "ShortcutScriptMsg";

    ShortcutScript();

    void ReceiveShortcutMessage(std::string_view message);

  protected:
    void OnCreate() override;
};

}  // namespace TOLVANE::Tools::Wrapper
