#pragma once
// GUIStyle: the text style of the immediate-mode GUI (on-screen debug
// readouts). The stand-in keeps the font size only; nothing is drawn.
// A value type; main thread.

namespace platform::ui {

struct GUIStyle {
    int fontSize = 0;
};

}  // namespace platform::ui
