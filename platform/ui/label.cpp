#include "platform/ui/label.h"

#include <utility>

#include "platform/engine/scene_object.h"
#include "platform/ui/render_sink.h"

namespace platform::ui {

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    auto* owner = gameObject().get();
    Render((owner ? owner->Path() : std::string("?")) + " text " + text_);
}

}  // namespace platform::ui
