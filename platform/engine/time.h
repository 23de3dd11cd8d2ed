#pragma once
// The engine's clock, read from the current player: scaled and unscaled frame
// time, time scale, time since start and the frame count. Main thread.

namespace platform {

struct TimeState {
    float deltaTime = 0;          // scaled: stands still while timeScale is 0
    float unscaledDeltaTime = 0;  // real frame time
    float timeScale = 1;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // unscaled seconds since start
    long long frameCount = 0;
};

class Time {
  public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static long long frameCount();
};

}  // namespace platform
