#pragma once
// FrameRate: a component the game attaches to a scene object; when created
// it sets the application's target frame rate to 60 frames per second. Its
// fields belong to an on-screen frame-rate readout that it does not draw;
// its only act on them is setting the style's font size to 50.
//
// Threading: main thread.

#include "platform/engine/component.h"
#include "platform/ui/gui_style.h"

namespace QXGameFrameworkHelper::Tool {

class FrameRate : public platform::Behaviour {
  public:
    static constexpr int TargetFrameRate = 60;
    static constexpr int FontSize = 50;

    float m_LastUpdateShowTime = 0;
    float m_UpdateShowDeltaTime = 0.02f;
    int m_FrameUpdate = 0;
    float m_FPS = 0;
    platform::ui::GUIStyle style;

  protected:
    void OnCreate() override;
};

}  // namespace QXGameFrameworkHelper::Tool
