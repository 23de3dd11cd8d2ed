#include "core/curve_manager.h"

#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace SorrelFramework::Manager {

bool CurveManager::Init(std::span<const std::any> pParas) {
    mCurveMap.emplace();
    if (auto root = platform::FindObject(mCurveRootPath)) {
        // The child count is read again after each child.
        for (size_t i = 0; i < root->ChildCount(); ++i) {
            auto child = root->GetChild(i);
            auto* node = child.get();
            if (!node) continue;
            auto [it, added] = mCurveMap->try_emplace(node->name(), node->GetComponent<CurveMono>());
            if (!added)
                platform::Log::Warning("CurveManager: a second curve named \"" + node->name() +
                                       "\" under \"" + mCurveRootPath + "\" is ignored");
        }
    }
    return BaseManager<CurveManager>::Init(pParas);
}

platform::Ref<CurveMono> CurveManager::GetCurve(const std::string& name) {
    if (!mCurveMap) Init({});
    auto it = mCurveMap->find(name);
    if (it == mCurveMap->end()) return {};
    return it->second;
}

}  // namespace SorrelFramework::Manager
