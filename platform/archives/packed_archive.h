#pragma once
// PackedArchive: the engine's packed asset archive. The format is our own: a
// zip file holding "index.json" and the payload files. The index names the
// archive and lists its entries in stored order, each with a name, a type tag
// and its payload file, and for sprite sheets its sprites (sub-objects):
//
//   {"format": 1, "name": "ui/main.ab", "entries": [
//     {"name": "Hello", "type": "text", "file": "payload/0"},
//     {"name": "Click", "type": "audio", "file": "payload/1",
//      "frequency": 44100, "channels": 1, "samples": 4410},
//     {"name": "icons", "type": "texture", "file": "payload/2", "width": 64, "height": 32,
//      "sprites": [{"name": "a", "rect": [0, 0, 32, 32]}]},
//     {"name": "Atlas", "type": "atlas", "sprites": [{"name": "b", "rect": [0, 0, 8, 8]}]},
//     {"name": "Window", "type": "template", "file": "payload/3"},
//     {"name": "AssetBundleManifest", "type": "manifest", "file": "payload/4"},
//     {"name": "ui", "type": "localization-source", "file": "payload/5"},
//     {"name": "draft", "type": "localization-source"}]}
//
// A "localization-source" entry is the UI framework's LocalizationSourceAsset:
// its payload is the source in the JSON form LocalizationSourceAsset shows;
// without a payload the asset has no source. Its values are converted when
// the asset is first loaded, and a payload that is no such source (not JSON,
// a malformed value, a typed value that does not convert) makes each load of
// it raise std::runtime_error with the reason, as the same data fails an
// addressable load.
//
// ArchiveWriter writes it. An archive is read from memory with libzip; its
// entries are read when an asset is first loaded, and a loaded asset is the
// same object on every later load until it is unloaded.
//
// As the engine does, one archive of a name may be open at a time: a second
// open while the first is open is refused (a warning, and nothing opened).
// Everything read is under the budgets of ArchiveLimits; past them the open
// or the load fails. Besides the cap on each payload, the open adds up what
// the archive can expand to: the inflated size of the payload each entry
// names, counted once per entry, so that many entries naming one payload
// count as many payloads. An archive whose total is past the expansion
// budget does not open (a warning, and nothing opened).
//
// Threading: main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/asset.h"
#include "platform/archives/frame_operation.h"

namespace platform {

struct ArchiveLimits {
    // Size of an archive file or memory image.
    static inline std::uint64_t maxArchiveBytes = 512ull << 20;
    // Size of one payload file once inflated.
    static inline std::uint64_t maxEntryBytes = 256ull << 20;
    // What all the payloads of one archive inflate to together.
    static inline std::uint64_t maxExpandedBytes = 512ull << 20;
    static inline std::uint64_t maxIndexBytes = 4ull << 20;
    static inline size_t maxEntries = 100000;
};

class ArchiveOpenRequest;
class AssetLoadRequest;

class PackedArchive : public std::enable_shared_from_this<PackedArchive> {
  public:
    using Bytes = std::vector<std::uint8_t>;

    ~PackedArchive();
    PackedArchive(const PackedArchive&) = delete;
    PackedArchive& operator=(const PackedArchive&) = delete;

    // Opens an archive file: a plain path, or an entry of the application
    // package ("PACKAGE!assets/ENTRY", see AppPackage). Null when the file is
    // missing, unreadable, too large or not an archive.
    static std::shared_ptr<PackedArchive> LoadFromFile(const std::filesystem::path& path);
    // Opens from memory; maxExpandedBytes is the expansion budget of this
    // archive (a caller with a budget of its own passes it).
    static std::shared_ptr<PackedArchive> LoadFromMemory(
        Bytes bytes, std::uint64_t maxExpandedBytes = ArchiveLimits::maxExpandedBytes);
    // Opens from memory; the request is done on the next frame and then
    // holds the archive or null.
    static std::shared_ptr<ArchiveOpenRequest> LoadFromMemoryAsync(
        Bytes bytes, std::uint64_t maxExpandedBytes = ArchiveLimits::maxExpandedBytes);
    // The archives open now.
    static std::vector<std::shared_ptr<PackedArchive>> GetAllLoadedArchives();

    const std::string& name() const;
    bool IsOpen() const;

    // The first entry of that name (ordinal) whose asset passes the test;
    // null when none does or the archive is closed.
    AssetPtr LoadAsset(std::string_view name, AssetTypeTest test);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return AssetAs<T>(LoadAsset(name, &IsAssetOf<T>));
    }
    // The same, with the result on the next frame.
    std::shared_ptr<AssetLoadRequest> LoadAssetAsync(std::string_view name, AssetTypeTest test);
    template <class T>
    std::shared_ptr<AssetLoadRequest> LoadAssetAsync(std::string_view name) {
        return LoadAssetAsync(name, &IsAssetOf<T>);
    }
    // The first entry of that name followed by its sub-objects, in stored
    // order; empty when there is no such entry.
    std::vector<AssetPtr> LoadAssetWithSubAssets(std::string_view name);
    std::shared_ptr<AssetLoadRequest> LoadAssetWithSubAssetsAsync(std::string_view name);
    // Every entry's asset, in stored order (sub-objects not included).
    std::vector<AssetPtr> LoadAllAssets();

    // Entry names in stored order (a name stored twice is listed twice).
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;
    // How many asset loads (by name, with sub-assets, or all) reached this
    // archive since it opened: what a cache in front of it saves.
    size_t LoadCalls() const;

    // Closes the archive. With unloadAllLoadedObjects the assets loaded from
    // it are destroyed too; without, they stay usable.
    void Unload(bool unloadAllLoadedObjects);

    struct Impl;

  private:
    explicit PackedArchive(std::unique_ptr<Impl> impl);
    static std::shared_ptr<PackedArchive> Open(Bytes bytes, std::uint64_t maxExpandedBytes);
    std::unique_ptr<Impl> impl_;
};

using PackedArchivePtr = std::shared_ptr<PackedArchive>;

// The asynchronous open: done on the next frame.
class ArchiveOpenRequest : public FrameOperation {
  public:
    explicit ArchiveOpenRequest(PackedArchivePtr archive) : archive_(std::move(archive)) {}
    // The archive, or null when it did not open.
    const PackedArchivePtr& archive() const { return archive_; }

  private:
    PackedArchivePtr archive_;
};

// An asynchronous asset load: done on the next frame.
class AssetLoadRequest : public FrameOperation {
  public:
    explicit AssetLoadRequest(std::vector<AssetPtr> assets) : assets_(std::move(assets)) {}
    // The asset (the first of allAssets), or null.
    AssetPtr asset() const { return assets_.empty() ? nullptr : assets_.front(); }
    const std::vector<AssetPtr>& allAssets() const { return assets_; }

  private:
    std::vector<AssetPtr> assets_;
};

}  // namespace platform
