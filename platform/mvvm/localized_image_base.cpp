#include "platform/mvvm/localized_image_base.h"

#include "platform/engine/scene_object.h"
#include "platform/mvvm/localization.h"

namespace platform::mvvm {

void AbstractLocalizedImage::SetKey(std::string key) {
    key_ = std::move(key);
    if (IsActiveAndEnabled()) ReadValue();
}

void AbstractLocalizedImage::SetValue(std::any value) {
    value_ = std::move(value);
    OnValueChanged(*this, value_);
}

void AbstractLocalizedImage::ReadValue() {
    if (key_.empty()) return;
    const std::any* entry = Localization::Current().GetValue(key_);
    SetValue(entry ? *entry : std::any());
}

void AbstractLocalizedImage::OnEnabled() {
    if (!target)
        if (auto* o = gameObject().get()) target = o->GetComponent<ui::Image>();
    if (listener_ == 0) {
        auto self = SelfRef<AbstractLocalizedImage>();
        listener_ = Localization::Current().AddChangedListener([self] {
            if (auto* c = self.get(); c && c->IsActiveAndEnabled()) c->ReadValue();
        });
    }
    ReadValue();
}

void AbstractLocalizedImage::OnDisabled() {
    Localization::Current().RemoveChangedListener(listener_);
    listener_ = 0;
}

}  // namespace platform::mvvm
