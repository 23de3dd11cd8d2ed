#pragma once
// UserFileData: the component singleton that opens the default MMKV store
// (in the folder "QXUserFileData" under the internal storage folder, with the
// crypt key setting) when it is created, and offers the game modules typed
// reads and writes of the default store and of the Extra store, each a plain
// forward to MMKVWrapper. Bools travel as the ints 1 and 0 (any non-zero int
// reads as true). `ifSqlite` is accepted and ignored: every value goes to
// MMKV. Errors of the Java side reach the caller; nothing is cached here.
//
// The crypt key is a build setting (7 lower-case letters; data stored under
// one key cannot be read under another), replaced from the player's settings
// file ("storage": {"mmkvCryptKey": ...}) and never logged.
//
// Threading: the singleton is created on the main thread; the forwarding
// operations may be called from any thread (the bridge attaches it).

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "core/mono_singleton.h"

namespace QXGameFrameworkHelper::Tool {

class UserFileData : public QXGameFramework::Core::MonoSingleton<UserFileData> {
  public:
    static constexpr const char* UserFileDataRoot = "QXUserFileData";
    static constexpr bool defSqlite = false;

    // The crypt key of the default store (the built-in one until replaced).
    static std::string CryptKey();
    // Replaces the crypt key; false (and no change) unless it is 7 lower-case
    // ASCII letters.
    static bool SetCryptKey(const std::string& cryptKey);
    // Back to the built-in key.
    static void ResetSettings();
    // Applies "mmkvCryptKey" of a settings object; a malformed key is logged
    // by name only and ignored.
    static void ApplySettings(const nlohmann::json& settings);

    // The internal storage folder, set by Init.
    std::string InternalPath;

    // Makes sure the SDK tool exists, takes the internal storage folder from
    // the SDK and opens the default store in it.
    void Init() override;

    bool GetBoolForKey(const std::string& key, bool defVaule = false);
    int GetIntForKey(const std::string& key, int defValue = 0);
    long long GetLongForKey(const std::string& key, long long defValue = 0);
    float GetFloatForKey(const std::string& key, float defVaule = 0);
    double GetDoubleForKey(const std::string& key, double defValue = 0);
    std::string GetStringForKey(const std::string& key, const std::string& defValue = "");
    void SetBoolForKey(const std::string& key, bool vaule, bool ifSqlite = true);
    void SetIntForKey(const std::string& key, int vaule, bool ifSqlite = true);
    void SetLongForKey(const std::string& key, long long vaule, bool ifSqlite = true);
    void SetFloatForKey(const std::string& key, float vaule, bool ifSqlite = true);
    void SetDoubleForKey(const std::string& key, double vaule, bool ifSqlite = true);
    void SetStringForKey(const std::string& key, const std::string& vaule, bool ifSqlite = true);
    void RemoveValueForKey(const std::string& key, const std::string& valueType,
                           bool ifSqlite = true);
    void ClearAll();
    std::vector<std::string> GetAllKeys();

    int GetIntForKeyExtra(const std::string& key, int defValue = 0);
    std::string GetStringForKeyExtra(const std::string& key, const std::string& defValue = "");
    void SetIntForKeyExtra(const std::string& key, int vaule);
    void SetStringForKeyExtra(const std::string& key, const std::string& vaule);
    // The second array holds the values' kinds.
    void RemoveValuesWithTypesExtra(const std::vector<std::string>& keys,
                                    const std::vector<std::string>& vaules);
    void ClearAllExtra();
};

}  // namespace QXGameFrameworkHelper::Tool
