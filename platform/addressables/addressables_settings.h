#pragma once
// AddressablesSettings: where the addressable-asset system finds its catalog
// and the budgets for what it reads from the packaged data folder.
//
// Threading: a plain value; set before the first load.

#include <cstddef>
#include <string>

namespace platform {

struct AddressablesSettings {
    // The catalog, relative to the packaged data folder.
    std::string catalogFile = "addressables_catalog.json";
    std::size_t maxCatalogBytes = 4u << 20;
    // The largest file a text asset may read.
    std::size_t maxAssetBytes = 16u << 20;
    // Frames an operation takes when its entry names none.
    int defaultLoadFrames = 1;
};

}  // namespace platform
