#pragma once
// ProgressStyle1: a progress bar. Its fill is a rectangle stretched to
// ProgressMaxLen × the value (the height is kept), with a text label beside
// it. A value of 0 or less is stored but leaves the fill as it was. The fill
// and the label are set by whoever builds the bar; a missing one is skipped.
//
// Threading: main thread.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"

namespace QX4Views::Util {

class ProgressStyle1 : public platform::Behaviour {
  public:
    platform::Ref<platform::ui::Rect> ProgressFg;     // the fill
    platform::Ref<platform::ui::Label> ProgressText;  // the label
    float ProgressMaxLen = 0;                         // the fill's width at 1

    // The value last set (0 to 1).
    float Value() const { return _value; }
    void Value(float value);

    // The label's text; empty when there is no label.
    std::string Text() const;
    void Text(std::string text);

  private:
    float _value = 0;
};

}  // namespace QX4Views::Util
