#include "mvvm/addressable_handle_self_cleanup.h"

#include "platform/addressables/addressables.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/scene_object.h"

namespace QX4Views {

namespace {
const bool kRegistered = [] {
    platform::ComponentRegistry::Register<AddressableHandleSelfCleanup>(
        "QX4Views.AddressableHandleSelfCleanup");
    return true;
}();
}  // namespace

void AddressableHandleSelfCleanup::OnDestroyed() {
    platform::Addressables::Release(gameObject());
}

}  // namespace QX4Views
