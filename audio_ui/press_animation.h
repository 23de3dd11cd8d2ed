#pragma once
// The press animation shared by the pointer listener and the custom buttons:
// the object shrinks to its rest scale minus 0.05 on each axis while
// pressed and springs back afterwards. Running tweens of the object stop
// without completing first. The spring-back's completion holds the object
// weakly, so a destroyed button is never touched.
//
// Threading: main thread.

#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/vector.h"

namespace QX4Views::Util {

struct PressAnimation {
    static constexpr float Shrink = 0.05f;
    static constexpr float PressSeconds = 0.1f;
    static constexpr float ReturnSeconds = 0.05f;

    // Scale set to rest, then tweened to rest - 0.05 over 0.1 s.
    static void Press(const platform::Ref<platform::SceneObject>& object, platform::ui::Vector3 rest);
    // Tweened back to rest over 0.05 s, set exactly to rest when it ends.
    static void Return(const platform::Ref<platform::SceneObject>& object, platform::ui::Vector3 rest);
    // Scale set to rest at once.
    static void Reset(const platform::Ref<platform::SceneObject>& object, platform::ui::Vector3 rest);
};

}  // namespace QX4Views::Util
