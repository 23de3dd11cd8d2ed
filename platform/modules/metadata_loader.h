#pragma once
// The loader of supplementary metadata for precompiled assemblies. A metadata
// image here is the text "QXMETA1\n", the assembly's name and "\n", then any
// payload bytes (not interpreted). The loader checks the header and the name
// and remembers which assemblies got metadata. Thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a metadata image relates to the precompiled assembly: the same image,
// or a super-set of it.
enum class MetadataMode { SameImage = 0, SuperSet = 1 };

enum class MetadataResult {
    OK = 0,
    BAD_IMAGE = 1,     // empty, wrong header or a malformed name
    INVALID_MODE = 2,  // not a MetadataMode
};

class MetadataLoader {
  public:
    static constexpr std::string_view kMetadataMagic = "QXMETA1\n";

    static MetadataResult Load(std::span<const std::uint8_t> image,
                                                         MetadataMode mode);

    // A metadata image for the assembly (a name without line breaks or other
    // control characters), with an optional payload.
    static std::vector<std::uint8_t> MakeMetadataImage(std::string_view assemblyName,
                                                       std::span<const std::uint8_t> payload = {});

    // The assemblies whose metadata was loaded, in first-load order.
    static std::vector<std::string> LoadedMetadata();
    static bool HasMetadata(std::string_view assemblyName);
    // Forgets what was loaded; for tests.
    static void ResetMetadata();
};

}  // namespace platform
