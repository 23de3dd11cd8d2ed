#include "sdk/android_tool_expand.h"

namespace TOLVANE::Tools::Wrapper {

AndroidToolExpand::AndroidToolExpand() : javaClass_(kJavaClass) {}

AndroidToolExpand* AndroidToolExpand::GetInstance() {
    static AndroidToolExpand instance;
    return &instance;
}

void AndroidToolExpand::SwitchAppToBackend() {
    GetInstance()->javaClass_.Class().CallStatic("switchAppToBackend");
}

}  // namespace TOLVANE::Tools::Wrapper
