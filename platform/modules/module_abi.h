#pragma once
// What a game module exports. A module is a shared library with one C entry,
// `qx_module_entry`, returning a descriptor that lives as long as the library:
// the ABI version first (so a loader can read it before trusting the rest),
// the module's name, a build text and its component types by full name.
//
//   namespace {
//   std::shared_ptr<platform::Component> MakeLauncher() { ... }
//   const platform::ModuleComponentType kTypes[] = {{"GameMain.Launcher", &MakeLauncher}};
//   const platform::ModuleDescriptor kModule = QX_MODULE_DESCRIPTOR("GameMain", "25", kTypes);
//   }
//   QX_MODULE_ENTRY(kModule)
//
// The module links against the shell library and shares its state.

#include <cstddef>
#include <memory>

namespace platform {

class Component;

// Raised whenever the layout below changes.
inline constexpr int kModuleAbiVersion = 1;

// The exported entry's name.
inline constexpr const char* kModuleEntryName = "qx_module_entry";

using ComponentFactory = std::shared_ptr<Component> (*)();

struct ModuleComponentType {
    const char* fullName;  // e.g. "GameMain.Launcher"
    ComponentFactory factory;
};

struct ModuleDescriptor {
    int abiVersion;  // kModuleAbiVersion of the headers the module was built with
    const char* name;
    const char* build;
    const ModuleComponentType* types;
    std::size_t typeCount;
};

extern "C" {
using ModuleEntryFunction = const ModuleDescriptor* (*)();
}

}  // namespace platform

// A descriptor of the current ABI from a name, a build text and an array of types.
#define QX_MODULE_DESCRIPTOR(name, build, types)                 \
    ::platform::ModuleDescriptor {                               \
        ::platform::kModuleAbiVersion, (name), (build), (types), \
            sizeof(types) / sizeof((types)[0])                   \
    }

// Defines the exported entry returning the address of a descriptor.
#define QX_MODULE_ENTRY(descriptor)                                                       \
    extern "C" __attribute__((visibility("default"))) const ::platform::ModuleDescriptor* \
    qx_module_entry() {                                                                   \
        return &(descriptor);                                                             \
    }
