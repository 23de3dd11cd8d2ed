#pragma once
// Player: the engine's run loop and the owner of the scene. One player is
// current at a time; scene functions, Time and routines act on it.
//
// One frame, Tick(dt): time advances; posted main-thread work runs; pending
// Starts; Update of every enabled component on an active object, in creation
// order; routines due this frame resume; deferred destructions; frame count
// + 1. Tests drive Tick with a fixed step; Run() loops in real time.
//
// Everything but PostToMainThread/PostMessage/RequestQuit is main thread only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/app_info.h"
#include "platform/engine/prefs.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"

namespace platform {

struct PlayerOptions {
    AppInfo app;
    std::filesystem::path prefsFile;  // empty: preferences in memory only
};

class Player {
  public:
    explicit Player(PlayerOptions options = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player& Current();
    static Player* CurrentOrNull();

    // One frame of dt real seconds (scaled by the time scale for game time).
    void Tick(float dt);
    // Frames in real time at the target rate until RequestQuit; returns the
    // exit code. maxSeconds > 0 ends the loop (with code 2) after that long.
    // The rate becomes the application's target frame rate, which the game
    // may change while the loop runs.
    int Run(int targetFrameRate, double maxSeconds = 0);
    // Any thread.
    void RequestQuit(int exitCode);
    bool QuitRequested() const { return quit_.load(); }
    int ExitCode() const { return exitCode_.load(); }

    // Any thread: runs fn on the main thread at the start of the next frame.
    void PostToMainThread(std::function<void()> fn);
    // Any thread: SendMessage on the main thread at the start of the next frame.
    void PostMessage(std::string objectName, std::string method, std::string text);
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Destroys every root object not marked to survive scene changes.
    void LoadEmptyScene();

    const AppInfo& app() const { return app_; }
    AppInfo& app() { return app_; }
    Prefs& prefs() { return prefs_; }
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    double RealtimeSinceStartup() const;

    // Scene bookkeeping used by SceneObject and Behaviour.
    Ref<SceneObject> CreateObject(std::string name, Ref<SceneObject> parent);
    void RegisterComponent(const std::shared_ptr<Component>& c);
    std::vector<Ref<Component>> Components() const;
    std::vector<std::shared_ptr<SceneObject>> Roots() const { return roots_; }
    void Reparent(const std::shared_ptr<SceneObject>& object,
                  const std::shared_ptr<SceneObject>& parent);
    void MarkForDestroy(const std::shared_ptr<SceneObject>& object);
    void MarkForDestroy(const std::shared_ptr<Component>& component);
    void DestroyObjectNow(const std::shared_ptr<SceneObject>& object);
    void DestroyComponentNow(const std::shared_ptr<Component>& component);

    Coroutine StartRoutine(const std::shared_ptr<Behaviour>& owner, EnumeratorPtr routine);
    void StopRoutine(Coroutine c);
    void StopRoutinesOf(const Component* owner);
    size_t RunningRoutineCount() const { return routines_.size(); }

  private:
    struct RoutineState;
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunDeferredDestroys();
    void RunPosted();
    // Advances the routine until it waits; false when it has ended.
    bool Advance(RoutineState& r);
    bool Due(const RoutineState& r) const;
    void DestroyTree(const std::shared_ptr<SceneObject>& object);

    AppInfo app_;
    Prefs prefs_;
    TimeState time_;
    std::thread::id mainThread_;
    std::chrono::steady_clock::time_point started_;

    std::vector<std::shared_ptr<SceneObject>> roots_;
    std::vector<std::weak_ptr<Component>> components_;  // creation order
    std::vector<std::weak_ptr<Component>> pendingStarts_;
    std::vector<std::weak_ptr<SceneObject>> destroyObjects_;
    std::vector<std::weak_ptr<Component>> destroyComponents_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::uint64_t nextRoutineId_ = 1;
    bool inRoutinePhase_ = false;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::atomic<bool> quit_{false};
    std::atomic<int> exitCode_{0};
};

}  // namespace platform
