#pragma once
// SdkArgumentError: an argument a wrapper refuses before it calls the SDK.
// ParamName() names the argument; what() is the wrapper's message.

#include <stdexcept>
#include <string>
#include <utility>

namespace TOLVANE::Tools::Wrapper {

class SdkArgumentError : public std::invalid_argument {
  public:
    SdkArgumentError(const std::string& message, std::string paramName)
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

}  // namespace TOLVANE::Tools::Wrapper
