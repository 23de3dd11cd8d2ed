#pragma once
// ABDefine: fixed names of the archive format. ASSETBUNDLE_MANIFEST is the
// name under which the archive builder stores the manifest object inside the
// manifest archive.
//
// Threading: constants.

#include <string_view>

namespace QXGameFramework::AssetHelper {

struct ABDefine {
    static constexpr std::string_view ASSETBUNDLE_MANIFEST = "AssetBundleManifest";
};

}  // namespace QXGameFramework::AssetHelper
