#pragma once
// Object is the base of scene objects and components: it knows whether the
// engine has destroyed it. Ref<T> is the weak handle code keeps to such an
// object; it reads as empty once the object is destroyed, the engine's notion
// of absence. Main thread only.

#include <memory>
#include <type_traits>

namespace platform {

class Object {
  public:
    virtual ~Object() = default;
    bool IsDestroyed() const { return destroyed_; }

  protected:
    friend class Player;
    friend class SceneObject;
    bool destroyed_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : p_(other.weak()) {}

    // The object, or null once it is destroyed. Do not keep it past the frame.
    T* get() const {
        auto s = p_.lock();
        return s && !s->IsDestroyed() ? s.get() : nullptr;
    }
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        return s && !s->IsDestroyed() ? s : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return !p_.owner_before(other.weak()) && !other.weak().owner_before(p_);
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

  private:
    std::weak_ptr<T> p_;
};

// A Ref to a derived type, empty when the object is not of that type.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(std::dynamic_pointer_cast<T>(r.lock()));
}

}  // namespace platform
