#pragma once
// AnimationCurve: a keyframed curve, evaluated at a time. Between two
// neighbouring keys the value follows the cubic Hermite segment given by the
// keys' values and tangents (a tangent is the slope, value per second);
// before the first key the curve holds the first value and after the last
// key the last value. A curve without keys evaluates to 0.
//
// A value type; no threading concerns.

#include <vector>

namespace platform {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    // Keeps the keys sorted by time.
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

    float Evaluate(float time) const;

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace platform
