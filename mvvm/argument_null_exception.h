#pragma once
// ArgumentNullException: a required argument was missing (or, for a name
// list, empty). ParamName() names it; the message reads as the framework's:
// "Value cannot be null. (Parameter 'keys')".
//
// Threading: a plain value; any thread.

#include <stdexcept>
#include <string>

namespace QX4Views {

class ArgumentNullException : public std::invalid_argument {
  public:
    explicit ArgumentNullException(std::string paramName)
        : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

}  // namespace QX4Views
