#pragma once
// ScrollFlowLoop: a horizontal carousel of full-width pages. The content
// strip `Rect` holds the pages as children named "0", "1", ...; horizontal
// drags move the strip, and after each drag it settles on one page (no
// wrapping at the ends). An optional indicator `Select` slides in
// proportion. Page i rests at P(i) = mStartPos - ItemWidth * i, with
// mStartPos = (ItemCount - 1) * ItemWidth / 2, so the strip is centred on
// the middle page. On a phone the strip can be pulled 220 units past the
// first and last pages during a drag; on a tablet not at all.
//
// At creation the carousel runs Reset(true), which lays nothing out while
// the pages are not counted yet; the screen that holds it sets the page
// count, width and start page (page 1 unless it picks another) and lays the
// pages out with Reset. Starting the component changes nothing, so a
// screen's SetPosByIndex or Reset(false) in the frame that added it stays.
// A drag is accepted only while SetCanClick allows it and there are at
// least two pages; once the pages are counted the current page is kept
// within them.
//
// Threading: main thread.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect.h"

namespace QX4Views::Util {

class ScrollFlowLoop : public platform::Behaviour,
                       public platform::ui::IBeginDragHandler,
                       public platform::ui::IDragHandler,
                       public platform::ui::IEndDragHandler,
                       public platform::ui::IDeselectHandler {
  public:
    using delMovingCallback = std::function<void(float deltaX)>;
    using delMoveEndCallback = std::function<void(int index, bool ifRunAnim)>;

    static constexpr float PullPastEnds = 220;
    static constexpr float SettleSeconds = 0.5f;

    std::function<void()> MoveStartCallback;
    delMovingCallback MovingCallback;
    delMoveEndCallback MoveEndCallback;
    platform::Ref<platform::ui::Rect> Rect;
    platform::Ref<platform::ui::Rect> Select;
    int CurIndex = 1;
    float ItemWidth = 1440;
    float SelectSpace = 60;
    int ItemCount = 0;

    // Lays the pages out again and places the strip on CurIndex; with
    // isMinMaxExtra a phone may pull the strip past the ends.
    void Reset(bool isMinMaxExtra);
    void SetCanClick(bool canClick) { mCanClick = canClick; }
    bool GetInDrag() const { return loopIsInDrag; }
    // Moves to page index and reports it (MoveEndCallback(index, true)).
    void AnimToEnd(int index);
    // Places the strip on page index at once and reports it
    // (MoveEndCallback(index, false)); CurIndex is not changed.
    void SetPosByIndex(int index);

    void OnBeginDrag(platform::ui::PointerEventData& e) override;
    void OnDrag(platform::ui::PointerEventData& e) override;
    void OnEndDrag(platform::ui::PointerEventData& e) override;
    void OnDeselect(platform::ui::BaseEventData& e) override;

    bool IsRunAnim() const { return isRunAnim; }
    int LastIndex() const { return lastIndex; }

  protected:
    void OnCreate() override;
    void Update() override;

  private:
    bool DragAccepted() const { return mCanClick && ItemCount >= 2; }
    int ClampIndex(int index) const;
    float GetPosByIndex(int index) const { return mStartPos - ItemWidth * index; }
    float StripX() const;
    void SetPosition(float x);
    void SetSelectPos(float x);
    float GetPercentByPos(float pos) const;
    int GetCurPosMinSpaceIndex() const;

    float mStartPos = 0, mAllWidth = 0, mMinPos = 0, mMaxPos = 0, mMoveTargetPos = 0;
    float mBeginDragPos = 0, mRealMinPos = 0, mRealMaxPos = 0, mSelectStartPos = 0;
    float mSelectAllWidth = 0;
    int lastIndex = 0;
    float MoveScrollDelta = 25;
    float mMoveDeltaMax = 0;
    bool mCanClick = true;
    bool loopIsInDrag = false;
    bool isPad = false;
    bool isRunAnim = false;
};

}  // namespace QX4Views::Util
