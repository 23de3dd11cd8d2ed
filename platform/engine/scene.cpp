/*
 * Carries out the scene tree's state changes and searches, and leaves registration, parenting,
 * destruction and routines to the current Player. A component is live when its own flag, its
 * object's flag and those of the object's ancestors are all on. SetEnabled and SetActive compare
 * the effective state before and after a change and run hooks if it flipped. Links up the tree are
 * weak Refs, links down are shared pointers.
 */
#include "platform/engine/scene.h"

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace platform {

// ---- Component --------------------------------------------------------------

const std::string& Component::name() const {
    static const std::string none;
    auto owner = owner_.get();
    return owner ? owner->name() : none;
}

bool Component::IsActiveAndEnabled() const {
    auto owner = owner_.get();
    return enabled_ && !IsDestroyed() && owner && owner->activeInHierarchy();
}

// On an inactive object this changes the flag alone: both readings are false and no hook runs.
// OnEnabled then comes from NotifyActivity once the object becomes active.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    bool wasLive = IsActiveAndEnabled();
    enabled_ = on;
    bool live = IsActiveAndEnabled();
    if (!wasLive && live) {
        enabledCalled_ = true;
        OnEnabled();
    } else if (wasLive && !live) {
        OnDisabled();
    }
}

// An unregistered name is ignored without a log line; SendMessage asks HasMessage first so that it
// can tell whether anything received the text.
void Component::CallMessage(std::string_view method, std::string_view text) {
    auto it = messages_.find(method);
    if (it != messages_.end()) it->second(text);
}

// Registering a name again replaces its earlier handler.
void Component::RegisterMessage(std::string method, std::function<void(std::string_view)> handler) {
    messages_[std::move(method)] = std::move(handler);
}

bool Component::HasMessage(std::string_view method) const {
    return messages_.find(method) != messages_.end();
}

// shared_from_this needs a shared pointer that already owns this behaviour, so a call from a
// constructor throws std::bad_weak_ptr; OnCreate is the earliest hook where it works.
Coroutine Behaviour::StartCoroutine(EnumeratorPtr routine) {
    auto self = std::dynamic_pointer_cast<Behaviour>(shared_from_this());
    return Player::Current().StartRoutine(self, std::move(routine));
}

void Behaviour::StopCoroutine(Coroutine c) {
    if (auto p = Player::CurrentOrNull()) p->StopRoutine(c);
}

void Behaviour::StopAllCoroutines() {
    if (auto p = Player::CurrentOrNull()) p->StopRoutinesOf(this);
}

// ---- SceneObject -------------------------------------------------------------

Ref<SceneObject> SceneObject::Create(std::string name, Ref<SceneObject> parent) {
    return Player::Current().CreateObject(std::move(name), parent);
}

// Climbs towards the root and stops at the first inactive object. A destroyed parent reads as an
// empty Ref, so its child is then judged as a root.
bool SceneObject::activeInHierarchy() const {
    if (!active_ || IsDestroyed()) return false;
    auto p = parent_.get();
    return p ? p->activeInHierarchy() : true;
}

// Calls OnEnabled/OnDisabled on the components of a subtree whose effective
// state changes with its root's activity.
void SceneObject::NotifyActivity(SceneObject& object, bool nowActive) {
    for (auto& c : object.components_) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (nowActive) {
            c->enabledCalled_ = true;
            c->OnEnabled();
        } else {
            c->OnDisabled();
        }
    }
    // A child whose own flag is off was inactive before and stays so, hence its whole subtree is
    // skipped.
    for (auto& child : object.children_)
        if (!child->IsDestroyed() && child->activeSelf()) NotifyActivity(*child, nowActive);
}

void SceneObject::SetActive(bool on) {
    if (active_ == on) return;
    bool was = activeInHierarchy();
    active_ = on;
    bool now = activeInHierarchy();
    if (was != now) NotifyActivity(*this, now);
}

void SceneObject::SetParent(Ref<SceneObject> parent) {
    Player::Current().Reparent(shared_from_this(), parent.lock());
}

// The index counts the slots of children_, as ChildCount does, destroyed children included; such a
// slot gives a Ref that reads as empty. Children() filters them out, so its positions can differ.
Ref<SceneObject> SceneObject::GetChild(size_t index) const {
    return index < children_.size() ? Ref<SceneObject>(children_[index]) : Ref<SceneObject>();
}

std::vector<Ref<SceneObject>> SceneObject::Children() const {
    std::vector<Ref<SceneObject>> out;
    for (auto& c : children_)
        if (!c->IsDestroyed()) out.emplace_back(c);
    return out;
}

// For "a/b" the first pass takes "a" and leaves "b"; the second finds no slash, takes "b" and
// empties the path, which ends the loop. An empty path gives an empty Ref, not this object.
// Inactive children match too.
Ref<SceneObject> SceneObject::Find(std::string_view path) const {
    const SceneObject* at = this;
    std::shared_ptr<SceneObject> found;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        found.reset();
        for (auto& c : at->children_) {
            if (!c->IsDestroyed() && c->name() == part) {
                // The first child of that name is final: if two are called "a" and just the second
                // holds "b", "a/b" is not found.
                found = c;
                break;
            }
        }
        if (!found) return {};
        at = found.get();
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return Ref<SceneObject>(found);
}

std::string SceneObject::Path() const {
    auto p = parent_.get();
    return p ? p->Path() + "/" + name_ : name_;
}

void SceneObject::AttachComponent(const std::shared_ptr<Component>& c, std::string typeName) {
    if (IsDestroyed()) return;
    // Owner, type name and list entry are set before OnCreate, so the hook can already use
    // gameObject() and GetComponent().
    c->owner_ = Ref<SceneObject>(shared_from_this());
    c->typeName_ = std::move(typeName);
    components_.push_back(c);
    Player::Current().RegisterComponent(c);
    try {
        c->OnCreate();
        // OnCreate may have disabled or destroyed the component or deactivated its object, so the
        // state is read again here.
        if (!c->IsDestroyed() && c->IsActiveAndEnabled()) {
            c->enabledCalled_ = true;
            c->OnEnabled();
        }
    } catch (const std::exception& e) {
        // After a throw the component stays attached; if OnCreate threw, OnEnabled was skipped.
        Log::Error(c->typeName_ + " creation failed: " + e.what());
    }
}

Ref<Component> SceneObject::AddComponent(const ComponentType& type) {
    auto c = type.create ? type.create() : nullptr;
    if (!c) {
        Log::Error("AddComponent: cannot create a component of type " + type.fullName);
        return {};
    }
    AttachComponent(c, type.fullName);
    return Ref<Component>(c);
}

Ref<Component> SceneObject::AddComponent(std::string_view fullTypeName) {
    auto type = ComponentRegistry::Find(fullTypeName);
    if (!type) {
        Log::Error("AddComponent: unknown component type " + std::string(fullTypeName));
        return {};
    }
    return AddComponent(*type);
}

std::vector<Ref<Component>> SceneObject::Components() const {
    std::vector<Ref<Component>> out;
    for (auto& c : components_)
        if (!c->IsDestroyed()) out.emplace_back(c);
    return out;
}

// A mark on any live ancestor covers the object, so a child need not be marked itself.
bool SceneObject::SurvivesSceneChange() const {
    if (surviveSceneChange_) return true;
    auto p = parent_.get();
    return p && p->SurvivesSceneChange();
}

// ---- Free functions -----------------------------------------------------------

void Destroy(const Ref<SceneObject>& object) {
    // lock() gives null for an object already destroyed, which makes a repeated call harmless.
    if (auto o = object.lock()) Player::Current().MarkForDestroy(o);
}

void Destroy(const Ref<Component>& component) {
    if (auto c = component.lock()) Player::Current().MarkForDestroy(c);
}

void DestroyNow(const Ref<SceneObject>& object) {
    if (auto o = object.lock()) Player::Current().DestroyObjectNow(o);
}

void DestroyNow(const Ref<Component>& component) {
    if (auto c = component.lock()) Player::Current().DestroyComponentNow(c);
}

namespace {

// Checks a whole level before descending, then searches one subtree fully before the next. With
// roots A and D, where both A/B/C and D/C exist, looking for C returns A/B/C although D/C is
// nearer the top. An inactive or marked object hides its subtree.
Ref<SceneObject> FindByName(const std::vector<Ref<SceneObject>>& level, std::string_view name) {
    for (auto& o : level) {
        auto obj = o.get();
        if (!obj || !obj->activeInHierarchy() || obj->IsMarkedForDestroy()) continue;
        if (obj->name() == name) return o;
    }
    for (auto& o : level) {
        auto obj = o.get();
        if (!obj || !obj->activeInHierarchy() || obj->IsMarkedForDestroy()) continue;
        if (auto found = FindByName(obj->Children(), name)) return found;
    }
    return {};
}

}  // namespace

Ref<SceneObject> FindObject(std::string_view nameOrPath) {
    auto player = Player::CurrentOrNull();
    if (!player) return {};
    std::vector<Ref<SceneObject>> roots;
    for (auto& r : player->Roots())
        if (!r->IsDestroyed()) roots.emplace_back(r);
    auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) return FindByName(roots, nameOrPath);
    auto first = nameOrPath.substr(0, slash);
    // Roots may share a name, so a failed path under one moves on to the next.
    for (auto& r : roots) {
        auto obj = r.get();
        if (!obj->activeInHierarchy() || obj->IsMarkedForDestroy() || obj->name() != first)
            continue;
        auto found = obj->Find(nameOrPath.substr(slash + 1));
        // Find ignores activity and destroy marks, so its result is tested here.
        if (found && found->activeInHierarchy() && !found->IsMarkedForDestroy()) return found;
    }
    return {};
}

std::vector<Ref<Component>> AllComponents() {
    auto player = Player::CurrentOrNull();
    return player ? player->Components() : std::vector<Ref<Component>>{};
}

bool SendMessage(std::string_view objectName, std::string_view method, std::string_view text) {
    auto object = FindObject(objectName);
    bool received = false;
    if (object) {
        // Components() returns a separate list, so a handler may add components without disturbing
        // this loop; one destroyed by an earlier handler fails the lock and is skipped.
        for (auto& c : object->Components()) {
            auto comp = c.lock();
            if (!comp) continue;
            if (!comp->HasMessage(method)) continue;
            // Set before the call, so a handler that throws still counts as a receiver, and the
            // remaining components get the message too.
            received = true;
            try {
                comp->CallMessage(method, text);
            } catch (const std::exception& e) {
                Log::Error(std::string("SendMessage ") + std::string(method) +
                           " failed: " + e.what());
            }
        }
    }
    // Reached both when no object was found and when none of its components knows the method.
    if (!received) {
        Log::Warning("SendMessage " + std::string(method) + " has no receiver on " +
                     std::string(objectName) + "!");
    }
    return received;
}

}  // namespace platform
