#include "platform/addressables/addressable_catalog.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace platform {

namespace {

using nlohmann::json;

std::string RequiredText(const json& e, const char* key, size_t index) {
    if (!e.contains(key) || !e[key].is_string() || e[key].get<std::string>().empty())
        throw std::runtime_error("catalog entry " + std::to_string(index) + " needs \"" + key +
                                 "\" text");
    return e[key].get<std::string>();
}

}  // namespace

bool CatalogEntry::HasKey(std::string_view key) const {
    return address == key || std::find(labels.begin(), labels.end(), key) != labels.end();
}

AddressableCatalog AddressableCatalog::Parse(std::string_view text) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) throw std::runtime_error("the catalog is not JSON");
    if (!root.is_object() || !root.contains("entries") || !root["entries"].is_array())
        throw std::runtime_error("the catalog has no \"entries\" list");
    AddressableCatalog catalog;
    std::set<std::string, std::less<>> seen;
    size_t index = 0;
    for (auto& e : root["entries"]) {
        if (!e.is_object())
            throw std::runtime_error("catalog entry " + std::to_string(index) + " is no object");
        CatalogEntry entry;
        entry.address = RequiredText(e, "address", index);
        entry.type = RequiredText(e, "type", index);
        if (!seen.insert(entry.address).second)
            throw std::runtime_error("catalog address listed twice: " + entry.address);
        if (e.contains("labels")) {
            if (!e["labels"].is_array())
                throw std::runtime_error("labels of " + entry.address + " are no list");
            for (auto& l : e["labels"]) {
                if (!l.is_string())
                    throw std::runtime_error("a label of " + entry.address + " is no text");
                entry.labels.push_back(l.get<std::string>());
            }
        }
        entry.internalId = e.contains("internalId") && e["internalId"].is_string()
                               ? e["internalId"].get<std::string>()
                               : entry.address;
        if (e.contains("frames")) {
            if (!e["frames"].is_number_integer() || e["frames"].get<long long>() < 0 ||
                e["frames"].get<long long>() > 1000)
                throw std::runtime_error("frames of " + entry.address + " are 0 to 1000");
            entry.frames = e["frames"].get<int>();
        }
        entry.data = e;
        catalog.entries_.push_back(std::move(entry));
        ++index;
    }
    return catalog;
}

const CatalogEntry* AddressableCatalog::Find(std::string_view address) const {
    for (auto& e : entries_)
        if (e.address == address) return &e;
    return nullptr;
}

}  // namespace platform
