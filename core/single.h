#pragma once
// Single<T>: the plain-object singleton base. GetInstance() makes T with its
// default constructor on first use; DestroyInstance() forgets it (holders of
// the shared pointer keep their object), and the next GetInstance() makes a
// new one.
//
// The instances live in SingleRegistry, defined once in the shell library, so
// that game modules share them. The table is guarded; T itself is used from
// the main thread.

#include <memory>
#include <typeinfo>

namespace QXGameFramework::Core {

// The instance table of every Single<T>, keyed by type.
class SingleRegistry {
  public:
    using Factory = std::shared_ptr<void> (*)();
    // The instance of `type`, made with `make` when there is none. `make` runs
    // without the table's lock, so a constructor may use other singletons.
    static std::shared_ptr<void> GetOrCreate(const std::type_info& type, Factory make);
    static void Reset(const std::type_info& type);
};

}  // namespace QXGameFramework::Core

template <class T>
class Single {
  public:
    // The instance, made on first use.
    static std::shared_ptr<T> GetInstance() {
        return std::static_pointer_cast<T>(
            QXGameFramework::Core::SingleRegistry::GetOrCreate(typeid(T), &Make));
    }
    // Forgets the instance; the object lives on while others hold it.
    static void DestroyInstance() { QXGameFramework::Core::SingleRegistry::Reset(typeid(T)); }

  private:
    static std::shared_ptr<void> Make() { return std::make_shared<T>(); }
};
