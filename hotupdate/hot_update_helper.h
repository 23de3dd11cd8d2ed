#pragma once
// Publishes the assemblies the bootstrap loaded to the game modules, by name.
// Never attached by the bootstrap. Main thread.

#include <map>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/modules/assembly.h"

class HotUpdateHelper : public platform::Behaviour {
  public:
    // Assembly name to loaded assembly (null for a name the chain looked up
    // and did not find).
    static std::map<std::string, std::shared_ptr<platform::Assembly>>& HotAssembly();
};
