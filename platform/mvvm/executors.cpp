#include "platform/mvvm/executors.h"

#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"

namespace platform::mvvm {

namespace {

// The behaviour the routines run on.
class CoroutineExecutor final : public Behaviour {};

Ref<CoroutineExecutor> gExecutor;

Ref<CoroutineExecutor> Executor() {
    if (!Player::CurrentOrNull()) throw std::logic_error("no player is running");
    if (!gExecutor) {
        auto object = SceneObject::Create("[Executors]");
        object->MarkSurviveSceneChange();
        gExecutor = object->AddComponent<CoroutineExecutor>();
    }
    return gExecutor;
}

}  // namespace

Coroutine Executors::RunOnCoroutine(EnumeratorPtr routine) {
    return Executor()->StartCoroutine(std::move(routine));
}

void Executors::StopCoroutine(Coroutine c) {
    if (gExecutor) gExecutor->StopCoroutine(c);
}

}  // namespace platform::mvvm
