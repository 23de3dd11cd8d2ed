// Demo step: a custom button with a click cool-down under the launcher's UI
// root. The demo's input script presses and clicks it twice in a row; the
// step prints each click that gets through and each press callback.

#include <cstdio>

#include "audio_ui/custom_button.h"
#include "demo/GameMain/demo_step.h"
#include "platform/engine/scene_object.h"

QX_DEMO_STEP("12-button", [](platform::Behaviour& launcher) {
    auto object = platform::SceneObject::Create("DemoButton", launcher.gameObject());
    auto button = object->AddComponent<QX4Views::Util::CustomButton>();
    button->HaveClickCD = true;
    button->PlayClickClip = false;  // the demo ships no click sound
    button->OnPointerDownCallback = [](platform::ui::PointerEventData&) {
        std::printf("GameMain button: pressed\n");
        std::fflush(stdout);
    };
    button->AddClickListener([] {
        std::printf("GameMain button: clicked\n");
        std::fflush(stdout);
    });
});
