#pragma once
// Sprite: a rectangle of a texture, named, as the UI draws it. Sprites are
// stored as sub-objects of a sprite sheet or inside a sprite atlas.
//
// Threading: main thread.

#include <string>

#include "platform/archives/asset.h"

namespace platform {

struct SpriteRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const SpriteRect&) const = default;
};

class Sprite : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "sprite";

    Sprite(std::string name, std::string textureName, SpriteRect rect)
        : Asset(std::move(name)), textureName_(std::move(textureName)), rect_(rect) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    // The sheet or atlas texture it is cut from.
    const std::string& textureName() const { return textureName_; }
    const SpriteRect& rect() const { return rect_; }

  private:
    std::string textureName_;
    SpriteRect rect_;
};

}  // namespace platform
