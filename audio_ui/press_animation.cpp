/*
 * Plays the shrink and spring-back of a pressed object as scale tweens measured from a rest scale
 * the caller passes in. No state is kept between calls, so press and return must be given the same
 * rest scale to match.
 */
#include "audio_ui/press_animation.h"

#include "platform/tween/tween.h"
#include "platform/ui/placement.h"

namespace QX4Views::Util {

using platform::tween::Tween;
using platform::ui::Placement;
using platform::ui::Vector3;

void PressAnimation::Press(const platform::Ref<platform::SceneObject>& object, Vector3 rest) {
    auto p = Placement::Of(object);
    if (!p) return;
    Tween::Kill(object);
    // Starting from rest keeps quick repeated presses from adding up: a rest of 1 shrinks to 0.95
    // each time.
    p->SetLocalScale(rest);
    Tween::ScaleTo(object, {rest.x - Shrink, rest.y - Shrink, rest.z - Shrink}, PressSeconds);
}

void PressAnimation::Return(const platform::Ref<platform::SceneObject>& object, Vector3 rest) {
    if (!Placement::Of(object)) return;
    Tween::Kill(object);
    platform::Ref<platform::SceneObject> weak = object;  // a weak handle
    Tween::ScaleTo(object, rest, ReturnSeconds).OnComplete([weak, rest] {
        if (auto p = Placement::Of(weak)) p->SetLocalScale(rest);
    });
}

void PressAnimation::Reset(const platform::Ref<platform::SceneObject>& object, Vector3 rest) {
    if (auto p = Placement::Of(object)) p->SetLocalScale(rest);
}

}  // namespace QX4Views::Util
