#pragma once
// ABInfo: the registry of every archive a group has opened (or is opening),
// by archive name. The groups add a loader when they create it; a loader's
// disposal removes it. A component singleton that lives for the run.
//
// Threading: main thread.

#include <map>
#include <memory>
#include <string>

#include "core/mono_singleton.h"

namespace QXGameFramework::AssetHelper {

class SingleABLoader;

class ABInfo : public QXGameFramework::Core::MonoSingleton<ABInfo> {
  public:
    std::map<std::string, std::shared_ptr<SingleABLoader>, std::less<>> AllLoadBundle;
};

}  // namespace QXGameFramework::AssetHelper
