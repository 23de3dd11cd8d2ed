#pragma once
// The view locators' normalised view name: the part of a name before its
// first "." (a file extension, or a dot further up the path), the whole name
// when it has none. Templates are cached under it.
//
// Threading: a pure function; any thread.

#include <string>
#include <string_view>

namespace QX4Views::Locator {

inline std::string NormalizeViewName(std::string_view name) {
    return std::string(name.substr(0, name.find('.')));
}

}  // namespace QX4Views::Locator
