// Demo step: the screen definition. The game reads the screen's kind and
// canvas size, turns its layout to landscape and back, and prints each.

#include <cstdio>

#include "core/game_def.h"
#include "demo/GameMain/demo_step.h"

namespace {

void Print(const char* when, const QXGameFrameworkHelper::Core::GameDef& def) {
    std::printf("GameMain screen (%s): %s, canvas %.2fx%.2f, scale %.4f\n", when,
                QXGameFrameworkHelper::Core::GameDef::ScreenTypeName(def.DeviceScreen),
                def.CanvasSize.x, def.CanvasSize.y, def.ScreenScale);
}

}  // namespace

QX_DEMO_STEP("10-screen", [](platform::Behaviour&) {
    using QXGameFrameworkHelper::Core::GameDef;
    GameDef* def = GameDef::GetInstance();
    if (!def) return;
    Print("portrait", *def);
    def->ChangeScreenOrientation(3, false);
    Print("landscape", *def);
    def->ChangeScreenOrientation(1, false);
    std::fflush(stdout);
});
