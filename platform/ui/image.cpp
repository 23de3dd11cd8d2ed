#include "platform/ui/image.h"

#include "platform/engine/scene_object.h"
#include "platform/ui/render_sink.h"

namespace platform::ui {

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    auto* o = gameObject().get();
    Render((o ? o->Path() : std::string("?")) + " sprite " +
               (sprite_ ? sprite_->name() : std::string("none")));
}

}  // namespace platform::ui
