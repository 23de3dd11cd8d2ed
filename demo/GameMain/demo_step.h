#pragma once
// Demo steps of the GameMain module: each subsystem's demo lives in its own
// file of this folder and registers one step with QX_DEMO_STEP. The launcher
// runs every step's start function once, in file-name order of registration
// (steps are sorted by name), when it starts; a step that needs frames starts
// a routine on the launcher it is given. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace GameMain {

struct DemoStep {
    std::string name;
    std::function<void(platform::Behaviour& launcher)> start;
};

// Every registered step, sorted by name.
std::vector<DemoStep>& DemoSteps();

struct DemoStepRegistrar {
    DemoStepRegistrar(std::string name, std::function<void(platform::Behaviour&)> start);
};

}  // namespace GameMain

#define QX_DEMO_CONCAT2(a, b) a##b
#define QX_DEMO_CONCAT(a, b) QX_DEMO_CONCAT2(a, b)
// QX_DEMO_STEP("20-assets", [](platform::Behaviour& launcher) { ... });
#define QX_DEMO_STEP(name, fn) \
    static const ::GameMain::DemoStepRegistrar QX_DEMO_CONCAT(qxDemoStep_, __LINE__)(name, fn)
