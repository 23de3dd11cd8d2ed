#include "platform/modules/metadata_loader.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

constexpr std::size_t kMaxNameLength = 255;

struct MetadataState {
    std::mutex mutex;
    std::vector<std::string> loaded;
};

MetadataState& State() {
    static MetadataState state;
    return state;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

}  // namespace

MetadataResult MetadataLoader::Load(std::span<const std::uint8_t> image,
                                                          MetadataMode mode) {
    if (mode != MetadataMode::SameImage && mode != MetadataMode::SuperSet) {
        return MetadataResult::INVALID_MODE;
    }
    const std::string_view text(reinterpret_cast<const char*>(image.data()), image.size());
    if (!text.starts_with(kMetadataMagic)) return MetadataResult::BAD_IMAGE;
    const std::string_view rest = text.substr(kMetadataMagic.size());
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return MetadataResult::BAD_IMAGE;
    const std::string_view name = rest.substr(0, end);
    if (!IsValidName(name)) return MetadataResult::BAD_IMAGE;

    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (std::find(s.loaded.begin(), s.loaded.end(), name) == s.loaded.end()) {
        s.loaded.emplace_back(name);
    }
    return MetadataResult::OK;
}

std::vector<std::uint8_t> MetadataLoader::MakeMetadataImage(std::string_view assemblyName,
                                                        std::span<const std::uint8_t> payload) {
    if (!IsValidName(assemblyName)) {
        throw std::invalid_argument("metadata image: bad assembly name '" +
                                    std::string(assemblyName) + "'");
    }
    std::string header(kMetadataMagic);
    header.append(assemblyName).push_back('\n');
    std::vector<std::uint8_t> image(header.size() + payload.size());
    std::copy(header.begin(), header.end(), image.begin());
    std::copy(payload.begin(), payload.end(),
              image.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return image;
}

std::vector<std::string> MetadataLoader::LoadedMetadata() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

bool MetadataLoader::HasMetadata(std::string_view assemblyName) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return std::find(s.loaded.begin(), s.loaded.end(), assemblyName) != s.loaded.end();
}

void MetadataLoader::ResetMetadata() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.loaded.clear();
}

}  // namespace platform
