#pragma once
// SpriteAtlas: sprites packed into one texture and looked up by name.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/asset.h"
#include "platform/archives/sprite.h"

namespace platform {

class SpriteAtlas : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "atlas";

    SpriteAtlas(std::string name, std::vector<std::shared_ptr<Sprite>> sprites)
        : Asset(std::move(name)), sprites_(std::move(sprites)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    // The first sprite of that name (ordinal), or null.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const {
        for (const auto& s : sprites_)
            if (s->name() == name) return s;
        return nullptr;
    }
    size_t spriteCount() const { return sprites_.size(); }
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }

  protected:
    void ReleaseData() override { sprites_.clear(); }

  private:
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace platform
