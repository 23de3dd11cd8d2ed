/*
 * Joins operation and message into one error line, copying each view into a std::string for the
 * concatenation.
 */
#include "sdk/sdk_java_call.h"

#include <string>

#include "platform/engine/log.h"

namespace TOLVANE::Tools::Wrapper {

void SdkJavaCall::LogError(std::string_view operation, std::string_view message) {
    platform::Log::Error("Error when QuenmarkIAPSDK." + std::string(operation) + ":" +
                         std::string(message));
}

}  // namespace TOLVANE::Tools::Wrapper
