/*
 * Builds a carousel out of scene objects, drives it with ticks and pointer events, and checks
 * where the strip, its pages and the indicator dot end up. The fixture's Build makes the objects,
 * wires the callbacks into an event log and ticks the player once so that Start has run. Drag
 * delivers its events at once, while the animation that follows advances as the player ticks. With
 * three pages, page i is shown at strip x = 1440 - 1440 * i and dot x = 60 * i, which the expected
 * numbers below follow.
 */
#include "audio_ui/scroll_flow_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "audio_ui/cross_scroll_view.h"
#include "core/game_def.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/placement.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_rect.h"

using platform::Ref;
using platform::SceneObject;
using platform::ui::ExecuteEvents;
using platform::ui::Placement;
using platform::ui::PointerEventData;
using platform::ui::Rect;
using QX4Views::Util::CrossScrollView;
using QX4Views::Util::ScrollFlowLoop;

namespace {

constexpr float kFrame = 1.0f / 60;

// Three pages of 1440 on a 1080 x 1920 phone (canvas 1370.25 wide, so half
// the canvas is 685.125) unless a test picks another screen.
class ScrollFlowLoopTest : public ::testing::Test {
  protected:
    // A failed ASSERT in here ends Build but not the test that called it, because it merely
    // returns from this function. The callbacks are set before Reset, so a notification raised by
    // the layout or by Start would land in events.
    void Build(int pages, int w = 1080, int h = 1920) {
        platform::Log::SetConsole(false);
        platform::Screen::SetDevice(w, h, 1);
        SceneObject::Create("UIRoot")->AddComponent<platform::ui::CanvasScaler>();
        ASSERT_NE(QXGameFrameworkHelper::Core::GameDef::GetInstance(), nullptr);
        auto holder = SceneObject::Create("Carousel");
        auto strip = SceneObject::Create("Strip", holder);
        // The widths 100 here and 10 for the pages differ from the laid-out 4320 and 1440, so the
        // size checks can pass only if the carousel has resized them itself.
        strip->AddComponent<Rect>()->SetSize({100, 900});
        for (int i = 0; i < pages; ++i)
            SceneObject::Create(std::to_string(i), strip)->AddComponent<Rect>()->SetSize({10, 900});
        auto dot = SceneObject::Create("Dot", holder);
        indicator = dot->AddComponent<Rect>();
        loop = holder->AddComponent<ScrollFlowLoop>();
        loop->Rect = strip->GetComponent<Rect>();
        loop->Select = indicator;
        loop->ItemCount = layOut ? pages : 0;
        loop->MoveStartCallback = [this] { events.push_back("start"); };
        loop->MoveEndCallback = [this](int index, bool anim) {
            events.push_back("end " + std::to_string(index) + (anim ? " anim" : " at once"));
        };
        if (layOut) loop->Reset(true);  // as the screen that holds it does
        player.Tick(kFrame);
        if (!layOut) loop->ItemCount = pages;  // counted after it started
    }
    // One drag on the carousel's object: begin, one event per step, end.
    void Drag(const Ref<SceneObject>& target, const std::vector<float>& steps, float dy = 0) {
        // One event object is reused: the begin event carries the first step's delta, from which a
        // handler can tell the direction, and the end event still holds the last step's. Begin
        // adds no movement of its own: three steps of dy = 10 scroll a list by 30, not 40.
        PointerEventData e;
        e.pointerDrag = target;
        e.delta = {steps.empty() ? 0 : steps[0], dy};
        ExecuteEvents::Execute(target, e, &platform::ui::IBeginDragHandler::OnBeginDrag);
        for (float s : steps) {
            e.delta = {s, dy};
            ExecuteEvents::Execute(target, e, &platform::ui::IDragHandler::OnDrag);
        }
        ExecuteEvents::Execute(target, e, &platform::ui::IEndDragHandler::OnEndDrag);
    }
    float StripX() { return Placement::Of(loop->Rect->gameObject())->localPosition().x; }
    float DotX() { return Placement::Of(indicator->gameObject())->localPosition().x; }
    void Settle(float seconds = 2) {
        // About 120 frames for the default 2 s, well past the half second the indicator needs.
        for (float t = 0; t < seconds; t += kFrame) player.Tick(kFrame);
    }

    // Declared first, so it is constructed before the references below and destroyed after them.
    platform::Player player;
    Ref<ScrollFlowLoop> loop;
    Ref<Rect> indicator;
    // Callbacks in order of arrival, as text such as "start", "end 2 anim" or "end 0 at once".
    std::vector<std::string> events;
    bool layOut = true;  // false: the pages are counted only after the first frame
};

}  // namespace

TEST_F(ScrollFlowLoopTest, PagesAreLaidOutAroundTheMiddlePage) {
    Build(3);
    auto strip = loop->Rect->gameObject();
    EXPECT_FLOAT_EQ(loop->Rect->width(), 4320);
    EXPECT_FLOAT_EQ(loop->Rect->height(), 900);
    for (int i = 0; i < 3; ++i) {
        auto page = strip->Find(std::to_string(i));
        // Gives -1440, 0 and 1440: the middle page sits at the strip's origin, so a strip at x = 0
        // shows page 1.
        EXPECT_FLOAT_EQ(Placement::Of(page)->localPosition().x, 1440.0f * i - 1440);
        EXPECT_FLOAT_EQ(page->GetComponent<Rect>()->width(), 1440);
    }
    EXPECT_FLOAT_EQ(StripX(), 0);  // page 1, the centre
    EXPECT_FLOAT_EQ(DotX(), 60);   // half of 2 x 60

    // SetPosByIndex moves strip and dot at once and reports through the end callback, but leaves
    // CurIndex at 1. A test that wants a drag to start from the page shown has to set CurIndex as
    // well.
    loop->SetPosByIndex(0);
    EXPECT_FLOAT_EQ(StripX(), 1440);
    EXPECT_FLOAT_EQ(DotX(), 0);
    EXPECT_EQ(loop->CurIndex, 1);
    EXPECT_EQ(events.back(), "end 0 at once");
}

TEST_F(ScrollFlowLoopTest, DragEndChoosesThePageByDistanceOrFastStep) {
    struct Row {
        const char* name;
        int from;
        std::vector<float> steps;
        int expected;
    };
    // Ten steps of 20 add up to 200, short of the 685.125 that turns a page by distance, so this
    // drag falls back to its page.
    const std::vector<float> slowLeft(10, -20.0f);
    std::vector<float> fastLeft(slowLeft);
    fastLeft.back() = -30;  // same distance, one step faster than 25
    std::vector<float> fastRight(10, 20.0f);
    fastRight.back() = 30;
    const std::vector<float> farLeft(40, -20.0f);  // 800 > 685.125
    const std::vector<float> farRight(40, 20.0f);
    const std::vector<Row> rows = {
        {"slow drag returns", 1, slowLeft, 1},
        {"fast step left turns to the next", 1, fastLeft, 2},
        {"fast step right turns to the previous", 1, fastRight, 0},
        {"far left shows the next", 1, farLeft, 2},
        {"far right shows the previous", 1, farRight, 0},
        {"last page stays last", 2, farLeft, 2},
        {"first page stays first", 0, farRight, 0},
    };
    Build(3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one carousel, so index and position are both put back here. SetPosByIndex
        // raises an end event too, hence the clear after it; left in, it would be a third event
        // and fail the count below.
        loop->CurIndex = r.from;
        loop->SetPosByIndex(r.from);
        events.clear();
        Drag(loop->gameObject(), r.steps);
        EXPECT_EQ(loop->CurIndex, r.expected);
        // Both events are there before another frame has run: the end callback reports the chosen
        // page when the drag ends, not when the animation arrives.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], "start");
        EXPECT_EQ(events[1], "end " + std::to_string(r.expected) + " anim");
        EXPECT_TRUE(loop->IsRunAnim());
        Settle();
        EXPECT_FALSE(loop->IsRunAnim());
        EXPECT_NEAR(StripX(), 1440.0f - 1440.0f * r.expected, 0.1f);
    }
}

TEST_F(ScrollFlowLoopTest, StripPullsPastTheEndsOnPhonesOnly) {
    Build(3);
    loop->CurIndex = 0;
    loop->SetPosByIndex(0);
    PointerEventData e;
    // No end event follows the steps, so the strip is measured while it is still held.
    ExecuteEvents::Execute(loop->gameObject(), e, &platform::ui::IBeginDragHandler::OnBeginDrag);
    for (int i = 0; i < 20; ++i) {
        e.delta = {50, 0};
        ExecuteEvents::Execute(loop->gameObject(), e, &platform::ui::IDragHandler::OnDrag);
    }
    // The steps add up to 1000, yet the strip stops 220 beyond page 0's position of 1440.
    EXPECT_FLOAT_EQ(StripX(), 1440 + 220);
}

TEST_F(ScrollFlowLoopTest, TabletStripStopsAtTheEnds) {
    Build(3, 1536, 2048);
    loop->CurIndex = 2;
    loop->SetPosByIndex(2);
    PointerEventData e;
    ExecuteEvents::Execute(loop->gameObject(), e, &platform::ui::IBeginDragHandler::OnBeginDrag);
    e.delta = {-5000, 0};  // clamped to one page per step
    ExecuteEvents::Execute(loop->gameObject(), e, &platform::ui::IDragHandler::OnDrag);
    // Page 2 already sits at -1440, so the strip has not moved; without the stop, a step of one
    // page would take it to -2880.
    EXPECT_FLOAT_EQ(StripX(), -1440);
}

TEST_F(ScrollFlowLoopTest, IndicatorTakesHalfASecondAfterADrag) {
    Build(3);
    Drag(loop->gameObject(), std::vector<float>(40, -20.0f));  // to page 2
    const float target = 120;                                  // the last page's indicator position
    // The 15 + 20 frames come to about 0.58 s. The first check shows the dot still on its way, the
    // second that it lands on 2 * 60 exactly.
    for (int i = 0; i < 15; ++i) player.Tick(kFrame);          // 0.25 s
    EXPECT_LT(DotX(), target - 1);
    for (int i = 0; i < 20; ++i) player.Tick(kFrame);  // past 0.5 s
    EXPECT_FLOAT_EQ(DotX(), target);
}

TEST_F(ScrollFlowLoopTest, DragsNeedTwoPagesAndPermission) {
    Build(1);
    // Clicking is switched on explicitly, so the refusal comes from the page count. The log was
    // not cleared after Build, so the empty check also shows that layout and Start raised no
    // callback.
    loop->SetCanClick(true);
    Drag(loop->gameObject(), {-800});
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(loop->GetInDrag());
    EXPECT_EQ(loop->CurIndex, 0);  // 1 was clamped to the only page
}

TEST_F(ScrollFlowLoopTest, RefusedWhileClickingIsOff) {
    Build(3);
    loop->SetCanClick(false);
    // The same drag turns to page 2 in the indicator test, so the permission is what stops it
    // here.
    Drag(loop->gameObject(), std::vector<float>(40, -20.0f));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(loop->CurIndex, 1);
    EXPECT_FLOAT_EQ(StripX(), 0);
}

TEST_F(ScrollFlowLoopTest, DeselectEndsTheDragInProgress) {
    Build(3);
    auto es = SceneObject::Create("EventSystem")->AddComponent<platform::ui::EventSystem>();
    PointerEventData e;
    e.pointerDrag = loop->gameObject();
    ExecuteEvents::Execute(loop->gameObject(), e, &platform::ui::IBeginDragHandler::OnBeginDrag);
    EXPECT_TRUE(loop->GetInDrag());
    // Deselecting finishes the drag through the same end callback. No step was made, so page 1 is
    // kept.
    ExecuteEvents::Execute(loop->gameObject(), static_cast<platform::ui::BaseEventData&>(e),
                           &platform::ui::IDeselectHandler::OnDeselect);
    EXPECT_FALSE(loop->GetInDrag());
    EXPECT_EQ(events.back(), "end 1 anim");
}

TEST_F(ScrollFlowLoopTest, ListInsidePageScrollsVerticallyAndHandsHorizontalDragsOn) {
    Build(3);
    auto page = loop->Rect->gameObject()->Find("1");
    auto listObject = SceneObject::Create("List", page);
    auto content = SceneObject::Create("Content", listObject);
    auto list = listObject->AddComponent<platform::ui::ScrollRect>();
    list->content = content;
    auto cross = listObject->AddComponent<CrossScrollView>();
    cross->SetScrollFlowLoop(loop);
    player.Tick(kFrame);

    // A vertical drag (a tie counts as vertical) scrolls the list only.
    Drag(listObject, {10, 10, 10}, /*dy=*/10);
    // Three steps of 10; the equally large horizontal part raised no page event.
    EXPECT_FLOAT_EQ(Placement::Of(content)->localPosition().y, 30);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(list->enabled());

    // A horizontal drag turns the page; the list is back on afterwards.
    Drag(listObject, std::vector<float>(40, -20.0f), /*dy=*/1);
    EXPECT_EQ(loop->CurIndex, 2);
    // The 40 steps carried dy = 1 each, 40 in total, and the list took none of it.
    EXPECT_FLOAT_EQ(Placement::Of(content)->localPosition().y, 30);
    EXPECT_TRUE(list->enabled());
    EXPECT_FALSE(list->IsDragging());
}

TEST_F(ScrollFlowLoopTest, PagesCountedAfterTheCarouselStartedStillOpenOnPageOne) {
    // Must be set before Build, which reads it to keep ItemCount at 0 over the first frame and to
    // skip Reset.
    layOut = false;
    Build(3);
    EXPECT_EQ(loop->CurIndex, 1);  // nothing to clamp against before the count
    loop->Reset(true);
    EXPECT_EQ(loop->CurIndex, 1);
    EXPECT_EQ(loop->LastIndex(), 1);
    EXPECT_FLOAT_EQ(StripX(), 0);
    EXPECT_FLOAT_EQ(DotX(), 60);

    // Once counted, a start page past the end is held on the last page.
    loop->CurIndex = 7;
    loop->Reset(true);
    EXPECT_EQ(loop->CurIndex, 2);
    EXPECT_FLOAT_EQ(StripX(), -1440);
}

TEST_F(ScrollFlowLoopTest, WhatTheScreenSetsInTheFrameOfCreationIsNotUndoneByStart) {
    // The frame that adds the carousel: the screen lays it out and shows
    // page 2 at once; Start comes in the next tick.
    platform::Log::SetConsole(false);
    platform::Screen::SetDevice(1080, 1920, 1);
    SceneObject::Create("UIRoot")->AddComponent<platform::ui::CanvasScaler>();
    auto holder = SceneObject::Create("Carousel");
    auto strip = SceneObject::Create("Strip", holder);
    strip->AddComponent<Rect>()->SetSize({100, 900});
    for (int i = 0; i < 3; ++i)
        SceneObject::Create(std::to_string(i), strip)->AddComponent<Rect>()->SetSize({10, 900});
    loop = holder->AddComponent<ScrollFlowLoop>();
    loop->Rect = strip->GetComponent<Rect>();
    loop->ItemCount = 3;
    loop->Reset(false);  // no pull past the ends, even on a phone
    loop->SetPosByIndex(2);
    // Start runs in the first of these ticks. Had it gone back to the default page 1, the strip
    // would be at 0 instead of -1440.
    player.Tick(kFrame);
    player.Tick(kFrame);
    EXPECT_FLOAT_EQ(StripX(), -1440);
    EXPECT_EQ(loop->LastIndex(), 2);

    loop->CurIndex = 0;
    loop->SetPosByIndex(0);
    PointerEventData e;
    ExecuteEvents::Execute(holder, e, &platform::ui::IBeginDragHandler::OnBeginDrag);
    // Ten steps of 50 make 500; with the phone's pull of 220 allowed, the strip would end at 1660.
    for (int i = 0; i < 10; ++i) {
        e.delta = {50, 0};
        ExecuteEvents::Execute(holder, e, &platform::ui::IDragHandler::OnDrag);
    }
    EXPECT_FLOAT_EQ(StripX(), 1440);  // the limits of Reset(false) held
}
