#include "audio_ui/progress_style1.h"

#include <utility>

namespace QX4Views::Util {

void ProgressStyle1::Value(float value) {
    _value = value;
    if (value <= 0) return;  // nothing to show yet: the fill stays as it is
    if (auto* fill = ProgressFg.get()) {
        fill->SetSize({ProgressMaxLen * value, fill->height()});
    }
}

std::string ProgressStyle1::Text() const {
    auto* label = ProgressText.get();
    return label ? label->text() : std::string();
}

void ProgressStyle1::Text(std::string text) {
    if (auto* label = ProgressText.get()) label->SetText(std::move(text));
}

}  // namespace QX4Views::Util
