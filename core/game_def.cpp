#include "core/game_def.h"

#include <string>

#include "core/extensions.h"
#include "platform/engine/log.h"

namespace QXGameFrameworkHelper::Core {

void GameDef::DebugLog(std::string_view tag, std::string_view str) {
    if (!ShowLog) return;
    std::string line =
        QXGameFramework::Core::Extensions::DateTimeNowToString("yyyy-MM-dd HH:mm:ss ");
    line.append(tag);
    line.append(" : ");
    line.append(str);
    platform::Log::Info(line);
}

}  // namespace QXGameFrameworkHelper::Core
