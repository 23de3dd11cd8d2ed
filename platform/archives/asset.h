#pragma once
// Asset: the base of everything the engine loads from a packed archive or its
// built-in resources (texts, audio clips, textures, sprites, sprite atlases,
// object templates, the archive manifest). Assets are shared objects: the
// loader, its caches and the game hold std::shared_ptr handles. Unloading an
// asset (Unload, or its archive unloaded with all its objects) marks it
// destroyed, the engine's notion of absence: IsDestroyed() reads true and the
// archive that made it makes a fresh object on the next load.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/ref.h"

namespace platform {

class Asset : public Object {
  public:
    explicit Asset(std::string name) : name_(std::move(name)) {}
    ~Asset() override = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return name_; }
    // The archive entry type it was read from ("text", "sprite", ...).
    virtual std::string_view TypeTag() const = 0;

    // Drops the asset's data; it reads as destroyed from now on.
    void Unload() {
        destroyed_ = true;
        ReleaseData();
    }

  protected:
    virtual void ReleaseData() {}

  private:
    std::string name_;
};

using AssetPtr = std::shared_ptr<Asset>;

// Type tests the loaders take: is-a (a derived type matches) and exact type.
using AssetTypeTest = bool (*)(const Asset&);

template <class T>
bool IsAssetOf(const Asset& asset) {
    if constexpr (std::is_base_of_v<T, Asset>)
        return true;  // every asset is one
    else
        return dynamic_cast<const T*>(&asset) != nullptr;
}

template <class T>
bool IsExactlyAssetOf(const Asset& asset) {
    return typeid(asset) == typeid(T);
}

// The asset as a T, or null when it is none (or is null).
template <class T>
std::shared_ptr<T> AssetAs(const AssetPtr& asset) {
    return std::dynamic_pointer_cast<T>(asset);
}

}  // namespace platform
