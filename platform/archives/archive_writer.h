#pragma once
// ArchiveWriter: builds a packed archive (the format PackedArchive reads) in
// memory: the index and one payload file per entry that has data, in the
// order the entries were added. Used by the archive builder tool and by tests.
//
// Threading: any thread; one writer per thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/archive_manifest.h"
#include "platform/archives/object_template.h"
#include "platform/archives/sprite.h"
#include "platform/mvvm/localization_source_asset.h"

namespace platform {

class ArchiveWriter {
  public:
    using Bytes = std::vector<std::uint8_t>;

    struct SpriteSpec {
        std::string name;
        SpriteRect rect;
    };

    explicit ArchiveWriter(std::string archiveName) : name_(std::move(archiveName)) {}

    void AddText(std::string name, std::string bytes);
    void AddAudio(std::string name, int frequency, int channels, long long samples,
                  std::string data = {});
    // A sprite sheet: a texture with its sprites as sub-objects.
    void AddTexture(std::string name, int width, int height, std::vector<SpriteSpec> sprites = {},
                    std::string data = {});
    void AddAtlas(std::string name, std::vector<SpriteSpec> sprites);
    void AddTemplate(std::string name, const TemplateNode& root);
    void AddManifest(std::string name, const std::vector<ManifestEntry>& entries);
    // The UI framework's localization source asset: its source's values
    // (texts, or typed values as text), or, with nullopt, an asset saved
    // without a source. Values are written as given; a typed value that does
    // not convert makes the asset's load fail.
    void AddLocalizationSource(std::string name,
                               std::optional<std::vector<mvvm::LocalizationSourceValue>> source);

    // The zip image; Stored (uncompressed) payloads when compress is false.
    // Throws std::runtime_error when libzip fails.
    Bytes Build(bool compress = true) const;

  private:
    struct Entry {
        std::string name;
        std::string type;
        std::string data;
        bool hasData = false;
        std::string extra;  // further index members, as JSON object text
    };
    std::string name_;
    std::vector<Entry> entries_;
};

}  // namespace platform
