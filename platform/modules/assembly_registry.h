#pragma once
// The assemblies of the process, in registration order: modules linked into
// the process (registered by whoever links them) and every module loaded from
// bytes. Lives once in the shell library, so a loaded module sees the same
// list. Thread-safe.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/modules/assembly.h"

namespace platform {

class AssemblyRegistry {
  public:
    static void RegisterInProcess(std::shared_ptr<Assembly> assembly);
    static std::vector<std::shared_ptr<Assembly>> GetAssemblies();
    // The first assembly whose name equals `name`, or null.
    static std::shared_ptr<Assembly> Find(std::string_view name);
    // Forgets every entry (the libraries stay loaded); for tests.
    static void Reset();
};

}  // namespace platform
