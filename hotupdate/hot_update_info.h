#pragma once
// The bootstrap's built-in settings: which variant of the start-up chain runs,
// where the configuration comes from, and the keys shared with the tools that
// prepare module files. The values start as built into the release and may be
// overridden from the player's settings file (a JSON object whose member
// "hotupdate" holds any of these names). Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
    // Device identifiers admitted by the whitelist rows; built on first use
    // from whiteDeviceIdentifiers.
    static std::optional<std::set<std::string>> whiteDeviceList;
    // The whitelist's entries (a build setting): a test entry and the SDK
    // identifiers of the team's devices.
    static std::vector<std::string> whiteDeviceIdentifiers;
    // Module name to (build version, percentage draw); loaded on first use
    // from the preference key "HotUpdatePercent".
    static std::optional<std::map<std::string, std::pair<int, int>>> percentDictionary;
    // The culture whose region the country gate compares ("en-US"); empty:
    // taken from the environment (LC_ALL, LC_MESSAGES, LANG).
    static std::string cultureName;
    // File name of the configuration on the content-delivery endpoint.
    static std::string ConfigUrl;
    // Configuration address in local-debug mode.
    static std::string LocalConfigUrl;
    // Base address of the content-delivery endpoint: HTTPS, with the server's
    // certificate checked.
    static std::string CdnBaseUrl;
    // Lets the configuration come over plain HTTP from a host other than
    // loopback. Off: whoever sits on the path of a plain-HTTP configuration
    // chooses the module digests, and with them the code that runs.
    static bool allowPlainHttpCdn;
    static std::vector<std::string> extSplitStr;
    // The largest stored file the bootstrap reads (module, backup, downloaded
    // configuration, unzipped module); a larger one counts as unreadable.
    static std::uintmax_t maxStoredFileBytes;
    static int ConfigDownloadTryCount;

    // The 16 ASCII characters that scramble module files; the module packer
    // uses the same setting.
    static std::string moduleKey;
    // The seven assemblies whose supplementary metadata is loaded at start.
    static std::vector<std::string> aotMetadataAssemblies;

    // Roll-out rules.
    static bool CheckWhiteList();
    static bool CheckCountry(const std::string& countryCodes);
    static bool CheckPercent(const std::string& dllName, int version, int aimPercent);
    static void GetWhiteList();
    static void InitPercentDictionary();
    static void LoadPercentDictionary();
    static void SavePercentDictionary();
    // The two-letter region of the current culture, or empty when it names none.
    static std::string CurrentRegion();

    // Whether the configuration may be fetched from this address: HTTPS
    // always; plain HTTP on a loopback host (127.0.0.0/8, ::1, localhost) or
    // while allowPlainHttpCdn is on; nothing else.
    static bool IsAllowedConfigAddress(const std::string& url);
    // The same rule with allowPlainHttpCdn as it is now, for judging the
    // redirect hops of a download from the thread of its transfer: a
    // configuration, module or resource request goes nowhere its first
    // address could not have been.
    static std::function<bool(const std::string& url)> AddressRule();

    // Back to the built-in values.
    static void Reset();
    // Applies the overrides of a settings object; unknown names are ignored,
    // values of the wrong type are logged and ignored.
    static void Apply(const nlohmann::json& settings);
    // A module key must be exactly 16 ASCII characters.
    static bool IsValidModuleKey(const std::string& key);
};

}  // namespace TOLVANE::HotUpdate
