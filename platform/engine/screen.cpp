/*
 * Keeps the screen's size, its orientation and the target frame rate in process-wide atomics
 * behind static methods. Each value is atomic by itself, but a turn or a device change writes
 * several in sequence, so a reader on another thread can see a new orientation beside the old
 * sides.
 */
#include "platform/engine/screen.h"

#include <atomic>
#include <string>

namespace platform {
namespace {

// A portrait phone of the common 9:16 shape until the player says otherwise.
std::atomic<int> gWidth{1080};
std::atomic<int> gHeight{1920};
std::atomic<int> gOrientation{static_cast<int>(ScreenOrientation::Portrait)};
std::atomic<int> gTargetFrameRate{-1};

bool IsPortrait(int o) { return o == 1 || o == 2; }
bool IsLandscape(int o) { return o == 3 || o == 4; }

}  // namespace

std::string ScreenOrientationName(int orientation) {
    switch (static_cast<ScreenOrientation>(orientation)) {
        case ScreenOrientation::Unknown: return "Unknown";
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    // Reached only by numbers that match no case, so 9 gives "9".
    return std::to_string(orientation);
}

int Screen::width() { return gWidth.load(); }
int Screen::height() { return gHeight.load(); }
int Screen::orientation() { return gOrientation.load(); }

void Screen::SetOrientation(int orientation) {
    // The exchange stores the new orientation and hands back the old one, which the swap test
    // needs.
    int old = gOrientation.exchange(orientation);
    bool swap = (IsPortrait(old) && IsLandscape(orientation)) ||
                (IsLandscape(old) && IsPortrait(orientation));
    // At 1080 by 1920, going from 1 to 3 reports 1920 by 1080; going from 1 to 2 stays portrait
    // and changes neither side.
    if (swap) {
        int w = gWidth.load();
        gWidth.store(gHeight.load());
        gHeight.store(w);
    }
}

void Screen::SetDevice(int width, int height, int orientation) {
    gWidth.store(width);
    gHeight.store(height);
    gOrientation.store(orientation);
}

int Application::targetFrameRate() { return gTargetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { gTargetFrameRate.store(fps); }

}  // namespace platform
