#include "platform/ui/rect.h"

#include <cstdio>
#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/render_sink.h"

namespace platform::ui {

namespace {
std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

void Rect::SetSize(Vector2 size) {
    if (size == size_) return;
    size_ = size;
    auto* owner = gameObject().get();
    Render((owner ? owner->Path() : std::string("?")) + " size " + FormatFloat(size.x) + "x" +
           FormatFloat(size.y));
}

}  // namespace platform::ui
