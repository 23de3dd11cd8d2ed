/*
 * Drives the game on the main thread: Tick advances the clocks and runs the frame's phases in a
 * fixed order, and Run repeats it at the target rate. The phases copy, move out or index their
 * lists before calling game code, so hooks can add work while a phase runs. Destruction usually
 * takes two steps: MarkForDestroy flags and queues, then the end of the frame runs the teardown
 * hooks and unlinks the object. Objects are owned by roots_ and by their parents' child lists,
 * while the component list and the queues for starts and destructions hold weak pointers.
 */
#include "platform/engine/player.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/screen.h"

namespace platform {
namespace {

// Claimed by the constructor and released at the end of the destructor, which is what limits the
// process to one player at a time.
std::atomic<Player*> gCurrent{nullptr};

// Runs an engine hook; an exception is logged, as the engine does, and ends
// nothing else.
template <class F>
void Guard(const Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(c.TypeName() + "." + hook + ": " + e.what());
    } catch (...) {
        Log::Error(c.TypeName() + "." + hook + ": unknown error");
    }
}

}  // namespace

struct Player::RoutineState {
    std::uint64_t id = 0;
    std::weak_ptr<Behaviour> owner;
    // Only compared, in StopRoutinesOf, and never dereferenced, so it may outlive the component.
    const Component* ownerRaw = nullptr;
    // The innermost nested routine is at the back and is the one that advances; those below wait
    // for it to end.
    std::vector<EnumeratorPtr> stack;
    Yield wait;
    long long yieldFrame = 0;
    double resumeAt = 0;
    // Stopping only sets this flag. RunRoutines erases the entry after its loop, so a routine can
    // be stopped while the list is being walked.
    bool ended = false;
};

Player::Player(PlayerOptions options)
    : app_(std::move(options.app)),
      prefs_(options.prefsFile.empty() ? Prefs() : Prefs(options.prefsFile)),
      mainThread_(std::this_thread::get_id()),
      started_(std::chrono::steady_clock::now()) {
    Player* expected = nullptr;
    // The slot is taken only if it is empty. When this throws, the destructor does not run, so the
    // player already in place stays current.
    if (!gCurrent.compare_exchange_strong(expected, this))
        throw std::logic_error("only one player may run at a time");
}

// Shutdown: no error here may end the process, so each object's teardown
// is guarded (the preferences' save logs its own failures).
Player::~Player() {
    prefs_.Save();
    // A copy, because DestroyObjectNow removes entries from roots_; walking it backwards tears
    // down the last root first.
    auto roots = roots_;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        try {
            DestroyObjectNow(*it);
        } catch (const std::exception& e) {
            Log::Error(std::string("Player: shutdown of an object failed: ") + e.what());
        } catch (...) {
            Log::Error("Player: shutdown of an object failed");
        }
    }
    routines_.clear();
    // Released last, so that teardown hooks can still reach the player through Current().
    gCurrent.store(nullptr);
}

Player& Player::Current() {
    auto p = gCurrent.load();
    if (!p) throw std::logic_error("no player is running");
    return *p;
}

Player* Player::CurrentOrNull() {
    return gCurrent.load();
}

double Player::RealtimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// ---- Frames -------------------------------------------------------------------

void Player::Tick(float dt) {
    // A negative step counts as zero, so unscaled time never runs backwards.
    if (dt < 0) dt = 0;
    time_.unscaledDeltaTime = dt;
    // With a step of 0.02 and a time scale of 0.5, game time moves by 0.01 and unscaled time by
    // 0.02.
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    RunPosted();
    RunStarts();
    RunUpdates();
    RunRoutines();
    RunDeferredDestroys();
    // Raised after the routines have run: a routine that yields in this frame records the same
    // count, and Due holds it back until the next Tick.
    ++time_.frameCount;
}

int Player::Run(int targetFrameRate, double maxSeconds) {
    using clock = std::chrono::steady_clock;
    // The game may change the rate while it runs (Application::SetTargetFrameRate).
    Application::SetTargetFrameRate(targetFrameRate);
    // A rate of 0 or less (-1: the platform's default) runs at the given rate.
    auto frameOf = [targetFrameRate] {
        int rate = Application::targetFrameRate();
        // A rate of 50 gives frames of 0.02 s. If the current and the given rate are both 0 or
        // less, max() makes it one frame a second and avoids a division by zero.
        return std::chrono::duration<double>(1.0 / std::max(1, rate > 0 ? rate : targetFrameRate));
    };
    auto frame = frameOf();
    auto start = clock::now();
    // Set one frame back, so that the first Tick gets a normal step instead of nearly zero.
    auto last = start - std::chrono::duration_cast<clock::duration>(frame);
    while (!quit_.load()) {
        // Computed anew for each frame, so a rate changed by the game takes effect in the next
        // one.
        frame = frameOf();
        auto now = clock::now();
        Tick(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        if (maxSeconds > 0 &&
            std::chrono::duration<double>(clock::now() - start).count() > maxSeconds) {
            Log::Error("Player: stopped after " + std::to_string(maxSeconds) +
                       " s without a quit request");
            exitCode_ = 2;
            break;
        }
        // Measured from the start of the frame, so the work is part of it: a 20 ms frame with 5 ms
        // of work sleeps about 15 ms. After an overrun it returns at once.
        std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frame));
    }
    prefs_.Save();
    return exitCode_.load();
}

void Player::RequestQuit(int exitCode) {
    // Stored before the quit flag, so a thread that sees the flag set also sees this code.
    exitCode_.store(exitCode);
    quit_.store(true);
}

void Player::PostToMainThread(std::function<void()> fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void Player::PostMessage(std::string objectName, std::string method, std::string text) {
    // The closure owns the strings, since it runs in a later RunPosted, after this call has
    // returned.
    PostToMainThread([o = std::move(objectName), m = std::move(method), t = std::move(text)] {
        SendMessage(o, m, t);
    });
}

void Player::RunPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postedMutex_);
        // Taking the whole batch lets the work run without the lock. Work posted from inside fn
        // therefore cannot deadlock, and it waits for the next frame.
        batch.swap(posted_);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("main-thread work failed: ") + e.what());
        }
    }
}

// Works in passes, each on a batch moved out of pendingStarts_, so that Start can add to the list.
// After 64 passes the rest waits for the next frame, which keeps components that go on adding
// others from hanging this one.
void Player::RunStarts() {
    // A Start may add components; those start in the same pass, so Start
    // still comes before their first Update. Inactive ones wait.
    for (int round = 0; round < 64 && !pendingStarts_.empty(); ++round) {
        auto batch = std::move(pendingStarts_);
        pendingStarts_.clear();
        std::vector<std::weak_ptr<Component>> waiting;
        bool ran = false;
        for (auto& w : batch) {
            auto c = w.lock();
            if (!c || c->IsDestroyed() || c->started_) continue;
            if (!c->IsActiveAndEnabled()) {
                waiting.push_back(w);
                continue;
            }
            // Set before the call, so a Start that throws is not repeated and the component still
            // gets its updates.
            c->started_ = true;
            ran = true;
            Guard(*c, "Start", [&] { c->Start(); });
        }
        // Waiting components go back in front of those added during this pass, which keeps the
        // older ones first.
        pendingStarts_.insert(pendingStarts_.begin(), waiting.begin(), waiting.end());
        // If nothing was started, only inactive components are left, and another pass would find
        // the same ones.
        if (!ran) break;
    }
}

void Player::RunUpdates() {
    // Update may register components and so reallocate components_; new ones are not in this copy
    // and have not been started yet.
    auto snapshot = components_;
    for (auto& w : snapshot) {
        // Holding the shared pointer keeps the component alive through its own Update.
        auto c = w.lock();
        if (!c || !c->started_ || !c->IsActiveAndEnabled()) continue;
        Guard(*c, "Update", [&] { c->Update(); });
    }
    std::erase_if(components_, [](auto& w) { return w.expired(); });
}

void Player::RunDeferredDestroys() {
    // The queues are moved out first, so a destruction requested by a teardown hook lands in the
    // fresh queue and waits for the next frame. An object queued twice, or already destroyed with
    // its parent, is skipped by the checks in DestroyObjectNow.
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& w : comps)
        if (auto c = w.lock()) DestroyComponentNow(c);
    for (auto& w : objects)
        if (auto o = w.lock()) DestroyObjectNow(o);
}

// ---- Scene bookkeeping -------------------------------------------------------

Ref<SceneObject> Player::CreateObject(std::string name, Ref<SceneObject> parent) {
    auto o = std::make_shared<SceneObject>();
    o->name_ = std::move(name);
    // An empty or expired parent makes the new object a root.
    if (auto p = parent.lock()) {
        o->parent_ = parent;
        p->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    return Ref<SceneObject>(o);
}

void Player::RegisterComponent(const std::shared_ptr<Component>& c) {
    // Listed for updates as well as for its start; RunUpdates passes over it until RunStarts has
    // set started_.
    components_.push_back(c);
    pendingStarts_.push_back(c);
}

std::vector<Ref<Component>> Player::Components() const {
    std::vector<Ref<Component>> out;
    out.reserve(components_.size());
    for (auto& w : components_)
        if (auto c = w.lock(); c && !c->IsDestroyed()) out.emplace_back(c);
    return out;
}

namespace {

void RemoveFrom(std::vector<std::shared_ptr<SceneObject>>& list, const SceneObject* o) {
    std::erase_if(list, [o](auto& x) { return x.get() == o; });
}

}  // namespace

void Player::Reparent(const std::shared_ptr<SceneObject>& object,
                      const std::shared_ptr<SceneObject>& parent) {
    if (!object || object->IsDestroyed()) return;
    // Climbs from the new parent to its root; meeting the object on the way would close a cycle.
    // With body > arm > hand, moving body under hand visits hand, arm, body and is refused. Making
    // an object its own parent is refused at the first step.
    for (auto p = parent.get(); p; p = p->parent_.get()) {
        if (p == object.get()) {
            Log::Error("SetParent: " + object->name() +
                       " cannot become a child of its own descendant");
            return;
        }
    }
    if (auto old = object->parent_.lock())
        RemoveFrom(old->children_, object.get());
    else
        RemoveFrom(roots_, object.get());
    // A null or destroyed parent turns the object into a root.
    if (parent && !parent->IsDestroyed()) {
        object->parent_ = Ref<SceneObject>(parent);
        parent->children_.push_back(object);
    } else {
        object->parent_.reset();
        roots_.push_back(object);
    }
}

// Flags the whole subtree at once but queues only its top, because DestroyTree reaches the
// descendants later. The object must not be null.
void Player::MarkForDestroy(const std::shared_ptr<SceneObject>& object) {
    std::vector<SceneObject*> stack{object.get()};
    while (!stack.empty()) {
        auto o = stack.back();
        stack.pop_back();
        o->markedForDestroy_ = true;
        for (auto& c : o->components_) c->markedForDestroy_ = true;
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    destroyObjects_.push_back(object);
}

void Player::MarkForDestroy(const std::shared_ptr<Component>& component) {
    component->markedForDestroy_ = true;
    destroyComponents_.push_back(component);
}

// Runs the teardown hooks from the top down, an object's components before its children. It leaves
// the object in its owner's list; DestroyObjectNow unlinks the top one afterwards.
void Player::DestroyTree(const std::shared_ptr<SceneObject>& object) {
    // Read once before the hooks run, so all components here are judged by the same state.
    bool active = object->activeInHierarchy();
    for (auto& c : object->components_) {
        if (c->IsDestroyed()) continue;
        if (active && c->enabled_ && c->enabledCalled_)
            Guard(*c, "OnDisabled", [&] { c->OnDisabled(); });
        Guard(*c, "OnDestroyed", [&] { c->OnDestroyed(); });
        StopRoutinesOf(c.get());
        // Set after the hooks, so a component does not yet count as destroyed inside its own
        // OnDestroyed.
        c->destroyed_ = true;
    }
    // A copy, because a hook may destroy or move a child and so change the list; the check below
    // skips children already gone.
    auto children = object->children_;
    for (auto& ch : children)
        if (!ch->IsDestroyed()) DestroyTree(ch);
    object->destroyed_ = true;
}

void Player::DestroyObjectNow(const std::shared_ptr<SceneObject>& object) {
    if (!object || object->IsDestroyed()) return;
    auto keep = object;  // hooks may drop the last other owner
    DestroyTree(keep);
    if (auto parent = keep->parent_.weak().lock())
        RemoveFrom(parent->children_, keep.get());
    else
        RemoveFrom(roots_, keep.get());
    // Drops this object's hold on its children and components. Those still held elsewhere live on,
    // but are marked destroyed.
    keep->children_.clear();
    keep->components_.clear();
}

void Player::DestroyComponentNow(const std::shared_ptr<Component>& c) {
    if (!c || c->IsDestroyed()) return;
    if (c->IsActiveAndEnabled() && c->enabledCalled_)
        Guard(*c, "OnDisabled", [&] { c->OnDisabled(); });
    Guard(*c, "OnDestroyed", [&] { c->OnDestroyed(); });
    StopRoutinesOf(c.get());
    c->destroyed_ = true;
    if (auto owner = c->owner_.weak().lock())
        std::erase_if(owner->components_, [&](auto& x) { return x == c; });
}

void Player::LoadEmptyScene() {
    // Copied because each destruction edits roots_.
    auto roots = roots_;
    for (auto& r : roots)
        if (!r->SurvivesSceneChange()) DestroyObjectNow(r);
}

// ---- Routines -------------------------------------------------------------------

Coroutine Player::StartRoutine(const std::shared_ptr<Behaviour>& owner, EnumeratorPtr routine) {
    if (!owner || owner->IsDestroyed() || !routine) return {};
    auto state = std::make_unique<RoutineState>();
    state->id = nextRoutineId_++;
    state->owner = owner;
    state->ownerRaw = owner.get();
    state->stack.push_back(std::move(routine));
    // Stays valid if the first Advance starts more routines and routines_ grows, since each state
    // has its own allocation.
    auto* raw = state.get();
    routines_.push_back(std::move(state));
    // The routine runs up to its first wait inside this call, not in the next frame. One that ends
    // here is only flagged, and RunRoutines removes it.
    if (!Advance(*raw)) raw->ended = true;
    return Coroutine{raw->id};
}

void Player::StopRoutine(Coroutine c) {
    for (auto& r : routines_)
        if (r->id == c.id) r->ended = true;
}

void Player::StopRoutinesOf(const Component* owner) {
    for (auto& r : routines_)
        if (r->ownerRaw == owner) r->ended = true;
}

// Resumes the innermost routine and goes on until something has to be waited for. A yielded
// routine is pushed and starts at once; when it ends, its parent continues in the same call, so
// nesting by itself costs no frame.
bool Player::Advance(RoutineState& r) {
    try {
        while (!r.stack.empty() && !r.ended) {
            auto top = r.stack.back();
            if (!top->MoveNext()) {
                r.stack.pop_back();  // a nested routine ended: its parent goes on now
                continue;
            }
            const Yield& y = top->Current();
            // A null nested routine is not pushed; it is stored as the wait, and Due lets it pass
            // in the next frame.
            if (auto nested = std::get_if<EnumeratorPtr>(&y); nested && *nested) {
                r.stack.push_back(*nested);
                continue;
            }
            r.wait = y;
            r.yieldFrame = time_.frameCount;
            // At game time 10, a wait of 1.5 s is due at 11.5. This clock stands still at a time
            // scale of 0, while the realtime wait below goes on.
            if (auto w = std::get_if<WaitForSeconds>(&y)) r.resumeAt = time_.time + w->seconds;
            if (auto w = std::get_if<WaitForSecondsRealtime>(&y))
                r.resumeAt = time_.unscaledTime + w->seconds;
            return true;
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed: unknown error");
    }
    // Reached at the normal end and after an exception. An error in a nested routine thus ends its
    // parents too, as they get no chance to catch it.
    r.stack.clear();
    return false;
}

bool Player::Due(const RoutineState& r) const {
    // Makes each wait last at least until the next frame, even one of 0 seconds: a yield in frame
    // 7 can resume in frame 8 at the earliest.
    if (time_.frameCount <= r.yieldFrame) return false;
    // Conditions and operations are polled here once the frame check has passed; an empty
    // condition or a null operation counts as fulfilled.
    return std::visit(
        [&](auto& w) -> bool {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, WaitForSeconds>)
                return time_.time >= r.resumeAt;
            else if constexpr (std::is_same_v<W, WaitForSecondsRealtime>)
                return time_.unscaledTime >= r.resumeAt;
            else if constexpr (std::is_same_v<W, WaitUntil>)
                return !w.condition || w.condition();
            else if constexpr (std::is_same_v<W, WaitWhile>)
                return !w.condition || !w.condition();
            else if constexpr (std::is_same_v<W, AsyncOperationPtr>)
                return !w || w->IsDone();
            else
                return true;
        },
        r.wait);
}

void Player::RunRoutines() {
    inRoutinePhase_ = true;
    // Walks by index because a resumed routine may start others, which are appended to the list.
    // The loop reaches them in this pass, but Due holds them back until the next frame.
    for (size_t i = 0; i < routines_.size(); ++i) {
        auto& r = *routines_[i];
        if (r.ended) continue;
        auto owner = r.owner.lock();
        if (!owner || owner->IsDestroyed()) {
            r.ended = true;
            continue;
        }
        auto object = owner->gameObject().get();
        // The clocks go on meanwhile and resumeAt is not shifted: a 2 s wait on an object inactive
        // for 5 s is due as soon as the object is active again.
        if (!object || !object->activeInHierarchy()) continue;  // paused while inactive
        if (!Due(r)) continue;
        if (!Advance(r)) r.ended = true;
    }
    inRoutinePhase_ = false;
    // Erased only after the loop, so indexes stay valid; until then RunningRoutineCount includes
    // ended routines.
    std::erase_if(routines_, [](auto& r) { return r->ended; });
}

}  // namespace platform
