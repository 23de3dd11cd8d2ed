#pragma once
// CultureInfo: the culture the UI framework localizes for: its full name
// ("fr-CA") and its two-letter language name ("fr", the part before the
// first "-", lower-cased). The invariant culture has an empty name and the
// language "iv".
//
// Threading: a plain value; any thread.

#include <algorithm>
#include <cctype>
#include <string>

namespace platform::mvvm {

class CultureInfo {
  public:
    CultureInfo() : twoLetter_("iv") {}
    explicit CultureInfo(std::string name) : name_(std::move(name)) {
        twoLetter_ = name_.empty() ? "iv" : name_.substr(0, name_.find('-'));
        std::transform(twoLetter_.begin(), twoLetter_.end(), twoLetter_.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    static CultureInfo InvariantCulture() { return {}; }

    const std::string& Name() const { return name_; }
    const std::string& TwoLetterISOLanguageName() const { return twoLetter_; }

  private:
    std::string name_;
    std::string twoLetter_;
};

}  // namespace platform::mvvm
