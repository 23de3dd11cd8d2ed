#pragma once
// IManager: a manager with a one-time initialisation, a per-step update and a
// teardown. Main thread only.

#include <any>
#include <span>

namespace SorrelFramework::Manager {

class IManager {
  public:
    virtual ~IManager() = default;
    virtual bool Init(std::span<const std::any> pParas) = 0;
    virtual void Update(float SecTime) = 0;
    virtual void Destroy() = 0;
};

}  // namespace SorrelFramework::Manager
