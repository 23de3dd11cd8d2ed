#pragma once
// MonoSingleton<T>: the component singleton base of the framework. The first
// GetInstance() finds an active component of type T in the scene or creates a
// scene object named after T's simple type name, adds T to it and parents it
// under one persistent root object ("MonoSingleton"). A T created by other
// means (placed in a scene by hand) registers itself in its creation hook; a
// second copy destroys its own object (and still runs Init once).
//
// The machinery is MonoSingletonBase<T, Traits>: Traits::RootName names the
// root object and keeps the instances of one family apart from those of
// another family with its own root (the SDK bridge has one).
//
// Where the instance lives: not in a template static (a game module would
// instantiate its own copy) but in SingletonRegistry, defined once in the
// shell library; the template only caches the address of its slot.
//
// Instance access: GetInstance()/Instance() return T* (null when absent). The
// scene owns the component: do not keep the pointer past the current frame,
// keep a platform::Ref<T> (SelfRef) instead.
//
// Threading: GetInstance/HasInstance may be called on any thread; the slot is
// guarded. Off the main thread GetInstance returns the existing instance or
// logs an error and returns null: only the main thread creates. Everything
// else (the hooks, DestroyInstance, DestroySelf) belongs to the main thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/type_name.h"

namespace QXGameFramework::Core {

// One current instance: a weak handle on the component, guarded.
class SingletonSlot {
  public:
    SingletonSlot() = default;
    SingletonSlot(const SingletonSlot&) = delete;
    SingletonSlot& operator=(const SingletonSlot&) = delete;

  private:
    friend class SingletonRegistry;
    std::mutex mutex_;
    std::weak_ptr<platform::Component> instance_;
};

// The instance table of every component singleton family, kept in the shell
// library so that game modules see the same instances. Any thread.
class SingletonRegistry {
  public:
    // The slot of type `type` in the family whose root is `rootName`; the
    // address stays valid for the life of the process.
    static SingletonSlot& SlotFor(const std::type_info& type, std::string_view rootName);

    // The live instance or null. On the main thread a component that the
    // engine has destroyed reads as absent (and is forgotten); other threads
    // see what the main thread last stored.
    static platform::Component* Get(SingletonSlot& slot);
    static void Set(SingletonSlot& slot, const platform::Ref<platform::Component>& component);
    static void Reset(SingletonSlot& slot);
    // Forgets the instance when it lives on object; used by destruction hooks.
    static void ResetIfOn(SingletonSlot& slot, const platform::Ref<platform::SceneObject>& object);

    // What GetInstance needs to know of a singleton type.
    struct TypeOps {
        std::string (*simpleName)();
        platform::Ref<platform::Component> (*find)();
        platform::Ref<platform::Component> (*add)(const platform::Ref<platform::SceneObject>&);
    };
    // Steps of GetInstance: the instance; else an active component found in
    // the scene; else a new object named after the type under the root.
    static platform::Component* GetOrCreate(SingletonSlot& slot, std::string_view rootName,
                                            const TypeOps& ops);
    // DestroyInstance: destroys the instance's object at the end of the frame
    // and forgets it.
    static void DestroyInstance(SingletonSlot& slot, std::string_view typeName);
    // Destroys the object of a second copy: at the end of the frame while the
    // game is playing, at once otherwise.
    static void DestroyDuplicate(const platform::Ref<platform::SceneObject>& object);
    // True when the caller runs on the current player's main thread.
    static bool OnMainThread();
};

// The root name of the framework's component singletons.
struct MonoSingletonTraits {
    static constexpr std::string_view RootName = "MonoSingleton";
};

template <class T, class Traits>
class MonoSingletonBase : public platform::Behaviour {
  public:
    // The instance, found or created first; null when none can be had.
    static T* GetInstance() {
        auto* c = SingletonRegistry::GetOrCreate(Slot(), Traits::RootName, kOps);
        return static_cast<T*>(c);
    }
    // Same as GetInstance.
    static T* Instance() { return GetInstance(); }
    // True when an instance is present; never creates.
    static bool HasInstance() { return SingletonRegistry::Get(Slot()) != nullptr; }
    // Destroys the instance's object (at the end of the frame) and forgets it.
    static void DestroyInstance() {
        SingletonRegistry::DestroyInstance(Slot(), platform::SimpleTypeName<T>());
    }
    static void ClearDestroy() { DestroyInstance(); }

    // Forgets the instance, then destroys this component's own object.
    virtual void DestroySelf() {
        SingletonRegistry::Reset(Slot());
        platform::Destroy(gameObject());
    }
    // Set-up of a derived singleton; runs once for every component created.
    virtual void Init() {}

  protected:
    // Creation hook: registers the first copy, sends a second copy away.
    void OnCreate() override {
        auto& slot = Slot();
        auto self = gameObject();
        auto* current = SingletonRegistry::Get(slot);
        if (current && !(current->gameObject() == self)) {
            // A second copy: the first one stays the instance.
            SingletonRegistry::DestroyDuplicate(self);
            if (auto* o = self.get()) o->MarkSurviveSceneChange();
            Init();
            return;
        }
        if (!current) {
            if (auto* o = self.get())
                SingletonRegistry::Set(slot,
                                       platform::Ref<platform::Component>(o->GetComponent<T>()));
        }
        if (auto* o = self.get()) o->MarkSurviveSceneChange();
        Init();
    }
    // Destruction hook: forgets the instance when it lives on this object.
    void OnDestroyed() override { SingletonRegistry::ResetIfOn(Slot(), gameObject()); }

  private:
    static SingletonSlot& Slot() {
        // Caches the address of the slot held by the shell library.
        static SingletonSlot& slot = SingletonRegistry::SlotFor(typeid(T), Traits::RootName);
        return slot;
    }
    static std::string Name() { return platform::SimpleTypeName<T>(); }
    static platform::Ref<platform::Component> Find() {
        return platform::Ref<platform::Component>(platform::FindObjectOfType<T>());
    }
    static platform::Ref<platform::Component> Add(const platform::Ref<platform::SceneObject>& o) {
        return o ? platform::Ref<platform::Component>(o->template AddComponent<T>())
                 : platform::Ref<platform::Component>();
    }
    static constexpr SingletonRegistry::TypeOps kOps{&Name, &Find, &Add};
};

template <class T>
using MonoSingleton = MonoSingletonBase<T, MonoSingletonTraits>;

}  // namespace QXGameFramework::Core
