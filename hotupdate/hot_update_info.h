#pragma once
// The bootstrap's built-in settings: which variant of the start-up chain runs,
// where the configuration comes from, and the keys shared with the tools that
// prepare module files. The values start as built into the release and may be
// overridden from the player's settings file (a JSON object whose member
// "hotupdate" holds any of these names). Main thread.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace TOLVANE::HotUpdate {

class HotUpdateInfo {
public:
    // Configuration from LocalConfigUrl and the local-debug download paths.
    static bool isLocalDebug;
    // 1: configuration through the download manager; other values: through
    // the local downloader, and only while isLocalDebug is on.
    static int ConfigDownloadMode;
    // Skip metadata, module check and configuration; take the game assemblies
    // from those already in the process.
    static bool isRemoveHotupdate;
    // Load the module at once; the configuration only prepares the next start.
    static bool isSkipDownload;
    // Device identifiers always admitted by the roll-out rules.
    static std::set<std::string> whiteDeviceList;
    // File name of the configuration on the content-delivery endpoint.
    static std::string ConfigUrl;
    // Configuration address in local-debug mode.
    static std::string LocalConfigUrl;
    // Base address of the content-delivery endpoint.
    static std::string CdnBaseUrl;
    static std::vector<std::string> extSplitStr;
    static int ConfigDownloadTryCount;

    // The 16 ASCII characters that scramble module files; the module packer
    // uses the same setting.
    static std::string moduleKey;
    // The seven assemblies whose supplementary metadata is loaded at start.
    static std::vector<std::string> aotMetadataAssemblies;

    // Back to the built-in values.
    static void Reset();
    // Applies the overrides of a settings object; unknown names are ignored,
    // values of the wrong type are logged and ignored.
    static void Apply(const nlohmann::json& settings);
    // A module key must be exactly 16 ASCII characters.
    static bool IsValidModuleKey(const std::string& key);
};

}  // namespace TOLVANE::HotUpdate
