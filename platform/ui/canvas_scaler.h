#pragma once
// CanvasScaler: the UI root's scaling rule. The canvas scales with the
// screen size towards a reference resolution, matching the width (0), the
// height (1) or a blend of both in logarithmic space. The stand-in keeps the
// settings the layout code writes; drawing is not modelled. The match value
// is kept as given, unclamped: the scaling clamps it when it uses it.
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/ui/vector.h"

namespace platform::ui {

class CanvasScaler : public Component {
  public:
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;
};

}  // namespace platform::ui
