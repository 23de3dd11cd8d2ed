#pragma once
// MMKVWrapper: the static operations over the maker's Java MMKV helper class
// com.tolvane.mmkv.MMKVHelper, one per Java method and with the same name.
// Each writes its log line under TAG with QXGFHelper::DebugLog (only while the
// framework's log switch is on), then makes the static call and returns the
// Java result unchanged. The operations without "Extra" act on the default
// store, the others on the Extra store. Off Android there is no class handle
// and every call raises NullReferenceError; a failure on the Java side raises
// JavaException. Nothing is caught and nothing is cached here.
//
// FixMMKVRootDir moves the store files of an older layout into the MMKV root
// folder. Each move is one rename, which replaces an existing target
// atomically, so a crash never leaves the store without its file; and the
// move is refused while this process has the default store open (Init has
// run), because replacing the files of an open store would corrupt it.
//
// Threading: any thread; the bridge attaches the calling thread before each
// call. The store's own locking is the Java helper's.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/java_class.h"

namespace QXGameFrameworkHelper::MMKV {

class MMKVWrapper {
  public:
    static constexpr const char* TAG = "MMKVWrapper";
    static constexpr const char* kHelperClass = "com.tolvane.mmkv.MMKVHelper";

    // The helper's class handle: absent off Android. On Android the calling
    // thread is attached on every call; the handle is made on first use.
    static std::shared_ptr<platform::JavaClass> getJavaClass();

    static void Init(const std::string& path, const std::string& cryptKey);
    static int GetBool(const std::string& key, int defValue);
    static int GetInt(const std::string& key, int defValue);
    static long long GetLong(const std::string& key, long long defValue);
    static float GetFloat(const std::string& key, float defValue);
    static double GetDouble(const std::string& key, double defValue);
    static std::string GetString(const std::string& key, const std::string& defValue);
    static void SetBool(const std::string& key, int value);
    static void SetInt(const std::string& key, int value);
    static void SetLong(const std::string& key, long long value);
    static void SetFloat(const std::string& key, float value);
    static void SetDouble(const std::string& key, double value);
    static void SetString(const std::string& key, const std::string& value);
    static void RemoveValueForKey(const std::string& key);
    static void RemoveValueWithType(const std::string& key, const std::string& valueType);
    // An absent array travels as a null String[].
    static void RemoveValuesForKeys(const std::optional<std::vector<std::string>>& keys);
    static void RemoveValuesWithTypes(const std::optional<std::vector<std::string>>& keys,
                                      const std::optional<std::vector<std::string>>& valueTypes);
    static void ClearAll();
    static int ContainsKey(const std::string& key);
    static std::vector<std::string> GetAllKeys();
    static std::string GetMMKVRootDir();

    static void InitExtra(const std::string& path, const std::string& cryptKey);
    static int GetIntExtra(const std::string& key, int defValue);
    static void SetIntExtra(const std::string& key, int value);
    static std::string GetStringExtra(const std::string& key, const std::string& defValue);
    static void SetStringExtra(const std::string& key, const std::string& value);
    static void RemoveValueForKeyExtra(const std::string& key, const std::string& valueType);
    static void RemoveValuesWithTypesExtra(
        const std::optional<std::vector<std::string>>& keys,
        const std::optional<std::vector<std::string>>& valueTypes);
    static void ClearAllExtra();

    // Moves "mmkv.default", "mmkv.default.crc", "qxuserdata_backup" and
    // "qxuserdata_backup.crc" from `path` into the root folder (the first two
    // renamed to "qxuserdata" and "qxuserdata.crc"), then renames a leftover
    // "mmkv.default" pair inside the root. Refused (logged as an error,
    // nothing moved) while the default store is open. File errors reach the caller; the
    // moves already made stay made.
    static void FixMMKVRootDir(const std::string& path);
    // Moves src/srcName over target/targetName when the source exists.
    static void FileMove(const std::string& src, const std::string& target,
                         const std::string& srcName, const std::string& targetName);
    // Renames target/srcName to target/targetName when the source exists and
    // the target does not.
    static void CheckFileIsRename(const std::string& target, const std::string& srcName,
                                  const std::string& targetName);

    // True once Init has opened the default store in this process.
    static bool IsStoreOpen() { return storeOpen.load(); }
    // Forgets that the store is open, for a helper that has closed it (a
    // restarted desktop host, tests).
    static void MarkStoreClosed() { storeOpen.store(false); }

  private:
    static std::atomic<bool> storeOpen;
};

// The iOS counterpart; it has no operations in this build.
class MMKVWrapperToIOS {};

}  // namespace QXGameFrameworkHelper::MMKV
