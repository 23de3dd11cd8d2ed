/*
 * Turns the compiler's type names into dotted ones by demangling them, then cuts the namespaces
 * off for the simple name.
 */
#include "platform/engine/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::string DottedTypeName(const std::type_info& info) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free; on failure the
    // raw name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : info.name();
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            // Skips the second colon of the pair; a single colon is copied as it is.
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string SimpleTypeName(const std::type_info& info) {
    std::string dotted = DottedTypeName(info);
    // Template arguments may hold dots of their own; cut at the last dot before them.
    auto end = dotted.find('<');
    // For "a.List<b.C>" the search starts at the "<" and finds the dot after "a", giving
    // "List<b.C>".
    auto dot = dotted.rfind('.', end == std::string::npos ? std::string::npos : end);
    return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

}  // namespace platform
