/*
 * Forwards typed reads, writes and removals to MMKVWrapper and manages the crypt key handed over
 * when the default store is opened. The key sits in one process-wide string behind a mutex,
 * changed through SetCryptKey, ApplySettings or ResetSettings. Init reads it at the moment it
 * runs, so a replacement must be applied before the singleton is created to reach that call. The
 * accessors add no state or locking of their own; the mutex covers the key alone.
 */
#include "storage/user_file_data.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_tool_4qx.h"
#include "storage/mmkv_wrapper.h"

namespace QXGameFrameworkHelper::Tool {
namespace {

using MMKV::MMKVWrapper;

// The build's crypt key of the default store.
constexpr const char* kDefaultCryptKey = "qxudkey";

// Built on first use, which the language makes thread-safe, so it works even when called while
// other globals are being initialised. The mutex is not recursive: code holding it must not call
// CryptKey, SetCryptKey or ResetSettings.
std::mutex& KeyMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared string, so callers must hold KeyMutex for as long as they
// use it.
std::string& CurrentKey() {
    static std::string key = kDefaultCryptKey;
    return key;
}

bool IsValidCryptKey(const std::string& key) {
    if (key.size() != 7) return false;
    for (char c : key)
        if (c < 'a' || c > 'z') return false;
    return true;
}

}  // namespace

std::string UserFileData::CryptKey() {
    // The returned string is copied before the lock is released, so a later key change cannot
    // touch the caller's copy.
    std::lock_guard lock(KeyMutex());
    return CurrentKey();
}

bool UserFileData::SetCryptKey(const std::string& cryptKey) {
    // Checked before the lock is taken; a refused key leaves the current one in force.
    if (!IsValidCryptKey(cryptKey)) return false;
    std::lock_guard lock(KeyMutex());
    CurrentKey() = cryptKey;
    return true;
}

void UserFileData::ResetSettings() {
    std::lock_guard lock(KeyMutex());
    CurrentKey() = kDefaultCryptKey;
}

void UserFileData::ApplySettings(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    if (auto it = settings.find("mmkvCryptKey"); it != settings.end()) {
        // The type test comes first because get<std::string>() throws on a JSON value of another
        // type. No lock is held here, since SetCryptKey takes it itself.
        if (!it->is_string() || !SetCryptKey(it->get<std::string>()))
            platform::Log::Error(
                "UserFileData: setting mmkvCryptKey ignored: not 7 lower-case letters");
    }
}

void UserFileData::Init() {
    // Called for its side effect of creating the tool, ahead of the path query to the SDK below.
    SDK::SdkTool4QX::GetInstance();
    InternalPath = TOLVANE::Tools::Wrapper::QXSDK::GetInternalPath();
    // The folder is joined from InternalPath, so that must be set first: "/data/app" gives
    // "/data/app/QXUserFileData".
    MMKVWrapper::Init((std::filesystem::path(InternalPath) / UserFileDataRoot).string(),
                      CryptKey());
}

bool UserFileData::GetBoolForKey(const std::string& key, bool defVaule) {
    return MMKVWrapper::GetBool(key, defVaule ? 1 : 0) != 0;
}

int UserFileData::GetIntForKey(const std::string& key, int defValue) {
    return MMKVWrapper::GetInt(key, defValue);
}

long long UserFileData::GetLongForKey(const std::string& key, long long defValue) {
    return MMKVWrapper::GetLong(key, defValue);
}

float UserFileData::GetFloatForKey(const std::string& key, float defVaule) {
    return MMKVWrapper::GetFloat(key, defVaule);
}

double UserFileData::GetDoubleForKey(const std::string& key, double defValue) {
    return MMKVWrapper::GetDouble(key, defValue);
}

std::string UserFileData::GetStringForKey(const std::string& key, const std::string& defValue) {
    return MMKVWrapper::GetString(key, defValue);
}

void UserFileData::SetBoolForKey(const std::string& key, bool vaule, bool) {
    MMKVWrapper::SetBool(key, vaule ? 1 : 0);
}

void UserFileData::SetIntForKey(const std::string& key, int vaule, bool) {
    MMKVWrapper::SetInt(key, vaule);
}

void UserFileData::SetLongForKey(const std::string& key, long long vaule, bool) {
    MMKVWrapper::SetLong(key, vaule);
}

void UserFileData::SetFloatForKey(const std::string& key, float vaule, bool) {
    MMKVWrapper::SetFloat(key, vaule);
}

void UserFileData::SetDoubleForKey(const std::string& key, double vaule, bool) {
    MMKVWrapper::SetDouble(key, vaule);
}

void UserFileData::SetStringForKey(const std::string& key, const std::string& vaule, bool) {
    MMKVWrapper::SetString(key, vaule);
}

void UserFileData::RemoveValueForKey(const std::string& key, const std::string& valueType, bool) {
    MMKVWrapper::RemoveValueWithType(key, valueType);
}

void UserFileData::ClearAll() {
    MMKVWrapper::ClearAll();
}

std::vector<std::string> UserFileData::GetAllKeys() {
    return MMKVWrapper::GetAllKeys();
}

// The Extra calls use their own MMKVWrapper entry points, so a value written with
// SetIntForKeyExtra is read back here, not through GetIntForKey.
int UserFileData::GetIntForKeyExtra(const std::string& key, int defValue) {
    return MMKVWrapper::GetIntExtra(key, defValue);
}

std::string UserFileData::GetStringForKeyExtra(const std::string& key,
                                               const std::string& defValue) {
    return MMKVWrapper::GetStringExtra(key, defValue);
}

void UserFileData::SetIntForKeyExtra(const std::string& key, int vaule) {
    MMKVWrapper::SetIntExtra(key, vaule);
}

void UserFileData::SetStringForKeyExtra(const std::string& key, const std::string& vaule) {
    MMKVWrapper::SetStringExtra(key, vaule);
}

void UserFileData::RemoveValuesWithTypesExtra(const std::vector<std::string>& keys,
                                              const std::vector<std::string>& vaules) {
    MMKVWrapper::RemoveValuesWithTypesExtra(keys, vaules);
}

void UserFileData::ClearAllExtra() {
    MMKVWrapper::ClearAllExtra();
}

}  // namespace QXGameFrameworkHelper::Tool
