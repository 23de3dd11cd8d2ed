#pragma once
// BaseManager<T>: the generic base of a manager that is a plain singleton
// (Single<T>) and runs its one-time set-up, InitEvent, on the first Init.
// Destroy() forgets the singleton; a later GetInstance() builds a new object
// that is not initialised yet. Main thread only; nothing is locked.

#include <any>
#include <span>
#include <string>
#include <string_view>

#include "core/i_manager.h"
#include "core/single.h"

namespace SorrelFramework::Manager {

template <class T>
class BaseManager : public Single<T>, public IManager {
  public:
    // Runs InitEvent the first time; true every time.
    bool Init(std::span<const std::any> pParas) override {
        if (m_IsInit) return true;
        InitEvent(pParas);
        m_IsInit = true;
        return true;
    }
    // The one-time set-up of a derived manager.
    virtual void InitEvent(std::span<const std::any> /*pParas*/) {}
    void Update(float /*SecTime*/) override {}
    virtual bool Exit() { return true; }
    bool CheckIsInit() const { return m_IsInit; }
    virtual void ParseText(std::string_view /*textName*/) {}
    virtual std::string Serialize() { return std::string(); }
    virtual void DeSerialize(std::string_view /*data*/) {}
    // Forgets the singleton; this object's m_IsInit stays as it is.
    void Destroy() override { Single<T>::DestroyInstance(); }

  protected:
    bool m_IsInit = false;
};

}  // namespace SorrelFramework::Manager
