#pragma once
// ProgressViewMode: the view model of a progress display with three
// observable properties. Each setter stores the value through the observable
// set, which raises the notification "Enable", "Progress" or "Tip" when the
// value changes.
//
// Threading: main thread.

#include <string>

#include "platform/mvvm/observable_model.h"

namespace QX4Views::Util {

class ProgressViewMode : public platform::mvvm::ObservableModel {
  public:
    bool Enable() const { return enable; }
    void Enable(bool value);

    float Progress() const { return progress; }
    void Progress(float value);

    const std::string& Tip() const { return tip; }
    void Tip(std::string value);

  private:
    float progress = 0;
    std::string tip;
    bool enable = false;
};

}  // namespace QX4Views::Util
