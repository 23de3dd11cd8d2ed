#include "core/curve_mono.h"

void CurveMono::Start() {
    const auto& keys = curve.keys();
    allTime = keys.empty() ? 0.0f : keys.back().time;
}
