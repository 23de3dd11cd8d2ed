/*
 * Repositions and rescales the listed rectangles in one pass from the device values held by
 * GameDef. Start copies the screen type and canvas size into members first, because the pin
 * helpers compute from them. Each pin converts the rectangle's world position into UIRoot's space,
 * works out the new coordinate there and converts back.
 */
#include "audio_ui/ui_fit_size.h"

#include "platform/engine/log.h"
#include "platform/ui/placement.h"

namespace QX4Views::Util {

using platform::ui::Placement;
using platform::ui::Rect;
using platform::ui::Vector3;

void UIFitSize::Start() {
    using QXGameFrameworkHelper::Core::GameDef;
    GameDef* def = GameDef::GetInstance();
    if (!def) return;
    screenType = def->DeviceScreen;
    canvasSize = def->CanvasSize;
    const bool notTall = screenType == ScreenType::Normal || screenType == ScreenType::PAD;

    // Empty references in a list are skipped, so the fits receive existing rectangles only.
    auto each = [](const RectList& list, auto&& fit) {
        for (const auto& r : list)
            if (Rect* rect = r.get()) fit(*rect);
    };

    if (notTall)
        each(YRects, [&](Rect& rect) {
            auto p = Placement::Of(rect.gameObject());
            Vector3 lp = p->localPosition();
            lp.y += AddY;
            p->SetLocalPosition(lp);
        });

    const bool boundaries = !DisSideRects.empty() || !UpRects.empty() || !SideRects.empty();
    if (!UIRoot && boundaries) {
        platform::Log::Error("QX4Views.Util.UIFitSize: no UIRoot; the side and top fits are skipped");
    } else if (UIRoot) {
        each(DisSideRects, [&](Rect& rect) { PinToSide(rect, AddX); });
        if (notTall) each(UpRects, [&](Rect& rect) { PinToTop(rect); });
        each(SideRects, [&](Rect& rect) { PinToSide(rect, 0); });
    }

    if (screenType == ScreenType::Normal)
        each(ScaleRects, [&](Rect& rect) {
            auto p = Placement::Of(rect.gameObject());
            Vector3 s = p->localScale();
            // Multiplies the scale already set: 2 with a ScreenScale of 0.5 becomes 1.
            p->SetLocalScale({s.x * def->ScreenScale, s.y * def->ScreenScale, s.z * def->ScreenScale});
        });
}

float UIFitSize::SideTargetX(const Rect& rect, float x) const {
    float half = 0;
    if (screenType == ScreenType::Normal || screenType == ScreenType::FullScreen)
        half = canvasSize.x / 2;
    else if (screenType == ScreenType::PAD)
        half = PadHalfWidth;
    else
        return 0;
    // The pivot term puts the edge, not the pivot, on the boundary. With half 500, width 200 and
    // pivot 0.5, the left target is -400 and the right one 400.
    if (x < 0) return rect.pivot().x * rect.width() - half;
    if (x > 0) return half + (rect.pivot().x - 1) * rect.width();
    return 0;
}

void UIFitSize::PinToSide(const Rect& rect, float inset) const {
    auto p = Placement::Of(rect.gameObject());
    const platform::SceneObject* root = UIRoot.get();
    Vector3 world = p->position();
    Vector3 inRoot = Placement::InverseTransformPoint(root, world);
    float target = SideTargetX(rect, inRoot.x);
    // The inset points to the centre from either side: with 100, a target of 400 becomes 300 and
    // -400 becomes -300.
    target += target > 0 ? -inset : inset;
    Vector3 placed = Placement::TransformPoint(root, {target, 0, inRoot.z});
    p->SetPosition({placed.x, world.y, world.z});
}

void UIFitSize::PinToTop(const Rect& rect) const {
    auto p = Placement::Of(rect.gameObject());
    const platform::SceneObject* root = UIRoot.get();
    Vector3 world = p->position();
    Vector3 inRoot = Placement::InverseTransformPoint(root, world);
    float y = canvasSize.y / 2 + (rect.pivot().y - 1) * rect.height();
    Vector3 placed = Placement::TransformPoint(root, {0, y, inRoot.z});
    // Keeps the world x, as PinToSide keeps the world y, so a rectangle in both kinds of list
    // keeps both pins.
    p->SetPosition({world.x, placed.y, world.z});
}

}  // namespace QX4Views::Util
