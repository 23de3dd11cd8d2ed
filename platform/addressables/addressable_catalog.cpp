/*
 * Turns JSON text into a list of catalog entries and looks them up by address, guid or label.
 * Parse fills a local catalog and returns it only when every check has passed, so a caller gets a
 * whole catalog or an exception. Bundles are read before entries, because the bundle names of an
 * entry are checked against them. Merge lays one parsed catalog over another. Find and FindByKey
 * return pointers into entries_, which a later Merge may leave dangling.
 */
#include "platform/addressables/addressable_catalog.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace platform {

namespace {

using nlohmann::json;

std::string RequiredText(const json& e, const char* key, size_t index) {
    // The contains test has to come first, since operator[] on a const json object with a missing
    // key is undefined behaviour. The message gives the entry's position, counted from 0, because
    // the address may be the very text that is lacking.
    if (!e.contains(key) || !e[key].is_string() || e[key].get<std::string>().empty())
        throw std::runtime_error("catalog entry " + std::to_string(index) + " needs \"" + key +
                                 "\" text");
    return e[key].get<std::string>();
}

// A frame count of 0 to 1000 under key, or -1 when absent.
int Frames(const json& j, const std::string& owner) {
    if (!j.contains("frames")) return -1;
    // The number is read as long long for the range test, so one too large for int fails here
    // instead of being cut by the narrower read below.
    if (!j["frames"].is_number_integer() || j["frames"].get<long long>() < 0 ||
        j["frames"].get<long long>() > 1000)
        throw std::runtime_error("frames of " + owner + " are 0 to 1000");
    return j["frames"].get<int>();
}

}  // namespace

bool CatalogEntry::HasKey(std::string_view key) const {
    // An empty guid means that none was given, so it must not match an empty key.
    return address == key || (!guid.empty() && guid == key) ||
           std::find(labels.begin(), labels.end(), key) != labels.end();
}

std::vector<std::string> CatalogEntry::Keys() const {
    // Address "UI/Main" with no guid and the labels "ui" and "ui" gives two keys: "UI/Main" and
    // "ui".
    std::vector<std::string> keys{address};
    auto add = [&keys](const std::string& k) {
        if (!k.empty() && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    };
    add(guid);
    for (auto& l : labels) add(l);
    return keys;
}

AddressableCatalog AddressableCatalog::Parse(std::string_view text) {
    // With the last argument false the parser returns a discarded value instead of throwing its
    // own exception, so bad text raises a runtime_error like the other checks.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) throw std::runtime_error("the catalog is not JSON");
    if (!root.is_object() || !root.contains("entries") || !root["entries"].is_array())
        throw std::runtime_error("the catalog has no \"entries\" list");
    AddressableCatalog catalog;
    if (root.contains("bundles")) {
        if (!root["bundles"].is_object())
            throw std::runtime_error("the catalog's \"bundles\" are no object");
        for (auto& [name, b] : root["bundles"].items()) {
            if (!b.is_object() || !b.contains("size") || !b["size"].is_number_integer() ||
                b["size"].get<long long>() < 0)
                throw std::runtime_error("bundle " + name + " needs a \"size\" of 0 or more");
            catalog.bundles_[name] = {b["size"].get<std::int64_t>(), Frames(b, "bundle " + name)};
        }
    }
    // Addresses must be unique because Find and Merge stop at the first entry that has the
    // address; a second one could not be reached through them.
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
        // An internalId that is not text falls back to the address without an error, unlike labels
        // or a guid of the wrong type.
        entry.internalId = e.contains("internalId") && e["internalId"].is_string()
                               ? e["internalId"].get<std::string>()
                               : entry.address;
        entry.frames = Frames(e, entry.address);
        if (e.contains("guid")) {
            if (!e["guid"].is_string())
                throw std::runtime_error("the guid of " + entry.address + " is no text");
            entry.guid = e["guid"].get<std::string>();
        }
        if (e.contains("bundles")) {
            if (!e["bundles"].is_array())
                throw std::runtime_error("bundles of " + entry.address + " are no list");
            for (auto& b : e["bundles"]) {
                if (!b.is_string() || !catalog.bundles_.contains(b.get<std::string>()))
                    throw std::runtime_error("a bundle of " + entry.address +
                                             " is not declared in the catalog");
                entry.bundles.push_back(b.get<std::string>());
            }
        }
        // The whole JSON entry is kept, so an asset factory can read members that mean nothing to
        // this parser, such as "prefab" or "file".
        entry.data = e;
        catalog.entries_.push_back(std::move(entry));
        ++index;
    }
    return catalog;
}

void AddressableCatalog::Merge(const AddressableCatalog& update) {
    for (auto& [name, info] : update.bundles_) bundles_[name] = info;
    for (auto& e : update.entries_) {
        // Entries A and B with an update holding B and C become A, the new B, C. The entry is
        // replaced as a whole: labels or bundles that the update leaves out are gone, not carried
        // over.
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const CatalogEntry& mine) { return mine.address == e.address; });
        if (it != entries_.end())
            *it = e;
        else
            entries_.push_back(e);
    }
}

const CatalogEntry* AddressableCatalog::Find(std::string_view address) const {
    for (auto& e : entries_)
        if (e.address == address) return &e;
    return nullptr;
}

const CatalogEntry* AddressableCatalog::FindByKey(const std::string& key) const {
    // An exact address wins over list order. If "ui" is a label of the first entry and the address
    // of the third, the third is returned.
    if (const CatalogEntry* entry = Find(key)) return entry;
    for (auto& e : entries_)
        if (e.HasKey(key)) return &e;
    return nullptr;
}

}  // namespace platform
