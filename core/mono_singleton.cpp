#include "core/mono_singleton.h"

#include <new>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace QXGameFramework::Core {
namespace {

struct SlotKey {
    std::type_index type;
    std::string root;
    bool operator==(const SlotKey&) const = default;
};

struct SlotKeyHash {
    size_t operator()(const SlotKey& k) const {
        return k.type.hash_code() ^ (std::hash<std::string>()(k.root) << 1);
    }
};

struct SlotTable {
    std::mutex mutex;
    std::unordered_map<SlotKey, std::unique_ptr<SingletonSlot>, SlotKeyHash> slots;
};

// Never destroyed: destruction hooks may run during exit (a player held in a
// static is torn down after this file's statics) and must find their slot.
SlotTable& Table() {
    alignas(SlotTable) static unsigned char storage[sizeof(SlotTable)];
    static SlotTable* table = ::new (storage) SlotTable();
    return *table;
}

}  // namespace

SingletonSlot& SingletonRegistry::SlotFor(const std::type_info& type, std::string_view rootName) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto& slot = table.slots[SlotKey{std::type_index(type), std::string(rootName)}];
    if (!slot) slot = std::make_unique<SingletonSlot>();
    return *slot;
}

bool SingletonRegistry::OnMainThread() {
    auto* player = platform::Player::CurrentOrNull();
    return player && player->IsMainThread();
}

platform::Component* SingletonRegistry::Get(SingletonSlot& slot) {
    // Only the main thread reads the engine's destroyed flag; destruction hooks
    // clear the slot before the flag is set, so other threads need not.
    bool main = OnMainThread();
    std::lock_guard lock(slot.mutex_);
    auto c = slot.instance_.lock();
    if (!c) return nullptr;
    if (main && (c->IsDestroyed() || !c->gameObject())) {
        slot.instance_.reset();  // left over from a destroyed scene
        return nullptr;
    }
    return c.get();
}

void SingletonRegistry::Set(SingletonSlot& slot,
                            const platform::Ref<platform::Component>& component) {
    std::lock_guard lock(slot.mutex_);
    slot.instance_ = component.lock();
}

void SingletonRegistry::Reset(SingletonSlot& slot) {
    std::lock_guard lock(slot.mutex_);
    slot.instance_.reset();
}

namespace {

// The object a component lives on, whether or not the engine has marked it.
const platform::SceneObject* OwnerOf(const platform::Component& c) {
    return c.gameObject().weak().lock().get();
}

}  // namespace

void SingletonRegistry::ResetIfOn(SingletonSlot& slot,
                                  const platform::Ref<platform::SceneObject>& object) {
    std::lock_guard lock(slot.mutex_);
    auto c = slot.instance_.lock();
    auto o = object.weak().lock();
    if (c && o && OwnerOf(*c) == o.get()) slot.instance_.reset();
}

platform::Component* SingletonRegistry::GetOrCreate(SingletonSlot& slot, std::string_view rootName,
                                                    const TypeOps& ops) {
    if (auto* c = Get(slot)) return c;
    if (!OnMainThread()) {
        // The scene belongs to the main thread: a singleton is never created here.
        platform::Log::Error(ops.simpleName() +
                             ".GetInstance: no instance yet, and one can only be created on the "
                             "main thread");
        return nullptr;
    }
    // A component already in the scene keeps its place in the tree. The search
    // skips objects marked for destruction, so a dying copy is not returned.
    auto found = ops.find();
    Set(slot, found);
    if (auto* c = found.get()) return c;

    auto object = platform::SceneObject::Create(ops.simpleName());
    auto added = ops.add(object);  // the creation hook (and Init) runs here
    Set(slot, added);
    auto root = platform::FindObject(rootName);
    if (!root) {
        root = platform::SceneObject::Create(std::string(rootName));
        root->MarkSurviveSceneChange();
    }
    if (auto* o = object.get()) o->SetParent(root);
    return Get(slot);
}

void SingletonRegistry::DestroyInstance(SingletonSlot& slot, std::string_view typeName) {
    if (!OnMainThread()) {
        platform::Log::Error(std::string(typeName) +
                             ".DestroyInstance: scene objects can only be destroyed on the main "
                             "thread");
        return;
    }
    if (auto* c = Get(slot)) platform::Destroy(c->gameObject());
    Reset(slot);
}

void SingletonRegistry::DestroyDuplicate(const platform::Ref<platform::SceneObject>& object) {
    if (platform::Player::Current().app().isPlaying) {
        platform::Destroy(object);
    } else {
        platform::DestroyNow(object);
    }
}

}  // namespace QXGameFramework::Core
