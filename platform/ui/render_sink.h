#pragma once
// The UI's render hook. There is no screen on this machine; UI components
// describe what they show in one line of text whenever it changes and hand it
// to the sink that the desktop player (or a test) installed. Without a sink
// the lines are dropped.
//
// Threading: main thread, like every UI component.

#include <functional>
#include <string>
#include <string_view>

namespace platform::ui {

using RenderSink = std::function<void(const std::string&)>;

// Installs the sink (an empty function removes it).
void SetRenderSink(RenderSink sink);
// Hands one line to the sink, if there is one.
void Render(std::string_view line);

}  // namespace platform::ui
