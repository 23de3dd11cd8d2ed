#pragma once
// AddressableCatalog: the addressable-asset system's list of entries, read
// from JSON:
//
//     {"entries": [
//        {"address": "UI/Main", "type": "prefab", "labels": ["ui"],
//         "internalId": "Assets/UI/Main.prefab", "frames": 2,
//         "prefab": {"name": "Main", "components": ["GameMain.DemoWindow"]},
//         "guid": "3f2a9c0d41b84e6f9a7d2c5e8b1f0a64", "bundles": ["ui_main", "shared"]},
//        {"address": "loc/default/texts.xml", "type": "text", "file": "loc/texts.xml"}],
//      "bundles": {"ui_main": {"size": 1200, "frames": 3}, "shared": {"size": 300}}}
//
// "address" (unique) and "type" are required; "labels" are further keys that
// select the entry; "internalId" defaults to the address; "frames" is how many
// frames a load of the entry takes (0 to 1000). "guid" is one more key of the
// entry (the asset's id in the build, 32 hex digits). "bundles" names the
// remote archives the entry depends on; each must be declared in the
// catalog's "bundles" object with its download size in bytes and the frames
// its download takes (0 to 1000; the settings' default when absent). The
// rest of the entry is the type's data.
//
// Threading: a plain value; main thread.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CatalogEntry {
    std::string address;
    std::string type;
    std::vector<std::string> labels;
    std::string internalId;
    int frames = -1;  // -1: the settings' default
    std::string guid;
    std::vector<std::string> bundles;
    nlohmann::json data;

    // The address, the guid or one of the labels.
    bool HasKey(std::string_view key) const;
    // Every key of the entry, distinct: address, guid, labels.
    std::vector<std::string> Keys() const;
};

// A remote archive entries depend on: its download size and frames.
struct BundleInfo {
    std::int64_t size = 0;
    int frames = -1;  // -1: the settings' default
};

class AddressableCatalog {
  public:
    // Raises std::runtime_error naming what is wrong.
    static AddressableCatalog Parse(std::string_view json);

    const CatalogEntry* Find(std::string_view address) const;
    // The entry a load of `key` takes: the one of that address, else the
    // first whose keys (guid, labels) hold it.
    const CatalogEntry* FindByKey(const std::string& key) const;
    const std::vector<CatalogEntry>& Entries() const { return entries_; }
    const std::map<std::string, BundleInfo, std::less<>>& Bundles() const { return bundles_; }

    // Lays an updated catalog over this one: an entry of the same address is
    // replaced in place, new entries follow in their order, bundles of the
    // same name take the update's figures.
    void Merge(const AddressableCatalog& update);

  private:
    std::vector<CatalogEntry> entries_;
    std::map<std::string, BundleInfo, std::less<>> bundles_;
};

}  // namespace platform
