#pragma once
// Image: a UI control that shows a picture (a sprite). A change of picture
// is described to the render sink as "<object path> sprite <name>" ("none"
// when cleared).
//
// Threading: main thread.

#include <memory>

#include "platform/archives/sprite.h"
#include "platform/engine/component.h"

namespace platform::ui {

class Image : public Component {
  public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite);

  private:
    std::shared_ptr<Sprite> sprite_;
};

}  // namespace platform::ui
