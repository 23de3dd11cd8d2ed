#include "core/frame_rate.h"

#include "platform/engine/screen.h"

namespace QXGameFrameworkHelper::Tool {

void FrameRate::OnCreate() {
    platform::Application::SetTargetFrameRate(TargetFrameRate);
    style.fontSize = FontSize;
}

}  // namespace QXGameFrameworkHelper::Tool
