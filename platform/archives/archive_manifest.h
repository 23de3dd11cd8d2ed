#pragma once
// ArchiveManifest: the dependency table of a build's packed archives, stored
// as an object of the manifest archive. For each archive name it keeps the
// archive's full dependency list (direct and indirect), dependencies first,
// and the direct dependencies.
//
// Text form (JSON):
//   {"archives": [{"name": "ui/main.ab", "dependencies": ["common/base.ab"],
//                  "direct": ["common/base.ab"]}]}
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/asset.h"

namespace platform {

struct ManifestEntry {
    std::string name;
    std::vector<std::string> dependencies;  // all of them, dependencies first
    std::vector<std::string> direct;
};

class ArchiveManifest : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "manifest";

    ArchiveManifest(std::string name, std::vector<ManifestEntry> entries)
        : Asset(std::move(name)), entries_(std::move(entries)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    static std::shared_ptr<ArchiveManifest> FromJson(std::string name, std::string_view text);
    static std::string ToJson(const std::vector<ManifestEntry>& entries);

    // Every archive name, in stored order.
    std::vector<std::string> GetAllArchives() const;
    // The full dependency list of an archive; empty for an unknown name.
    std::vector<std::string> GetAllDependencies(std::string_view archive) const;
    std::vector<std::string> GetDirectDependencies(std::string_view archive) const;

  protected:
    void ReleaseData() override { entries_.clear(); }

  private:
    const ManifestEntry* Find(std::string_view archive) const;
    std::vector<ManifestEntry> entries_;
};

}  // namespace platform
