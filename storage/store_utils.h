#pragma once
// StoreUtils<> (the untyped store; StoreUtils<T> in store_utils_t.h is the
// typed facade over it): an in-memory key-value cache with write-behind
// persistence into one SQLite table (SqliteHelper). Every entry carries a
// change tag (Update: to be uploaded by cloud save) and a persist flag (Store:
// to be written to the table). Reads and writes touch the cache only; one
// background thread owns the database: it loads the table when the store
// starts, then every STORE_TASK_INTERVAL ms writes the entries whose persist
// flag is set, tagged ones with IsUpdate 1 and the rest with 0, at most
// BATCH_COUNT rows per transaction. A batch that fails is marked to be written
// again in the next cycle. A value the table cannot hold (null, another kind,
// a NaN, a text past SQLite's length limit) lives in the cache only, and the
// row of its key is deleted, so that no older value comes back after a
// restart. Dispose runs a last write before the database is closed, so
// nothing set before Dispose is lost. Clear empties the cache at once; the
// next cycle wipes the table and writes what was set since in one
// transaction. If the database cannot be opened the store works on its cache
// alone and each cycle's writes are logged as failed. A file that another
// connection holds locked at the load for longer than SQLite's wait is no
// damage: each later cycle loads it again until it can, rows of keys set or
// cleared meanwhile left out, and only then writes. A file that SQLite finds
// damaged or not a database, at the load or on a write, is moved aside (kept
// beside it as FILE.damaged, or .damaged-2 ..., for recovery) and a fresh
// table in its place gets every cached entry with its tag: every row that
// could still be read and all that was set since. One error line tells where
// it went. The store never uses write-ahead logging: a "-wal" file beside a
// database in rollback mode is another database's, and is moved aside (as
// FILE-wal.damaged) before the file is opened.
//
// Threading: public operations are meant for the main thread (Init's routine
// runs on the frame loop); any thread may call Set/Get/Save/Clear safely. The
// background thread alone uses the database object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "storage/data_value.h"
#include "storage/store_map.h"

namespace Qx::Utils::DataSync {

template <class T = void>
class StoreUtils;

template <>
class StoreUtils<void> {
  public:
    // The pause of the background loop between two cycles, in milliseconds.
    static constexpr int STORE_TASK_INTERVAL = 250;
    // Rows per transaction.
    static constexpr int BATCH_COUNT = 1000;

    StoreUtils();
    // The finalizer: Dispose(false), which for this store is Dispose(true).
    virtual ~StoreUtils();
    StoreUtils(const StoreUtils&) = delete;
    StoreUtils& operator=(const StoreUtils&) = delete;

    // Starts the background loop on the database file `path` and table `table`
    // and returns a routine that ends on the first frame at which the initial
    // load has completed (tested once per frame). Once loaded, and after
    // Dispose, a later Init ends at once and keeps the first path and table; a
    // second Init while loading starts no second loop.
    platform::Routine Init(const std::string& path, const std::string& table);
    // The initial load has completed.
    bool IsInit() const;

    // The key (and a text value) are taken by value: the entry keeps them,
    // so a caller's temporary is moved in instead of copied.
    void Set(std::string key, std::string value, bool isUpdate);
    // A null pointer stores the absent value.
    void Set(std::string key, const char* value, bool isUpdate);
    void Set(std::string key, std::int32_t value, bool isUpdate);
    void Set(std::string key, std::int64_t value, bool isUpdate);
    void Set(std::string key, float value, bool isUpdate);
    void Set(std::string key, double value, bool isUpdate);
    void Set(std::string key, bool value, bool isUpdate);
    // Every entry of the map, in its order, whatever the values' kinds.
    void Save(const ValueMap& dic, bool isUpdate);

    // The key's value converted to the default's type; the default when the
    // key is missing (no log) or the value cannot be converted (logged).
    std::string Get(const std::string& key, const std::string& defaultValue) const;
    std::string Get(const std::string& key, const char* defaultValue) const;
    std::int32_t Get(const std::string& key, std::int32_t defaultValue) const;
    std::int64_t Get(const std::string& key, std::int64_t defaultValue) const;
    float Get(const std::string& key, float defaultValue) const;
    double Get(const std::string& key, double defaultValue) const;
    bool Get(const std::string& key, bool defaultValue) const;

    // Every entry whose change tag is set.
    ValueMap GetUpdate() const;
    // Every entry.
    ValueMap GetAll() const;
    // Clears the change tag of each key's current item and marks it to be
    // written again (with IsUpdate 0); missing keys are skipped.
    void RemoveUpdate(const std::vector<std::string>& keys);
    // The same, but only for keys whose current value still equals the value
    // given (same kind, same value): a key written again meanwhile keeps its
    // tag, so that its newer value goes out with the next upload.
    void RemoveUpdateIfSame(const ValueMap& values);
    // Empties the cache and asks the next cycle to wipe the table.
    void Clear();

    // Stops the loop: a last cycle writes what is pending, then the database
    // is closed. Waits for the loop to end. Once only.
    virtual void Dispose();
    virtual void Dispose(bool dispose);

    // Write cycles completed so far (for tests and benchmarks).
    std::uint64_t CompletedCycles() const;

  private:
    struct State;

    void Put(std::string&& key, DataValue&& value, bool isUpdate);

    std::shared_ptr<State> state_;
};

}  // namespace Qx::Utils::DataSync
