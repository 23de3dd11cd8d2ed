/*
 * Reads and writes the dependency table as JSON and answers lookups on it by archive name. Reading
 * is all or nothing: FromJson returns null on the first malformed part, so a manifest object never
 * holds half a table. The lists are returned as stored; nothing here computes or orders
 * dependencies.
 */
#include "platform/archives/archive_manifest.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {
using nlohmann::json;

// A missing member counts as an empty list, while a present one must be an array of strings. On
// false, out may be partly filled; FromJson then drops the whole entry.
bool Names(const json& obj, const char* member, std::vector<std::string>& out) {
    auto it = obj.find(member);
    if (it == obj.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& n : *it) {
        if (!n.is_string()) return false;
        out.push_back(n.get<std::string>());
    }
    return true;
}
}  // namespace

std::shared_ptr<ArchiveManifest> ArchiveManifest::FromJson(std::string name,
                                                           std::string_view text) {
    // With exceptions turned off, bad text yields a discarded value, tested on the next line.
    auto doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return nullptr;
    auto list = doc.find("archives");
    if (list == doc.end() || !list->is_array()) return nullptr;
    std::vector<ManifestEntry> entries;
    for (const auto& a : *list) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) return nullptr;
        ManifestEntry e;
        e.name = a["name"].get<std::string>();
        if (!Names(a, "dependencies", e.dependencies) || !Names(a, "direct", e.direct))
            return nullptr;
        entries.push_back(std::move(e));
    }
    return std::make_shared<ArchiveManifest>(std::move(name), std::move(entries));
}

std::string ArchiveManifest::ToJson(const std::vector<ManifestEntry>& entries) {
    json list = json::array();
    for (const auto& e : entries)
        list.push_back({{"name", e.name}, {"dependencies", e.dependencies}, {"direct", e.direct}});
    return json{{"archives", std::move(list)}}.dump();
}

// With duplicate names the first entry wins. The pointer leads into entries_, so it must not be
// kept past ReleaseData, which clears them.
const ManifestEntry* ArchiveManifest::Find(std::string_view archive) const {
    for (const auto& e : entries_)
        if (e.name == archive) return &e;
    return nullptr;
}

std::vector<std::string> ArchiveManifest::GetAllArchives() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<std::string> ArchiveManifest::GetAllDependencies(std::string_view archive) const {
    const auto* e = Find(archive);
    return e ? e->dependencies : std::vector<std::string>{};
}

std::vector<std::string> ArchiveManifest::GetDirectDependencies(std::string_view archive) const {
    const auto* e = Find(archive);
    return e ? e->direct : std::vector<std::string>{};
}

}  // namespace platform
