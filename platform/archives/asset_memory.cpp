/*
 * Holds one shared handle per kept asset in a single process-wide list.
 */
#include "platform/archives/asset_memory.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {
std::vector<AssetPtr>& Kept() {
    static std::vector<AssetPtr> kept;
    return kept;
}
}  // namespace

void AssetMemory::Keep(const AssetPtr& asset) {
    if (asset) Kept().push_back(asset);
}

size_t AssetMemory::ReleaseUnused() {
    auto& kept = Kept();
    auto before = kept.size();
    // A use count of 1 means this list has the last handle. Keep refuses null, so every element
    // can be dereferenced.
    std::erase_if(kept, [](const AssetPtr& a) { return a->IsDestroyed() || a.use_count() == 1; });
    return before - kept.size();
}

size_t AssetMemory::Count() {
    return Kept().size();
}

}  // namespace platform
