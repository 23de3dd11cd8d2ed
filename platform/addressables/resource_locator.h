#pragma once
// ResourceLocator: what a catalog update hands back for one updated catalog:
// the catalog's id and every key its entries can be found by (addresses,
// guids and labels, each once, in catalog order).
//
// Threading: a plain value.

#include <string>
#include <vector>

namespace platform {

struct ResourceLocator {
    std::string LocatorId;
    std::vector<std::string> Keys;
};

}  // namespace platform
