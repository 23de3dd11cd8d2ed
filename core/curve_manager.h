#pragma once
// CurveManager: hands out the curves kept in the scene. It collects the
// CurveMono components of the direct children of the scene object
// "CurveRoot", by child name (exact, case-sensitive). The map is built at the
// first GetCurve or at an explicit Init, and rebuilt at every later Init;
// children added or removed in between are not seen. A child without a
// CurveMono is kept as an entry without a curve; of two children with the
// same name the first one is kept and the second logged.
//
// Threading: main thread only; nothing is locked.

#include <map>
#include <optional>
#include <string>

#include "core/base_manager.h"
#include "core/curve_mono.h"
#include "platform/engine/ref.h"

namespace SorrelFramework::Manager {

class CurveManager : public BaseManager<CurveManager> {
  public:
    // Builds the map anew from the scene, then runs the base Init (InitEvent
    // the first time); true.
    bool Init(std::span<const std::any> pParas) override;
    // The curve of the child of that name, or an empty handle.
    platform::Ref<CurveMono> GetCurve(const std::string& name);

  private:
    std::string mCurveRootPath = "CurveRoot";
    std::optional<std::map<std::string, platform::Ref<CurveMono>>> mCurveMap;
};

}  // namespace SorrelFramework::Manager
