#include "mvvm/addressable_instance_self_cleanup.h"

#include "platform/addressables/addressables.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/scene_object.h"

namespace QX4Views {

namespace {
const bool kRegistered = [] {
    platform::ComponentRegistry::Register<AddressableInstanceSelfCleanup>(
        "QX4Views.AddressableInstanceSelfCleanup");
    return true;
}();
}  // namespace

void AddressableInstanceSelfCleanup::OnDestroyed() {
    platform::Addressables::ReleaseInstance(gameObject());
}

}  // namespace QX4Views
