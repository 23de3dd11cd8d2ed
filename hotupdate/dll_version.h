#pragma once
// One game module of the build: its name and compiled-in version, the image
// chosen for loading (unscrambled) with the digest of its scrambled form, and
// the names of its files and version-and-digest records in the internal
// storage folder. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Assembly;
}

namespace TOLVANE::HotUpdate {

using Bytes = std::vector<std::uint8_t>;
using BytesPtr = std::shared_ptr<Bytes>;

class DllVersion {
  public:
    DllVersion(std::string _dllName, int _dllVersion, std::string _assetPath);

    std::string dllName;
    int dllVersion = 0;
    std::string AssetPath;  // not used
    int chooseState = 0;    // 1: stored module taken; 0: packaged module
    BytesPtr dllBytes;      // the unscrambled image to load
    std::string createSHA;  // not used
    std::string useSHA;     // digest of the scrambled form behind dllBytes
    std::shared_ptr<platform::Assembly> assembly;

    std::string GetFullFileName() const;        // the module in use
    std::string GetFullFileBackUpName() const;  // the next-use backup
    std::string GetLocalSaveKey() const;        // record of the module in use
    std::string GetLocalSaveBackUpKey() const;  // record of the backup
    // "GameMain_25.dll.bytes": the module packaged with the application.
    std::string GetPackagedFileName() const;

    // Promotes a valid backup to the module in use; a backup record that does
    // not validate is deleted (the backup file itself stays). A promotion
    // that cannot be written leaves the module in use, the backup and its
    // record as they were, for the next start to try again.
    void TransformBackUpDll();
    // Reads the packaged module file into dllBytes as it is (not unscrambled).
    void LoadPackageDll();
};

}  // namespace TOLVANE::HotUpdate
