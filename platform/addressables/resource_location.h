#pragma once
// ResourceLocation: where the addressable-asset system finds one asset: the
// entry's internal id (its path in the build), its primary key (the address)
// and its type name.
//
// Threading: a plain value.

#include <string>

namespace platform {

struct ResourceLocation {
    std::string InternalId;
    std::string PrimaryKey;
    std::string ResourceType;
    friend bool operator==(const ResourceLocation&, const ResourceLocation&) = default;
};

}  // namespace platform
