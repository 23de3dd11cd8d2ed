#pragma once
// CurveMono: a component holding one animation curve, authored with the
// scene, evaluated at a time or at a fraction of its length. Its total time
// is taken from the last keyframe when the component starts (0 before, and
// 0 for a curve without keyframes, which evaluates to 0 everywhere); a curve
// changed later keeps the earlier total time.
//
// Threading: main thread.

#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"

class CurveMono : public platform::Behaviour {
  public:
    platform::AnimationCurve curve;

    float GetCurveValue(float curTime) const { return curve.Evaluate(curTime); }
    float GetCurveValueByNormalizeTime(float normalizeTime) const {
        return curve.Evaluate(allTime * normalizeTime);
    }
    float GetTotalTime() const { return allTime; }

  protected:
    void Start() override;

  private:
    float allTime = 0;
};
