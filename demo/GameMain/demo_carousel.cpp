// Demo step: a three-page carousel under the launcher's UI root. The demo's
// input script drags it; the step prints each page the carousel settles on.

#include <cstdio>
#include <string>

#include "audio_ui/scroll_flow_loop.h"
#include "demo/GameMain/demo_step.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect.h"

QX_DEMO_STEP("11-carousel", [](platform::Behaviour& launcher) {
    auto holder = platform::SceneObject::Create("DemoCarousel", launcher.gameObject());
    auto strip = platform::SceneObject::Create("Strip", holder);
    strip->AddComponent<platform::ui::Rect>();
    for (int i = 0; i < 3; ++i)
        platform::SceneObject::Create(std::to_string(i), strip)->AddComponent<platform::ui::Rect>();
    auto loop = holder->AddComponent<QX4Views::Util::ScrollFlowLoop>();
    loop->Rect = strip->GetComponent<platform::ui::Rect>();
    loop->ItemCount = 3;
    loop->MoveEndCallback = [](int index, bool anim) {
        std::printf("GameMain carousel: page %d%s\n", index, anim ? " (sliding)" : "");
        std::fflush(stdout);
    };
    loop->Reset(true);  // lays the counted pages out
    std::printf("GameMain carousel: 3 pages at %s, showing page 1\n", holder->Path().c_str());
});
