#pragma once
// ATTSDKWrapper: the app-tracking consent wrapper of the iOS build; in this
// Android build it is a constructor only and does nothing.
//
// Threading: any thread (it does nothing).

namespace TOLVANE::Tools::Wrapper {

class ATTSDKWrapper {
  public:
    ATTSDKWrapper() = default;
};

}  // namespace TOLVANE::Tools::Wrapper
