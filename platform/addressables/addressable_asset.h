#pragma once
// AddressableAsset: the base of the assets the addressable-asset system
// loads: what was read for one catalog entry (its address, its type name and
// its internal id). Assets are shared values; the system keeps one per
// address while some load holds it.
//
// Threading: main thread.

#include <string>

namespace platform {

class AddressableAsset {
  public:
    virtual ~AddressableAsset() = default;
    std::string address;
    std::string typeName;
    std::string internalId;
    // The asset's own name: the last part of the address.
    std::string name;
};

}  // namespace platform
