#pragma once
// AssetState: what the game may do with one resource of a resource table -
// nothing yet (None), download it (NeedUpdate), take the waiting download
// into use (CanUseInUpdate) or use it as it is (CanUse). A plain value.

namespace QXGameFrameworkHelper::Download {

enum class AssetState : int {
    None = 0,
    NeedUpdate = 1,
    CanUseInUpdate = 2,
    CanUse = 3,
};

}  // namespace QXGameFrameworkHelper::Download
