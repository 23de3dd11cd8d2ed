/*
 * Moves a strip of pages under the finger and settles it on one page when the drag ends. Reset
 * computes the geometry that the other methods rely on, so it has to run again after the page
 * count or width changes. A drag sets the strip's position directly; its end picks a page and
 * calls AnimToEnd, which only sets a target that Update then approaches frame by frame. The
 * indicator follows the strip during a drag but settles with a tween of its own.
 */
#include "audio_ui/scroll_flow_loop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_def.h"
#include "platform/engine/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/placement.h"

namespace QX4Views::Util {

using platform::ui::Placement;
using QXGameFrameworkHelper::Core::GameDef;

void ScrollFlowLoop::OnCreate() {
    GameDef* def = GameDef::GetInstance();
    // Set before Reset, which reads isPad to choose the pull limits; without a GameDef the device
    // is treated as a phone.
    isPad = def && def->DeviceScreen == GameDef::ScreenType::PAD;
    Reset(true);
}

// Before the pages are counted there is nothing to hold the index within:
// it stays as set, so the start page survives until the count is known.
int ScrollFlowLoop::ClampIndex(int index) const {
    return ItemCount <= 0 ? index : std::clamp(index, 0, ItemCount - 1);
}

void ScrollFlowLoop::Reset(bool isMinMaxExtra) {
    CurIndex = ClampIndex(CurIndex);
    lastIndex = CurIndex;
    MoveScrollDelta = 25;
    if (ItemCount <= 0) return;
    mStartPos = (ItemCount - 1) * ItemWidth / 2;
    mAllWidth = ItemWidth * ItemCount;
    // Positions fall as the index rises, so the "min" end is the larger x. Three pages of 1440
    // give mStartPos 1440 and rest positions 1440, 0 and -1440; with the extra pull the limits
    // become 1660 and -1660.
    mRealMinPos = GetPosByIndex(0);
    mRealMaxPos = GetPosByIndex(ItemCount - 1);
    const bool extra = isMinMaxExtra && !isPad;
    mMinPos = extra ? mRealMinPos + PullPastEnds : mRealMinPos;
    mMaxPos = extra ? mRealMaxPos - PullPastEnds : mRealMaxPos;
    if (Select) {
        mSelectStartPos = Placement::Of(Select->gameObject())->localPosition().x;
        mSelectAllWidth = SelectSpace * (ItemCount - 1);
    }
    auto* strip = Rect.get();
    if (!strip) return;
    strip->SetSize({mAllWidth, strip->height()});
    // Comes after the end positions and indicator values are set, because SetPosition also places
    // the indicator from them.
    SetPosition(GetPosByIndex(CurIndex));
    auto stripObject = strip->gameObject();
    for (int i = 0; i < ItemCount; ++i) {
        auto page = stripObject->Find(std::to_string(i));
        auto* pageObject = page.get();
        if (!pageObject) continue;
        if (auto pageRect = pageObject->GetComponent<platform::ui::Rect>())
            pageRect->SetSize({ItemWidth, pageRect->height()});
        auto p = Placement::Of(page);
        // Cancels the strip's rest position: of three 1440-wide pages, page 2 sits at 1440 inside
        // the strip, which rests at -1440 for it, so the page lands at 0.
        p->SetLocalPosition({ItemWidth * i - mStartPos, p->localPosition().y, 0});
    }
}

float ScrollFlowLoop::StripX() const {
    return Rect ? Placement::Of(Rect->gameObject())->localPosition().x : 0.0f;
}

float ScrollFlowLoop::GetPercentByPos(float pos) const {
    float span = mRealMaxPos - mRealMinPos;
    // A single page has no span; 1 avoids dividing by zero and gives 0 at its rest position.
    if (span == 0) span = 1;
    return (pos - mRealMinPos) / span;
}

void ScrollFlowLoop::SetPosition(float x) {
    if (Rect) {
        auto p = Placement::Of(Rect->gameObject());
        p->SetLocalPosition({x, p->localPosition().y, 0});
    }
    SetSelectPos(x);
}

void ScrollFlowLoop::SetSelectPos(float x) {
    if (!Select) return;
    auto p = Placement::Of(Select->gameObject());
    p->SetLocalPosition(
        {mSelectStartPos + GetPercentByPos(x) * mSelectAllWidth, p->localPosition().y, 0});
}

int ScrollFlowLoop::GetCurPosMinSpaceIndex() const {
    if (ItemCount < 2) return 0;
    const float x = StripX();
    int best = 0;
    for (int i = 1; i < ItemCount; ++i)
        if (std::fabs(GetPosByIndex(i) - x) < std::fabs(GetPosByIndex(best) - x)) best = i;
    return best;
}

void ScrollFlowLoop::AnimToEnd(int index) {
    index = ClampIndex(index);
    const int old = CurIndex;
    CurIndex = index;
    mMoveTargetPos = GetPosByIndex(index);
    const float distance = std::fabs(mMoveTargetPos - StripX());
    // Shortens the indicator's tween for short ways: 360 of 1440 units takes 0.125 s, a full page
    // or more 0.5 s. The strip's own speed is set in Update.
    const float d = distance < ItemWidth ? distance / ItemWidth * SettleSeconds : SettleSeconds;
    isRunAnim = true;
    if (Select) {
        auto indicator = Select->gameObject();
        platform::tween::Tween::Kill(indicator);
        // OnEndDrag stores the new CurIndex before calling AnimToEnd, so after a drag index equals
        // old and the indicator takes the full 0.5 s.
        platform::tween::Tween::LocalMoveXTo(
            indicator, mSelectStartPos + GetPercentByPos(mMoveTargetPos) * mSelectAllWidth,
            index == old ? std::max(d, SettleSeconds) : d, platform::tween::Ease::OutQuad);
    }
    // Reported as the movement starts, not on arrival; LastIndex() still returns the previous page
    // inside the callback.
    if (MoveEndCallback) MoveEndCallback(index, true);
    lastIndex = index;
}

void ScrollFlowLoop::SetPosByIndex(int index) {
    index = ClampIndex(index);
    SetPosition(GetPosByIndex(index));
    if (MoveEndCallback) MoveEndCallback(index, false);
    lastIndex = index;
}

void ScrollFlowLoop::OnBeginDrag(platform::ui::PointerEventData&) {
    if (!DragAccepted()) return;
    if (MoveStartCallback) MoveStartCallback();
    // Stops Update from pulling the strip towards the old target while the finger moves it.
    isRunAnim = false;
    loopIsInDrag = true;
    if (Rect) platform::tween::Tween::Kill(Rect->gameObject());
    if (Select) platform::tween::Tween::Kill(Select->gameObject());
    mBeginDragPos = StripX();
    mMoveDeltaMax = 0;
}

void ScrollFlowLoop::OnDrag(platform::ui::PointerEventData& e) {
    if (!DragAccepted()) return;
    const float d = std::clamp(e.delta.x, -ItemWidth, ItemWidth);
    // The lower bound is mMaxPos, since the last page has the smallest x.
    SetPosition(std::clamp(StripX() + d, mMaxPos, mMinPos));
    if (MovingCallback) MovingCallback(d);
    // Keeps the latest move faster than the threshold, sign included, not the largest; slower
    // moves leave it unchanged.
    if (std::fabs(e.delta.x) > MoveScrollDelta) mMoveDeltaMax = e.delta.x;
}

void ScrollFlowLoop::OnEndDrag(platform::ui::PointerEventData&) {
    if (!DragAccepted()) return;
    loopIsInDrag = false;
    const float moved = StripX() - mBeginDragPos;
    GameDef* def = GameDef::GetInstance();
    const float halfCanvas = def ? def->CanvasSize.x / 2 : 0.0f;
    bool next = false;
    // A drag shorter than half the canvas changes page only after a fast move. On a canvas 1000
    // wide, -300 without one returns to the current page, -300 with a last fast move of -40 goes
    // to the next, and -600 goes to the next by direction alone.
    if (std::fabs(moved) < halfCanvas) {
        if (mMoveDeltaMax < -1) {
            next = true;
        } else if (mMoveDeltaMax > 1) {
            next = false;
        } else {
            AnimToEnd(CurIndex);
            return;
        }
    } else {
        next = moved < 0;
    }
    CurIndex = ClampIndex(next ? CurIndex + 1 : CurIndex - 1);
    AnimToEnd(CurIndex);
}

void ScrollFlowLoop::OnDeselect(platform::ui::BaseEventData& e) {
    if (!platform::ui::EventSystem::current()) return;
    // Only a deselect caused by a pointer carries a dragged object to which the end of the drag
    // can be passed.
    auto* pointer = dynamic_cast<platform::ui::PointerEventData*>(&e);
    if (!pointer) return;
    platform::ui::ExecuteEvents::Execute(pointer->pointerDrag, *pointer,
                                         &platform::ui::IEndDragHandler::OnEndDrag);
}

void ScrollFlowLoop::Update() {
    if (!isRunAnim || !Rect) return;
    auto p = Placement::Of(Rect->gameObject());
    platform::ui::Vector3 lp = p->localPosition();
    if (std::fabs(mMoveTargetPos - lp.x) > 0.1f) {
        const float k = isPad ? 10.0f : 5.0f;
        // Covers a share of the remaining way each frame: at 0.02 s, a tenth on a phone and a
        // fifth on a tablet. The clamp to 1 keeps a long frame from overshooting.
        lp.x += (mMoveTargetPos - lp.x) * std::clamp(platform::Time::deltaTime() * k, 0.0f, 1.0f);
        p->SetLocalPosition(lp);  // the indicator runs its own tween
    } else {
        isRunAnim = false;
    }
}

}  // namespace QX4Views::Util
