/*
 * Runs timed animations as state records that one runner component steps in its per-frame update.
 * The factories capture the start value in a write function, and Start hands the record to the
 * runner, which owns it while handles refer to it weakly. Stopping a tween only sets its ended
 * flag; the runner erases flagged records at the end of an update, so hooks and setters may start
 * or kill tweens during a pass.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/ui/placement.h"

namespace platform::tween {

struct TweenState {
    Ref<SceneObject> target;
    // Writes the value at eased fraction e (1 at the end); false when what it
    // animates is gone.
    std::function<bool(float e)> apply;
    float duration = 0;
    Ease ease = Ease::OutQuad;
    double elapsed = 0;
    long long createdFrame = 0;
    bool ended = false;
    std::function<void()> onComplete;
};

namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Advances every tween once per frame. Lives on the hidden runner object.
class TweenRunner : public Component {
  public:
    void Add(std::shared_ptr<TweenState> state) { tweens_.push_back(std::move(state)); }
    // Flags the matches instead of erasing them, since a hook or setter may call this while Update
    // is looping.
    size_t KillOn(const SceneObject* target) {
        size_t n = 0;
        for (auto& t : tweens_)
            if (!t->ended && t->target.get() == target) {
                t->ended = true;
                t->onComplete = nullptr;
                ++n;
            }
        return n;
    }
    size_t Count() const {
        return static_cast<size_t>(
            std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->ended; }));
    }

  protected:
    void Update() override {
        // Hooks may start new tweens; those wait for the next pass.
        auto batch = tweens_;
        // The copy shares ownership, so a hook that makes Add reallocate tweens_ does not disturb
        // this loop, and a tween killed earlier in the pass is skipped by the ended test in Step.
        for (auto& t : batch) Step(*t);
        std::erase_if(tweens_, [](auto& t) { return t->ended; });
    }

  private:
    static void Step(TweenState& t) {
        // Without the frame test, a tween made before the runner's update would already count the
        // delta of its creation frame.
        if (t.ended || Time::frameCount() <= t.createdFrame) return;
        t.elapsed += Time::deltaTime();
        // A zero or negative duration completes on the first step. With duration 2 and 0.5 elapsed
        // the fraction is 0.25, which OutQuad eases to 1 - 0.75 * 0.75 = 0.4375.
        float fraction = t.duration > 0 ? static_cast<float>(t.elapsed / t.duration) : 1.0f;
        if (fraction >= 1.0f) {
            // Set before the final write and the hook, so both already see the tween as not
            // playing.
            t.ended = true;
            if (!t.apply(1.0f)) return;  // the target is gone: end quietly
            // Moving the hook into a local keeps it alive while it runs, even if it calls Kill on
            // its own handle, which clears onComplete.
            if (auto hook = std::move(t.onComplete)) {
                try {
                    hook();
                } catch (const std::exception& e) {
                    Log::Error(std::string("Tween: completion hook failed: ") + e.what());
                } catch (...) {
                    Log::Error("Tween: completion hook failed");
                }
            }
            return;
        }
        if (!t.apply(Evaluate(t.ease, fraction))) t.ended = true;
    }

    std::vector<std::shared_ptr<TweenState>> tweens_;
};

// Kill and ActiveCount pass create as false, so asking about tweens never makes a runner.
Ref<TweenRunner> Runner(bool create) {
    // Weak handle: it reads empty once the player that owned the runner is
    // gone, and a new runner is made in the current scene.
    static Ref<TweenRunner> runner;
    if (!runner && create) {
        auto object = SceneObject::Create("TweenRunner");
        object->MarkSurviveSceneChange();
        runner = object->AddComponent<TweenRunner>();
    }
    return runner;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
    }
    return t;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> hook) {
    // A later call replaces the earlier hook; a hook given after the end is dropped, not run.
    if (auto s = state_.lock(); s && !s->ended) s->onComplete = std::move(hook);
    return *this;
}

void TweenHandle::Kill() {
    if (auto s = state_.lock()) {
        s->ended = true;
        s->onComplete = nullptr;
    }
}

bool TweenHandle::IsPlaying() const {
    auto s = state_.lock();
    return s && !s->ended;
}

namespace {

TweenHandle Start(const Ref<SceneObject>& target, std::function<bool(float)> apply,
                  float duration, Ease ease) {
    auto state = std::make_shared<TweenState>();
    state->target = target;
    state->apply = std::move(apply);
    state->duration = duration;
    state->ease = ease;
    state->createdFrame = Time::frameCount();
    TweenHandle handle(state);
    Runner(true)->Add(std::move(state));
    return handle;
}

}  // namespace

TweenHandle Tween::ScaleTo(const Ref<SceneObject>& target, ui::Vector3 to, float duration,
                           Ease ease) {
    auto placement = ui::Placement::Of(target);
    if (!placement) return {};
    const ui::Vector3 from = placement->localScale();
    return Start(
        target,
        [target, from, to](float e) {
            auto p = ui::Placement::Of(target);
            if (!p) return false;
            // The end value is written directly, since from + (to - from) can miss it by rounding.
            p->SetLocalScale(e >= 1.0f ? to
                                       : ui::Vector3{Lerp(from.x, to.x, e), Lerp(from.y, to.y, e),
                                                     Lerp(from.z, to.z, e)});
            return true;
        },
        duration, ease);
}

TweenHandle Tween::LocalMoveXTo(const Ref<SceneObject>& target, float x, float duration,
                                Ease ease) {
    auto placement = ui::Placement::Of(target);
    if (!placement) return {};
    const float from = placement->localPosition().x;
    return Start(
        target,
        [target, from, x](float e) {
            auto p = ui::Placement::Of(target);
            if (!p) return false;
            // Read afresh on each step so that changes made elsewhere to y and z during the tween
            // survive. From 10 to 20 at eased 0.75, x becomes 17.5.
            ui::Vector3 lp = p->localPosition();
            lp.x = e >= 1.0f ? x : Lerp(from, x, e);
            p->SetLocalPosition(lp);
            return true;
        },
        duration, ease);
}

TweenHandle Tween::ValueTo(const Ref<SceneObject>& owner, float from, float to, float duration,
                           std::function<void(float)> set, Ease ease) {
    // The setter first runs on the tween's first step, so nothing is written at creation.
    if (!owner || !set) return {};
    return Start(
        owner,
        [owner, from, to, set = std::move(set)](float e) {
            if (!owner) return false;
            set(e >= 1.0f ? to : Lerp(from, to, e));
            return true;
        },
        duration, ease);
}

size_t Tween::Kill(const Ref<SceneObject>& target) {
    auto runner = Runner(false);
    auto* t = target.get();
    return runner && t ? runner->KillOn(t) : 0;
}

size_t Tween::ActiveCount() {
    auto runner = Runner(false);
    return runner ? runner->Count() : 0;
}

}  // namespace platform::tween
