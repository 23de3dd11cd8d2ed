#pragma once
// Rect: a UI rectangle with a size (width, height) and a pivot (0..1 on each
// axis, 0.5/0.5 at the centre). A change of size is described to the render
// sink as "<object path> size <width>x<height>".
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/ui/render_sink.h"
#include "platform/ui/vector.h"

namespace platform::ui {

class Rect : public Component {
  public:
    const Vector2& size() const { return size_; }
    void SetSize(Vector2 size);
    float width() const { return size_.x; }
    float height() const { return size_.y; }

    const Vector2& pivot() const { return pivot_; }
    void SetPivot(Vector2 pivot) { pivot_ = pivot; }

  private:
    Vector2 size_{};
    Vector2 pivot_{0.5f, 0.5f};
};

}  // namespace platform::ui
