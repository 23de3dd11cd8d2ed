// The demo game module GameMain: its launcher prints a line naming itself and
// its build when it starts, and asks the player to quit a few frames later.

#include <cstdio>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/player.h"
#include "platform/modules/module_abi.h"

#ifndef GAMEMAIN_BUILD
#define GAMEMAIN_BUILD "25"
#endif

namespace GameMain {

class Launcher : public platform::Behaviour {
protected:
    void Start() override {
        std::printf("GameMain.Launcher started: build %s on %s\n", GAMEMAIN_BUILD,
                    gameObject() ? gameObject()->Path().c_str() : "?");
        std::fflush(stdout);
    }
    void Update() override {
        if (++frames_ == 3) platform::Player::Current().RequestQuit(0);
    }

private:
    int frames_ = 0;
};

}  // namespace GameMain

namespace {
std::shared_ptr<platform::Component> MakeLauncher() { return std::make_shared<GameMain::Launcher>(); }
const platform::ModuleComponentType kTypes[] = {{"GameMain.Launcher", &MakeLauncher}};
const platform::ModuleDescriptor kModule = QX_MODULE_DESCRIPTOR("GameMain", GAMEMAIN_BUILD, kTypes);
}  // namespace

QX_MODULE_ENTRY(kModule)
