/*
 * Hands each new value to the inherited Set together with its backing field and the property's
 * name.
 */
#include "audio_ui/progress_view_mode.h"

#include <utility>

namespace QX4Views::Util {

void ProgressViewMode::Enable(bool value) {
    Set(enable, value, "Enable");
}

void ProgressViewMode::Progress(float value) {
    Set(progress, value, "Progress");
}

void ProgressViewMode::Tip(std::string value) {
    Set(tip, std::move(value), "Tip");
}

}  // namespace QX4Views::Util
