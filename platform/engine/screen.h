#pragma once
// Screen and Application: the device facts the layout code reads and sets.
// Screen holds the screen's size in pixels and its orientation (the
// platform's numbers: 0 unknown, 1 portrait, 2 portrait upside down,
// 3 landscape left, 4 landscape right, 5 automatic rotation). Turning the
// screen between a portrait and a landscape orientation swaps the reported
// width and height, as a device does. Application holds the target frame
// rate that the player's loop runs at.
//
// The desktop player sets the size from its command line; tests set it
// directly. Values are atomics: any thread may read them, the main thread
// sets them.

#include <string_view>

namespace platform {

enum class ScreenOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

// The orientation's name ("Portrait", "LandscapeLeft", ...); the number as
// text for values outside the platform's set.
std::string ScreenOrientationName(int orientation);

class Screen {
  public:
    static int width();
    static int height();
    static int orientation();

    // Turns the screen; width and height swap when the kind (portrait or
    // landscape) changes. Unknown and automatic rotation keep the sides.
    static void SetOrientation(int orientation);
    // The stand-in's device: size in pixels as the current orientation
    // shows it, and the orientation, without swapping anything.
    static void SetDevice(int width, int height, int orientation);
};

class Application {
  public:
    // Frames per second the player aims for; -1 means the platform default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace platform
