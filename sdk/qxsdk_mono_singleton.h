#pragma once
// QXSDKMonoSingleton<T>: the SDK bridge's component singleton base. It
// behaves exactly like the framework's MonoSingleton<T> (find or create on
// first GetInstance, a second copy destroys its own object, Init once per
// component created), but its family stands alone: created objects are
// parented under the persistent root "QXSDKMonoSingleton", and its instances
// are kept apart from those of MonoSingleton<T> even for the same T.
//
// Threading: as MonoSingleton<T> - GetInstance/HasInstance on any thread
// (only the main thread creates), everything else on the main thread.

#include <string_view>

#include "core/mono_singleton.h"

namespace TOLVANE::QXSDKFramework {

// The root name (and so the instance family) of the SDK bridge's singletons.
struct QXSDKMonoSingletonTraits {
    static constexpr std::string_view RootName = "QXSDKMonoSingleton";
};

template <class T>
using QXSDKMonoSingleton = QXGameFramework::Core::MonoSingletonBase<T, QXSDKMonoSingletonTraits>;

}  // namespace TOLVANE::QXSDKFramework
