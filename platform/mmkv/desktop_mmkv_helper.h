#pragma once
// DesktopMmkvHelper: the desktop stand-in of the maker's Java MMKV helper
// class (com.tolvane.mmkv.MMKVHelper). It keeps two typed key-value stores,
// the default store and the Extra store, each in one LMDB file, and answers
// the helper's static methods once registered on a DesktopJavaHost.
//
// Stores and files:
//  - Init(path, cryptKey) opens the default store in the folder `path`: the
//    LMDB data file "qxuserdata" (and its lock file "qxuserdata-lock"). That
//    folder is what GetMMKVRootDir answers from then on; before Init it
//    answers `fallbackRoot`.
//  - InitExtra(path, cryptKey) opens the Extra store as "qxuserdata_extra" in
//    `path`. When nothing calls InitExtra, the first Extra call opens it in
//    the default store's folder (or in `fallbackRoot` before Init).
//  - The crypt key is never stored: a store keeps a salted SHA-256 of it, and
//    opening it under another key fails (the data stays as it was).
//  - Values are typed (int, long, float, double, string); bools arrive as the
//    ints 1 and 0. A read of another kind answers the default, except int and
//    long, and float and double, which read each other. The value kind of
//    the Remove...WithType calls is accepted and not needed: the key goes.
//  - Every write is one committed LMDB transaction, so a killed process
//    leaves each value either written or not.
//  - A damaged store file (its meta pages claim more pages than it holds, or
//    a page of its trees is not as LMDB would read it) is found before LMDB
//    maps it, moved aside as FILE.damaged (FILE.damaged-2, ...) with one
//    error line, and an empty store opens in its place.
//  - A store whose file or folder this process may not write opens for
//    reading (without its lock file when none can be made): its values read
//    as stored, and each write is logged and dropped.
//  - A default-store call before Init fails with JavaException, as the Java
//    helper fails on an unopened store.
//
// Threading: every operation may be called from any thread; LMDB serialises
// writers and the helper guards its open stores with a mutex. One LMDB file
// is opened once per process, whichever helper asks for it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/java_value.h"

namespace platform {

class DesktopJavaHost;

class DesktopMmkvHelper {
  public:
    static constexpr const char* kHelperClass = "com.tolvane.mmkv.MMKVHelper";
    static constexpr const char* kDefaultStoreFile = "qxuserdata";
    static constexpr const char* kExtraStoreFile = "qxuserdata_extra";

    explicit DesktopMmkvHelper(std::filesystem::path fallbackRoot);
    ~DesktopMmkvHelper();
    DesktopMmkvHelper(const DesktopMmkvHelper&) = delete;
    DesktopMmkvHelper& operator=(const DesktopMmkvHelper&) = delete;

    // Registers an answer for every method of the helper class on the host.
    // The host keeps the helper alive.
    static void Register(DesktopJavaHost& host, std::shared_ptr<DesktopMmkvHelper> helper);

    // One call of the helper class, as the Java bridge makes it; raises
    // JavaException for an unknown method, wrong arguments or a store failure.
    JavaResult Call(const std::string& method, const std::vector<JavaArg>& args);

    // The names of every method Call answers.
    static const std::vector<std::string>& Methods();

    class Store;

  private:
    std::shared_ptr<Store> DefaultStore();
    std::shared_ptr<Store> ExtraStore();

    const std::filesystem::path fallbackRoot_;
    std::mutex mutex_;
    std::optional<std::filesystem::path> root_;
    std::shared_ptr<Store> default_;
    std::shared_ptr<Store> extra_;
};

}  // namespace platform
