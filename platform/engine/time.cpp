/*
 * Answers clock queries from the current player's TimeState, looked up afresh on each call.
 * Without a player, reads give the defaults (a time scale of 1, zero for the rest) and setting the
 * scale does nothing.
 */
#include "platform/engine/time.h"

#include "platform/engine/player.h"

namespace platform {
namespace {
const TimeState& Now() {
    // Static because the function returns a reference, which must outlive the call.
    static const TimeState none;
    auto p = Player::CurrentOrNull();
    return p ? p->time() : none;
}
}  // namespace

float Time::deltaTime() {
    return Now().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Now().unscaledDeltaTime;
}
float Time::timeScale() {
    return Now().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, so -0.5 stops scaled time.
    if (auto p = Player::CurrentOrNull()) p->time().timeScale = scale < 0 ? 0 : scale;
}
double Time::time() {
    return Now().time;
}
double Time::unscaledTime() {
    return Now().unscaledTime;
}
double Time::realtimeSinceStartup() {
    auto p = Player::CurrentOrNull();
    return p ? p->RealtimeSinceStartup() : 0;
}
long long Time::frameCount() {
    return Now().frameCount;
}

}  // namespace platform
