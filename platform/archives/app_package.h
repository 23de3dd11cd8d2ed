#pragma once
// AppPackage: the application's data path as the engine reports it, and the
// files inside the application package.
//
// The engine lays the packaged data folder (AppInfo::packagedDataPath) out
// under the data path as each platform does: on desktop it is
// <data path>/StreamingAssets, on iPhone <data path>/Raw, and on Android the
// data path is the application package itself, whose "assets/" entries are
// the packaged data. On this machine a package is a folder: the entry
// "assets/E" of package P is the file P/E. So an Android package path
// "P!assets/E" (and the URL "jar:file://P!assets/E") names P/E.
//
// Threading: DataPath on the main thread (it reads the current player);
// ResolvePackageEntry on any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AppPackage {
  public:
    // The data path of the running application: the packaged data folder's
    // parent on desktop and iPhone, the packaged data folder on Android;
    // empty without a player.
    static std::string DataPath();

    // The file that a package path ("P!assets/E", with or without
    // "jar:file://" before it) names; nothing for any other text.
    static std::optional<std::filesystem::path> ResolvePackageEntry(std::string_view path);
};

}  // namespace platform
