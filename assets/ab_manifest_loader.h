#pragma once
// ABManifestLoader: loads the manifest archive (ab_local/ab_local under the
// packaged data folder, stored unscrambled) once per run and answers the
// dependency lists of archives from the manifest object in it. Its texts
// are logged at information level after the full type name.
//
// When the manifest archive does not open, IsLoadFinish stays false and
// IsLoadFailed reads true, so that the archive loads waiting for it can end.
//
// Threading: main thread; the single instance is made without a lock.

#include <memory>
#include <string>
#include <vector>

#include "platform/archives/archive_manifest.h"
#include "platform/archives/packed_archive.h"
#include "platform/engine/routine.h"

namespace QXGameFramework::AssetHelper {

class ABManifestLoader : public std::enable_shared_from_this<ABManifestLoader> {
  public:
    ABManifestLoader();
    ~ABManifestLoader();
    ABManifestLoader(const ABManifestLoader&) = delete;
    ABManifestLoader& operator=(const ABManifestLoader&) = delete;

    static ABManifestLoader* GetInstance();
    // Disposes and forgets the single instance; the next GetInstance makes a
    // new one (a restart of the asset system, and tests).
    static void DestroyInstance();

    // Opens the manifest archive, waits one frame, takes the manifest object.
    // Once it has loaded, a later start does nothing.
    platform::Routine LoadMainifestFileLocal();
    bool IsLoadFinish() const { return _IsLoadFinish; }
    bool IsLoadFailed() const { return _IsLoadFailed; }
    std::shared_ptr<platform::ArchiveManifest> GetABManifest();
    // Every archive abName depends on, in the manifest's order; empty when
    // the manifest object is missing or abName is empty.
    std::vector<std::string> RetrivalDependce(const std::string& abName);
    void Dispose();

    const std::string& ManifestPath() const { return _StrManifestPath; }

  private:
    std::shared_ptr<platform::ArchiveManifest> _ManifestObj;
    std::string _StrManifestPath;
    platform::PackedArchivePtr _ManifestBundle;
    bool _IsLoadFinish = false;
    bool _IsLoadFailed = false;
};

}  // namespace QXGameFramework::AssetHelper
