#pragma once
// GameDef: the screen-definition component (screen type, canvas size, screen
// scale). For now it holds its always-on log call; the component part follows
// with the singleton base.
//
// Threading: DebugLog keeps no state and may be called from any thread.

#include <string_view>

namespace QXGameFrameworkHelper::Core {

class GameDef {
  public:
    // GameDef's log switch: always on.
    static constexpr bool ShowLog = true;

    // Writes at information level "yyyy-MM-dd HH:mm:ss " + tag + " : " + str
    // (local time), always. An absent tag or text is an empty view.
    static void DebugLog(std::string_view tag, std::string_view str);
};

}  // namespace QXGameFrameworkHelper::Core
