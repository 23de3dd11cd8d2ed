/*
 * Turns a resource path into an asset: it lists the folder the path points into, reads the files
 * whose stem matches, and returns the first whose asset passes the caller's type test. Files
 * already read are found through a shared map of weak references keyed by file path. A file that
 * cannot be read gives null, and the search moves on to the next candidate.
 */
#include "platform/resources/resources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "platform/archives/asset_memory.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/packed_archive.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

int gUnloadCalls = 0;

// Resources read so far, by file; a destroyed or released one is read again.
std::map<fs::path, std::weak_ptr<Asset>>& Loaded() {
    static std::map<fs::path, std::weak_ptr<Asset>> loaded;
    return loaded;
}

AssetPtr ReadResource(const fs::path& file) {
    auto& loaded = Loaded();
    if (auto it = loaded.find(file); it != loaded.end())
        if (auto a = it->second.lock(); a && !a->IsDestroyed()) return a;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec || size > ArchiveLimits::maxEntryBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return nullptr;
    std::string name = file.stem().string();
    std::string ext = file.extension().string();
    AssetPtr asset;
    if (ext == ".prefab") {
        asset = ObjectTemplate::FromJson(data);
        if (!asset) Log::Warning("Resources: " + file.string() + " is not an object template");
    } else if (ext == ".wav") {
        // Only the length matters here: 16-bit samples after a 44-byte header.
        long long samples = data.size() > 44 ? static_cast<long long>(data.size() - 44) / 2 : 0;
        // A file of 1044 bytes gives (1044 - 44) / 2 = 500 samples; 44 bytes or fewer give 0
        // rather than a negative length.
        asset = std::make_shared<AudioClip>(name, 44100, 1, samples, std::move(data));
    } else {
        asset = std::make_shared<TextAsset>(name, std::move(data));
    }
    if (asset) {
        AssetMemory::Keep(asset);
        // The reference is weak, so the map alone never keeps an asset alive. A failed read adds
        // no entry and is tried again on the next load.
        loaded[file] = asset;
    }
    return asset;
}

}  // namespace

AssetPtr Resources::Load(std::string_view path, AssetTypeTest test) {
    auto* player = Player::CurrentOrNull();
    if (!player || path.empty()) return nullptr;
    fs::path root = player->app().packagedDataPath / "Resources";
    fs::path wanted = root / fs::path(std::string(path));
    // A path names files, not folders: nothing outside the resources folder.
    auto rel = wanted.lexically_normal().lexically_relative(root.lexically_normal());
    // With a root of data/Resources, "../save/a" normalises to data/save/a, whose relative form
    // starts with ".." and is refused, while "ui/../a" stays below the root and passes.
    if (rel.empty() || *rel.begin() == "..") return nullptr;
    std::error_code ec;
    fs::path folder = wanted.parent_path();
    // The whole last part is compared with file stems, so asking for "ui/Window.prefab" does not
    // find Window.prefab.
    std::string stem = wanted.filename().string();
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().stem() == stem) candidates.push_back(it->path());
    // Directory iteration has no specified order; sorting makes the winner among files sharing a
    // stem predictable.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& file : candidates)
        if (auto asset = ReadResource(file); asset && test(*asset)) return asset;
    return nullptr;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view path, AssetTypeTest test) {
    return std::make_shared<ResourceRequest>(Load(path, test));
}

void Resources::UnloadAsset(const AssetPtr& asset) {
    if (asset) asset->Unload();
}

void Resources::UnloadUnusedAssets() {
    ++gUnloadCalls;
    AssetMemory::ReleaseUnused();
}

int Resources::UnloadUnusedAssetsCallCount() {
    return gUnloadCalls;
}

void Resources::ResetCounters() {
    gUnloadCalls = 0;
}

}  // namespace platform
