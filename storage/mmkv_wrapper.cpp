/*
 * Forwards key-value store operations to static methods of a Java helper class and moves store
 * files into that store's root folder. An operation writes its log line first and then goes
 * through Call, which fetches the class handle and makes the static Java call, so the log line is
 * there even when the call raises. The only state kept here is the storeOpen flag: Init sets it,
 * and FixMMKVRootDir refuses to work while it is set, so the file move has to come before Init.
 */
#include "storage/mmkv_wrapper.h"

#include <filesystem>

#include "core/extensions.h"
#include "core/qxgf_helper.h"
#include "platform/engine/log.h"
#include "platform/java/java_bridge.h"
#include "platform/java/null_reference_error.h"

namespace QXGameFrameworkHelper::MMKV {
namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::Extensions;
using QXGameFramework::Core::QXGFHelper;

void Log(const std::string& text) {
    QXGFHelper::DebugLog(MMKVWrapper::TAG, text);
}

// "<prefix> <key> <value>" with numbers in the invariant culture.
template <class V>
std::string Line(const char* prefix, const std::string& key, V value) {
    return std::string(prefix) + " " + key + " " + Extensions::ConvertToString(value);
}

// How a text array reads in the log lines: its type, never its items.
std::string ArrayText(const std::optional<std::vector<std::string>>& array) {
    return array ? "System.String[]" : "";
}

// R defaults to void, so the setters name no type, while each getter states the type it wants
// back. The method name is a plain string: a misspelt one compiles and shows up only when the call
// is made.
template <class R = void, class... Args>
R Call(const char* method, Args&&... args) {
    // The handle is fetched anew for each call and may be absent; Deref turns that case into
    // NullReferenceError.
    return platform::Deref(MMKVWrapper::getJavaClass())
        .template CallStatic<R>(method, std::forward<Args>(args)...);
}

}  // namespace

// One flag for the whole process, atomic because Init and the check in FixMMKVRootDir may run on
// different threads. It covers the default store only.
std::atomic<bool> MMKVWrapper::storeOpen{false};

std::shared_ptr<platform::JavaClass> MMKVWrapper::getJavaClass() {
    return platform::JavaBridge::GetClass(kHelperClass);
}

void MMKVWrapper::Init(const std::string& path, const std::string& cryptKey) {
    Log("Init " + path);
    Call("Init", path, cryptKey);
    // Set only after the Java call has returned: when Init raises, the flag keeps its old value,
    // and a first failed Init does not block FixMMKVRootDir.
    storeOpen.store(true);
}

// Bools travel as int in both directions. Nothing is normalised here, so the caller gets whatever
// int the Java side returns and should test it against 0.
int MMKVWrapper::GetBool(const std::string& key, int defValue) {
    Log(Line("GetBool", key, defValue));
    return Call<int>("GetBool", key, defValue);
}

int MMKVWrapper::GetInt(const std::string& key, int defValue) {
    Log(Line("GetInt", key, defValue));
    return Call<int>("GetInt", key, defValue);
}

// Values beyond the int range, such as 3000000000, need this pair; GetInt and SetInt carry 32
// bits.
long long MMKVWrapper::GetLong(const std::string& key, long long defValue) {
    Log(Line("GetLong", key, defValue));
    return Call<long long>("GetLong", key, defValue);
}

float MMKVWrapper::GetFloat(const std::string& key, float defValue) {
    Log(Line("GetFloat", key, defValue));
    return Call<float>("GetFloat", key, defValue);
}

double MMKVWrapper::GetDouble(const std::string& key, double defValue) {
    Log(Line("GetDouble", key, defValue));
    return Call<double>("GetDouble", key, defValue);
}

std::string MMKVWrapper::GetString(const std::string& key, const std::string& defValue) {
    Log("GetString " + key + " " + defValue);
    return Call<std::string>("GetString", key, defValue);
}

void MMKVWrapper::SetBool(const std::string& key, int value) {
    Log(Line("SetBool", key, value));
    Call("SetBool", key, value);
}

void MMKVWrapper::SetInt(const std::string& key, int value) {
    Log(Line("SetInt", key, value));
    Call("SetInt", key, value);
}

void MMKVWrapper::SetLong(const std::string& key, long long value) {
    Log(Line("SetLong", key, value));
    Call("SetLong", key, value);
}

void MMKVWrapper::SetFloat(const std::string& key, float value) {
    Log(Line("SetFloat", key, value));
    Call("SetFloat", key, value);
}

void MMKVWrapper::SetDouble(const std::string& key, double value) {
    Log(Line("SetDouble", key, value));
    Call("SetDouble", key, value);
}

void MMKVWrapper::SetString(const std::string& key, const std::string& value) {
    Log("SetString " + key + " " + value);
    Call("SetString", key, value);
}

void MMKVWrapper::RemoveValueForKey(const std::string& key) {
    Log("RemoveValueForKey " + key);
    Call("RemoveValueForKey", key);
}

// The type name is handed to Java unchecked, and the log line shows the key only.
void MMKVWrapper::RemoveValueWithType(const std::string& key, const std::string& valueType) {
    Log("RemoveValueWithType " + key);
    Call("RemoveValueWithType", key, valueType);
}

// The optional is passed on as it is, so an absent array and an empty one remain different
// arguments.
void MMKVWrapper::RemoveValuesForKeys(const std::optional<std::vector<std::string>>& keys) {
    Log("RemoveValuesForKeys " + ArrayText(keys));
    Call("RemoveValuesForKeys", keys);
}

// The two arrays are forwarded as given; their lengths are not compared on this side.
void MMKVWrapper::RemoveValuesWithTypes(const std::optional<std::vector<std::string>>& keys,
                                        const std::optional<std::vector<std::string>>& valueTypes) {
    Log("RemoveValuesWithTypes " + ArrayText(keys) + " " + ArrayText(valueTypes));
    Call("RemoveValuesWithTypes", keys, valueTypes);
}

void MMKVWrapper::ClearAll() {
    Log("ClearAll");
    Call("ClearAll");
}

// Returns the Java int as it is, like GetBool, not a C++ bool.
int MMKVWrapper::ContainsKey(const std::string& key) {
    Log("ContainsKey " + key);
    return Call<int>("ContainsKey", key);
}

std::vector<std::string> MMKVWrapper::GetAllKeys() {
    Log("GetAllKeys");
    return Call<std::vector<std::string>>("GetAllKeys");
}

// The folder comes from the Java helper on every call. FixMMKVRootDir depends on it, so that
// method needs the Java class too.
std::string MMKVWrapper::GetMMKVRootDir() {
    Log("GetMMKVRootDir");
    return Call<std::string>("GetMMKVRootDir");
}

// Leaves storeOpen alone: opening the Extra store does not make FixMMKVRootDir refuse, since the
// flag stands for the default store.
void MMKVWrapper::InitExtra(const std::string& path, const std::string& cryptKey) {
    Log("InitExtra");
    Call("InitExtra", path, cryptKey);
}

int MMKVWrapper::GetIntExtra(const std::string& key, int defValue) {
    Log(Line("GetIntExtra", key, defValue));
    return Call<int>("GetIntExtra", key, defValue);
}

void MMKVWrapper::SetIntExtra(const std::string& key, int value) {
    Log(Line("SetIntExtra", key, value));
    Call("SetIntExtra", key, value);
}

std::string MMKVWrapper::GetStringExtra(const std::string& key, const std::string& defValue) {
    Log("GetStringExtra " + key + " " + defValue);
    return Call<std::string>("GetStringExtra", key, defValue);
}

void MMKVWrapper::SetStringExtra(const std::string& key, const std::string& value) {
    Log("SetStringExtra " + key + " " + value);
    Call("SetStringExtra", key, value);
}

// Unlike RemoveValueForKey, the Extra form also takes the value's type and logs it.
void MMKVWrapper::RemoveValueForKeyExtra(const std::string& key, const std::string& valueType) {
    Log("RemoveValueForKeyExtra " + key + " " + valueType);
    Call("RemoveValueForKeyExtra", key, valueType);
}

void MMKVWrapper::RemoveValuesWithTypesExtra(
    const std::optional<std::vector<std::string>>& keys,
    const std::optional<std::vector<std::string>>& valueTypes) {
    Log("RemoveValuesWithTypesExtra " + ArrayText(keys) + " " + ArrayText(valueTypes));
    Call("RemoveValuesWithTypesExtra", keys, valueTypes);
}

void MMKVWrapper::ClearAllExtra() {
    Log("ClearAllExtra");
    Call("ClearAllExtra");
}

void MMKVWrapper::FixMMKVRootDir(const std::string& path) {
    Log("FixMMKVRootDir " + path);
    // Tested before any file is touched, so a refusal leaves both folders as they were.
    if (IsStoreOpen()) {
        // Written whatever the log switch says: a game that calls this after
        // UserFileData has opened the store must see why its data stayed.
        platform::Log::Error(std::string(TAG) + " : FixMMKVRootDir refused: " + path +
                             " was not moved, the default store is already open (call it "
                             "before UserFileData is created)");
        return;
    }
    const std::string root = GetMMKVRootDir();
    // A rename does not create missing parent folders, so without this the moves below would fail
    // on a root that does not exist yet.
    if (!fs::exists(root)) fs::create_directories(root);
    // With path "/old" and root "/new", "/old/mmkv.default" becomes "/new/qxuserdata", replacing a
    // file already there. Each file is its own step, and an error in one skips the rest. A later
    // call carries on from there, because files already moved are no longer found at the source.
    FileMove(path, root, "mmkv.default", "qxuserdata");
    FileMove(path, root, "mmkv.default.crc", "qxuserdata.crc");
    FileMove(path, root, "qxuserdata_backup", "qxuserdata_backup");
    FileMove(path, root, "qxuserdata_backup.crc", "qxuserdata_backup.crc");
    // Catches a root that still holds the old names, for instance when `path` had no such files.
    // If the moves above have already put "qxuserdata" in the root, an old "mmkv.default" beside
    // it stays where it is.
    CheckFileIsRename(root, "mmkv.default", "qxuserdata");
    CheckFileIsRename(root, "mmkv.default.crc", "qxuserdata.crc");
}

void MMKVWrapper::FileMove(const std::string& src, const std::string& target,
                           const std::string& srcName, const std::string& targetName) {
    Log("FileMove ");
    const fs::path from = fs::path(src) / srcName;
    const fs::path to = fs::path(target) / targetName;
    // A missing source is normal, not an error: it means there is nothing to move or an earlier
    // call has moved it. The rename that follows cannot cross file systems; it raises
    // filesystem_error in that case.
    if (!fs::exists(from)) return;
    // One rename replaces the target in a single step: there is no moment
    // without a store file, as there would be between a delete and a move.
    fs::rename(from, to);
}

// Here the existing target wins, the opposite of FileMove, so data already stored under the new
// name is not overwritten by the old file.
void MMKVWrapper::CheckFileIsRename(const std::string& target, const std::string& srcName,
                                    const std::string& targetName) {
    Log("CheckFileIsRename ");
    const fs::path from = fs::path(target) / srcName;
    const fs::path to = fs::path(target) / targetName;
    if (fs::exists(from) && !fs::exists(to)) fs::rename(from, to);
}

}  // namespace QXGameFrameworkHelper::MMKV
