#pragma once
// Label: a UI text label. A change of text is described to the render sink as
// "<object path> text <text>".
//
// Threading: main thread.

#include <string>

#include "platform/engine/component.h"
#include "platform/ui/render_sink.h"

namespace platform::ui {

class Label : public Component {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string text);

  private:
    std::string text_;
};

}  // namespace platform::ui
