#pragma once
// Tween: animates a value of a scene object (its local scale, its local x,
// or any float through a setter, such as a sound's volume) towards a target
// over a time, with an easing curve and a completion hook.
//
// Tweens are driven by frames: a runner component on a hidden scene object
// ("TweenRunner", kept across scene changes, made on first use) advances every
// tween by the scaled frame time in its per-frame update. A tween starts
// counting in the frame after the one in which it was made, so a one-second
// tween made at time T completes in the first frame at or after T + 1. The
// start value is the target's value when the tween is made. A tween whose
// target is destroyed ends without calling its completion hook; the runner
// keeps going while the target object is inactive.
//
// Threading: main thread.

#include <functional>
#include <memory>

#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/vector.h"

namespace platform::tween {

enum class Ease {
    Linear,
    OutQuad,  // quadratic ease-out: 1 - (1 - t)^2
};

// The eased fraction of t (clamped to 0..1).
float Evaluate(Ease ease, float t);

struct TweenState;

// A handle on a running tween; it reads as not playing once the tween ended.
class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenState> state) : state_(std::move(state)) {}

    // Sets the hook called once when the tween reaches its end value.
    TweenHandle& OnComplete(std::function<void()> hook);
    // Stops the tween where it is, without the completion hook.
    void Kill();
    bool IsPlaying() const;

  private:
    std::weak_ptr<TweenState> state_;
};

class Tween {
  public:
    // Animates target's local scale to `to` over duration scaled seconds.
    // An empty target gives a handle that is not playing.
    static TweenHandle ScaleTo(const Ref<SceneObject>& target, ui::Vector3 to, float duration,
                               Ease ease = Ease::OutQuad);
    // Animates target's local x to `x`; y and z are left as they are.
    static TweenHandle LocalMoveXTo(const Ref<SceneObject>& target, float x, float duration,
                                    Ease ease = Ease::OutQuad);
    // Calls set with the value from `from` to `to`; the tween belongs to
    // owner and ends quietly with it.
    static TweenHandle ValueTo(const Ref<SceneObject>& owner, float from, float to,
                               float duration, std::function<void(float)> set,
                               Ease ease = Ease::OutQuad);
    // Stops every running tween of target where it is, without completion
    // hooks; the number stopped.
    static size_t Kill(const Ref<SceneObject>& target);
    // Running tweens in the current scene.
    static size_t ActiveCount();
};

}  // namespace platform::tween
