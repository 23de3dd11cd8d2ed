#pragma once
// The scene: components and the scene objects that hold them, in one header
// because each refers to the other. component.h and scene_object.h include it.

#include <cstdint>

#include "platform/engine/component_registry.h"
#include "platform/engine/type_name.h"
// Component: the base of everything attached to a scene object. The engine
// calls its hooks on the main thread:
//   OnCreate    inside AddComponent (the engine's creation hook);
//   OnEnabled   after OnCreate when its object is active, and when re-enabled;
//   Start       before its first Update;
//   Update      once per frame while enabled on an active object;
//   OnDisabled  when disabled or its object deactivated or destroyed;
//   OnDestroyed when it or its object is destroyed.
// Behaviour adds routines. Messages registered by name are what SendMessage
// delivers. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace platform {

class SceneObject;
class Player;

class Component : public Object, public std::enable_shared_from_this<Component> {
  public:
    ~Component() override = default;

    Ref<SceneObject> gameObject() const { return owner_; }
    // The type's full name ("GameMain.Launcher").
    const std::string& TypeName() const { return typeName_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;

    template <class T>
    Ref<T> GetComponent() const;

    // A method that SendMessage can call by name; the text may be ignored.
    void RegisterMessage(std::string method, std::function<void(std::string_view)> handler);
    bool HasMessage(std::string_view method) const;
    void CallMessage(std::string_view method, std::string_view text);

    template <class T>
    Ref<T> SelfRef() {
        return Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this()));
    }

  protected:
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

  private:
    friend class SceneObject;
    friend class Player;

    Ref<SceneObject> owner_;
    std::string typeName_;
    bool enabled_ = true;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool markedForDestroy_ = false;
    std::map<std::string, std::function<void(std::string_view)>, std::less<>> messages_;
};

// A handle on a running routine, for StopCoroutine.
struct Coroutine {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class Behaviour : public Component {
  public:
    // Starts a routine owned by this behaviour; it advances at once to its
    // first yield and ends with its owner.
    Coroutine StartCoroutine(EnumeratorPtr routine);
    Coroutine StartCoroutine(Routine&& routine) {
        return StartCoroutine(Routine::Share(std::move(routine)));
    }
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();
};

}  // namespace platform

// SceneObject: a named node of the scene tree holding components. The scene
// (the current Player) owns every object and component; code keeps Ref
// handles. Destroy() takes effect at the end of the frame (a marked object is
// skipped by searches), DestroyNow() at once. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Component;

class SceneObject : public Object, public std::enable_shared_from_this<SceneObject> {
  public:
    // Makes an object in the current player's scene, under parent if given.
    static Ref<SceneObject> Create(std::string name, Ref<SceneObject> parent = {});

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    Ref<SceneObject> parent() const { return parent_; }
    void SetParent(Ref<SceneObject> parent);
    size_t ChildCount() const { return children_.size(); }
    Ref<SceneObject> GetChild(size_t index) const;
    std::vector<Ref<SceneObject>> Children() const;
    // A descendant by relative path of child names ("a/b"), or empty.
    Ref<SceneObject> Find(std::string_view path) const;
    // "Root/child/grandchild".
    std::string Path() const;

    template <class T, class... Args>
    Ref<T> AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        AttachComponent(c, DottedTypeName<T>());
        return Ref<T>(c);
    }
    // Adds a component of a registered or module-provided type by full name;
    // empty when no such type is known.
    Ref<Component> AddComponent(const ComponentType& type);
    Ref<Component> AddComponent(std::string_view fullTypeName);

    template <class T>
    Ref<T> GetComponent() const {
        for (auto& c : components_) {
            if (c->IsDestroyed()) continue;
            if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(t);
        }
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && !c->IsDestroyed())
                out.emplace_back(t);
        return out;
    }
    std::vector<Ref<Component>> Components() const;

    // Survives scene changes (itself and its children).
    void MarkSurviveSceneChange() { surviveSceneChange_ = true; }
    bool SurvivesSceneChange() const;
    bool IsMarkedForDestroy() const { return markedForDestroy_; }

  private:
    friend class Player;
    static void NotifyActivity(SceneObject& object, bool nowActive);
    void AttachComponent(const std::shared_ptr<Component>& c, std::string typeName);

    std::string name_;
    bool active_ = true;
    bool surviveSceneChange_ = false;
    bool markedForDestroy_ = false;
    Ref<SceneObject> parent_;
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

// Destroys at the end of the current frame.
void Destroy(const Ref<SceneObject>& object);
void Destroy(const Ref<Component>& component);
// Destroys at once.
void DestroyNow(const Ref<SceneObject>& object);
void DestroyNow(const Ref<Component>& component);

// An active object by name, or by path from a root ("a/b"); skips objects
// marked for destruction.
Ref<SceneObject> FindObject(std::string_view nameOrPath);

// Every live component of the scene in creation order.
std::vector<Ref<Component>> AllComponents();

// Calls fn(Ref<T>) for each component of type T on an object not marked for
// destruction (and active, unless includeInactive), in creation order, until
// fn returns false.
template <class T, class F>
void ForEachComponentOfType(bool includeInactive, F&& fn) {
    for (auto& c : AllComponents()) {
        auto t = std::dynamic_pointer_cast<T>(c.lock());
        if (!t) continue;
        auto owner = t->gameObject().get();
        if (!owner || owner->IsMarkedForDestroy()) continue;
        if (!includeInactive && !owner->activeInHierarchy()) continue;
        if (!fn(Ref<T>(t))) return;
    }
}

// The first component of type T on an active object not marked for
// destruction, in creation order.
template <class T>
Ref<T> FindObjectOfType(bool includeInactive = false) {
    Ref<T> found;
    ForEachComponentOfType<T>(includeInactive, [&](Ref<T> r) {
        found = r;
        return false;
    });
    return found;
}

template <class T>
std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false) {
    std::vector<Ref<T>> out;
    ForEachComponentOfType<T>(includeInactive, [&](Ref<T> r) {
        out.push_back(r);
        return true;
    });
    return out;
}

// Calls the method registered under that name on every component of the
// active object of that name. Main thread; from other threads use
// Player::PostMessage. Returns false when nothing received it.
bool SendMessage(std::string_view objectName, std::string_view method, std::string_view text);

}  // namespace platform

namespace platform {
template <class T>
Ref<T> Component::GetComponent() const {
    auto owner = owner_.get();
    return owner ? owner->template GetComponent<T>() : Ref<T>();
}
}  // namespace platform
