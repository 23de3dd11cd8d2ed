#pragma once
// UIFitSize: adapts a screen's layout once, when its component starts, to
// the device's screen type and canvas size from GameDef: it raises, pins and
// scales the listed rectangles. In order: YRects are raised by AddY (normal
// and pad screens); DisSideRects are pinned to the nearer canvas side and
// moved AddX towards the centre; UpRects are pinned to the canvas top
// (normal and pad screens); SideRects are pinned to the sides without the
// inset; ScaleRects are scaled by GameDef's ScreenScale (normal screens).
// The three boundary fits work in UIRoot's local space (the canvas space);
// without UIRoot they are skipped with an error line. A pad screen's canvas
// half-width is taken as 562.5 for the side pins. Later changes of the
// screen are not followed.
//
// Threading: main thread.

#include <vector>

#include "core/game_def.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/rect.h"
#include "platform/ui/vector.h"

namespace QX4Views::Util {

class UIFitSize : public platform::Behaviour {
  public:
    using RectList = std::vector<platform::Ref<platform::ui::Rect>>;

    RectList YRects;
    RectList DisSideRects;
    RectList UpRects;
    RectList SideRects;
    RectList ScaleRects;
    float AddY = 100;
    float AddX = 100;
    platform::Ref<platform::SceneObject> UIRoot;

    static constexpr float PadHalfWidth = 562.5f;

  protected:
    void Start() override;

  private:
    using ScreenType = QXGameFrameworkHelper::Core::GameDef::ScreenType;

    // The x in UIRoot's space that puts the rectangle's edge on the side of
    // the canvas it is nearer to; 0 for a centred rectangle.
    float SideTargetX(const platform::ui::Rect& rect, float x) const;
    void PinToSide(const platform::ui::Rect& rect, float inset) const;
    void PinToTop(const platform::ui::Rect& rect) const;

    ScreenType screenType = ScreenType::Normal;
    platform::ui::Vector2 canvasSize{};
};

}  // namespace QX4Views::Util
