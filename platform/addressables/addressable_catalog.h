#pragma once
// AddressableCatalog: the addressable-asset system's list of entries, read
// from JSON:
//
//     {"entries": [
//        {"address": "UI/Main", "type": "prefab", "labels": ["ui"],
//         "internalId": "Assets/UI/Main.prefab", "frames": 2,
//         "prefab": {"name": "Main", "components": ["GameMain.DemoWindow"]}},
//        {"address": "loc/default/texts.xml", "type": "text", "file": "loc/texts.xml"}]}
//
// "address" (unique) and "type" are required; "labels" are further keys that
// select the entry; "internalId" defaults to the address; "frames" is how many
// frames a load of the entry takes (0 to 1000). The rest of the entry is the
// type's data.
//
// Threading: a plain value; main thread.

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
    nlohmann::json data;

    bool HasKey(std::string_view key) const;
};

class AddressableCatalog {
  public:
    // Raises std::runtime_error naming what is wrong.
    static AddressableCatalog Parse(std::string_view json);

    const CatalogEntry* Find(std::string_view address) const;
    const std::vector<CatalogEntry>& Entries() const { return entries_; }

  private:
    std::vector<CatalogEntry> entries_;
};

}  // namespace platform
