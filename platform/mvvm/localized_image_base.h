#pragma once
// AbstractLocalizedImage: the UI framework's localized component for an
// image control. It binds a localization key to the current localized value
// (an entry of the localization service's table) and calls OnValueChanged
// whenever the value is read anew: when the key is set, when the component
// is enabled, and after every refresh of the service while it is enabled.
// Code may also set the value directly (SetValue). The target image control
// is the one on the same object unless one is given.
//
// Threading: main thread.

#include <any>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/image.h"

namespace platform::mvvm {

class AbstractLocalizedImage : public Behaviour {
  public:
    Ref<ui::Image> target;

    const std::string& key() const { return key_; }
    void SetKey(std::string key);
    const std::any& value() const { return value_; }
    void SetValue(std::any value);

  protected:
    // The value changed; sender is this component, e the new value.
    virtual void OnValueChanged(const AbstractLocalizedImage& sender, const std::any& e) = 0;

    void OnEnabled() override;
    void OnDisabled() override;

  private:
    void ReadValue();

    std::string key_;
    std::any value_;
    int listener_ = 0;
};

}  // namespace platform::mvvm
