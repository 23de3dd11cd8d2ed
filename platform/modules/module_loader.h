#pragma once
// Loads a game module from the bytes of its shared-library image: the image is
// written to an anonymous memory file and opened by the dynamic loader
// through /proc/self/fd, so no copy lands on disk. A library that was opened
// stays loaded, with its memory file open, for the life of the process (also
// when it is then rejected): components its factories made may outlive any
// owner of the Assembly, and keeping the file open keeps its /proc path from
// naming a later image that the dynamic loader would take for this one.
// Thread-safe.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/modules/assembly.h"

namespace platform {

class ModuleLoader {
  public:
    // Loads the image, checks its entry and ABI, and adds the assembly to
    // AssemblyRegistry. Raises ModuleLoadError saying why when the image is
    // empty or not a loadable library (with the loader's message), has no
    // `qx_module_entry`, or reports another ABI version.
    static std::shared_ptr<Assembly> LoadFromBytes(std::span<const std::uint8_t> image);
};

}  // namespace platform
