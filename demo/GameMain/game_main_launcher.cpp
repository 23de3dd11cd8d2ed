// The demo game module GameMain: its launcher prints a line naming itself, its
// build and the frame of the hand-over when it starts, and asks the player to
// quit some seconds later (long enough for the loading screen to go and for a
// next-use download to finish). Each subsystem's demo is a step of its own
// file (demo_step.h), run when the launcher starts.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "demo/GameMain/demo_step.h"
#include "platform/engine/component.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "platform/modules/module_abi.h"

#ifndef GAMEMAIN_BUILD
#define GAMEMAIN_BUILD "25"
#endif

namespace GameMain {

std::vector<DemoStep>& DemoSteps() {
    static std::vector<DemoStep> steps;
    return steps;
}

DemoStepRegistrar::DemoStepRegistrar(std::string name,
                                     std::function<void(platform::Behaviour&)> start) {
    auto& steps = DemoSteps();
    steps.push_back({std::move(name), std::move(start)});
    std::sort(steps.begin(), steps.end(),
              [](const DemoStep& a, const DemoStep& b) { return a.name < b.name; });
}

class Launcher : public platform::Behaviour {
  protected:
    void Start() override {
        std::printf("GameMain.Launcher started: build %s on %s at frame %lld\n", GAMEMAIN_BUILD,
                    gameObject() ? gameObject()->Path().c_str() : "?",
                    platform::Time::frameCount());
        std::fflush(stdout);
        for (const auto& step : DemoSteps()) step.start(*this);
    }
    void Update() override {
        elapsed_ += platform::Time::unscaledDeltaTime();
        if (elapsed_ >= kRunSeconds && !quitting_) {
            quitting_ = true;
            std::printf("GameMain.Launcher: build %s done\n", GAMEMAIN_BUILD);
            std::fflush(stdout);
            platform::Player::Current().RequestQuit(0);
        }
    }

  private:
    static constexpr float kRunSeconds = 5.5f;
    float elapsed_ = 0;
    bool quitting_ = false;
};

}  // namespace GameMain

namespace {
std::shared_ptr<platform::Component> MakeLauncher() {
    return std::make_shared<GameMain::Launcher>();
}
const platform::ModuleComponentType kTypes[] = {{"GameMain.Launcher", &MakeLauncher}};
const platform::ModuleDescriptor kModule = QX_MODULE_DESCRIPTOR("GameMain", GAMEMAIN_BUILD, kTypes);
}  // namespace

QX_MODULE_ENTRY(kModule)
