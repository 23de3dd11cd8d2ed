#pragma once
// Readable type names for component types: the full name with "." between
// namespaces (as the engine shows it, e.g. "QXGameFramework.Core.Loom") and the
// simple name without namespaces ("Loom").

#include <string>
#include <typeinfo>

namespace platform {

// "ns1::ns2::Type" demangled from type info, written "ns1.ns2.Type".
std::string DottedTypeName(const std::type_info& info);
// The last part of the dotted name.
std::string SimpleTypeName(const std::type_info& info);

template <class T>
std::string DottedTypeName() {
    return DottedTypeName(typeid(T));
}
template <class T>
std::string SimpleTypeName() {
    return SimpleTypeName(typeid(T));
}

}  // namespace platform
