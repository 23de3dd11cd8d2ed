#pragma once
// HelpshiftWrapperToIOS: the help-desk wrapper of the iOS build; in this
// Android build it is a constructor only and does nothing.
//
// Threading: any thread (it does nothing).

namespace TOLVANE::Tools::Wrapper {

class HelpshiftWrapperToIOS {
  public:
    HelpshiftWrapperToIOS() = default;
};

}  // namespace TOLVANE::Tools::Wrapper
