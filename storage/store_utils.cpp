#include "storage/store_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/extensions.h"
#include "platform/engine/file_aside.h"
#include "platform/engine/log.h"
#include "storage/sqlite_helper.h"

namespace Qx::Utils::DataSync {

using QXGameFramework::Core::ConvertibleValue;
using QXGameFramework::Core::Extensions;
using Sqlite::SqliteDataEntity;
using Sqlite::SqliteHelper;

// Everything the caller's thread and the loop share; the loop and Init's
// routine hold it too, so it outlives the store object if need be.
struct StoreUtils<void>::State {
    StoreMap _data;
    std::string _path;
    std::string _table;
    std::atomic<bool> _clear{false};
    std::atomic<bool> _start{false};
    std::atomic<bool> _init{false};
    std::atomic<bool> _disposed{false};
    std::atomic<bool> loopStarted{false};
    std::atomic<std::uint64_t> cycles{0};

    // Clear and the cycle's test of _clear with its take are one critical section.
    std::mutex cycleMutex;
    // The loop's pause, cut short by Dispose.
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopRequested = false;  // guarded by wakeMutex
    std::thread loop;

    // Where the loop stands with its table.
    enum class Table {
        Open,    // loaded: every cycle writes, a failed write is tried again
        Locked,  // another connection held the file at the load: each cycle loads again
        Lost,    // no table can be had: the store keeps to its cache
    };

    void Loop();
    // Loads the table (creating it when absent) into the cache: at the start
    // each row replaces what is cached under its key; at a later cycle
    // (`late`) only keys without an entry take their row, what was set or
    // cleared meanwhile being newer. A damaged file is read as far as it can
    // be and rebuilt.
    Table Load(SqliteHelper& db, bool late);
    // One write cycle; `table` moves to Open once a locked table loads, and
    // to Lost when the database is lost for good.
    void RunCycle(SqliteHelper& db, Table& table);
    // Moves the damaged file aside and writes the whole cache to a fresh
    // table in its place; false when that failed (the store then keeps to
    // its cache).
    bool Rebuild(SqliteHelper& db);
};

namespace {

// An entry a cycle took, with a view of its key read while the walk had the
// entry at hand: ordering the entries then reads their key texts alone.
struct TakenEntry {
    explicit TakenEntry(const StoreMap::EntryPtr& e) : entry(e), key(e->Key) {}
    StoreMap::EntryPtr entry;
    std::string_view key;
};
// The entries a cycle took, in the order the walk met them.
using Taken = std::vector<TakenEntry>;

// A taken entry with the eight bytes of its key that follow the prefix all
// taken keys share, read as one number (zeros past the key's end).
struct Ordered {
    std::uint64_t head;
    const TakenEntry* taken;
};

// Orders the entries by head: a byte-wise radix sort, which is stable, skips
// the bytes that every head shares and compares no key text. Equal heads
// are then ordered by their keys.
void SortByHead(std::vector<Ordered>& entries) {
    if (entries.size() < 2) return;
    std::vector<Ordered> scratch(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> count{};
        for (const auto& e : entries) ++count[(e.head >> shift) & 0xff];
        if (count[(entries.front().head >> shift) & 0xff] == entries.size()) continue;
        size_t at = 0;
        for (auto& c : count) at += std::exchange(c, at);
        for (const auto& e : entries) scratch[count[(e.head >> shift) & 0xff]++] = e;
        entries.swap(scratch);
    }
    for (auto run = entries.begin(); run != entries.end();) {
        auto end =
            std::find_if(run, entries.end(), [&](const Ordered& e) { return e.head != run->head; });
        if (end - run > 1)
            std::sort(run, end, [](const Ordered& a, const Ordered& b) {
                return a.taken->key < b.taken->key;
            });
        run = end;
    }
}

// The taken pairs as the database writes them, in key order: the table's
// key index takes rows in order several times faster than in the cache's
// hash order. The items are immutable and the list holds them, so nothing
// is copied.
SqliteHelper::ValueRefs Values(const Taken& taken) {
    const std::string_view first = taken.empty() ? std::string_view() : taken.front().key;
    size_t common = first.size();
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < taken.size(); ++i) {
        // The key texts lie all over the heap: fetched a few keys ahead.
        if (i + kAhead < taken.size()) __builtin_prefetch(taken[i + kAhead].key.data());
        const std::string_view key = taken[i].key;
        common = std::min(common, key.size());
        common = static_cast<size_t>(
            std::mismatch(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(common),
                          first.begin())
                .first -
            key.begin());
    }
    std::vector<Ordered> entries;
    entries.reserve(taken.size());
    for (const auto& t : taken) {
        std::uint64_t head = 0;
        for (size_t i = 0; i < 8; ++i) {
            const size_t at = common + i;
            head = (head << 8) | (at < t.key.size() ? static_cast<unsigned char>(t.key[at]) : 0u);
        }
        entries.push_back({head, &t});
    }
    SortByHead(entries);
    SqliteHelper::ValueRefs out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        out.emplace_back(&e.taken->entry->Key, &e.taken->entry->Item.Data);
    return out;
}

// Marks the taken items of the keys to be written again.
void Remark(const Taken& taken, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::unordered_set<std::string_view> failed(keys.begin(), keys.end());
    for (const auto& [entry, key] : taken)
        if (failed.count(key)) entry->Item.Store = true;
}

void RemarkAll(const Taken& taken) {
    for (const auto& t : taken) t.entry->Item.Store = true;
}

// The table can hold the entry's value: not null, another kind, a NaN, or a
// text or byte array past SQLite's length limit (SqliteHelper::CanHold).
bool Holdable(const StoreMap::EntryPtr& entry, size_t rowTextLimit) {
    return SqliteHelper::CanHold(entry->Key, entry->Item.Data, rowTextLimit);
}

std::vector<std::string> Keys(const Taken& taken) {
    std::vector<std::string> keys;
    keys.reserve(taken.size());
    for (const auto& t : taken) keys.push_back(t.entry->Key);
    return keys;
}

// Moves a damaged database file aside (platform::MoveAside: FILE.damaged,
// FILE.damaged-2, ...) together with its journal files, kept beside it so
// that the old file opens with them for recovery (a journal left behind
// would be played into the fresh file).
std::optional<std::filesystem::path> MoveDatabaseAside(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const auto aside = platform::MoveAside(file);
    if (!aside) return std::nullopt;
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path from = file, to = *aside;
        from += suffix, to += suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, to, ec);
        if (ec) fs::remove(from, ec);
    }
    return aside;
}

// The store never switches its file to write-ahead logging, so a "-wal" file
// beside a database whose header says rollback journal (file format versions
// 1) is another database's: SQLite would read that log's pages in place of
// the file's own. It is moved aside with its "-shm" index before the file is
// opened (kept as FILE-wal.damaged ..., as damaged files are), with one error
// line. A file in WAL mode, too short or no database is left as it is.
void SetAsideStrayWal(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path wal = file;
    wal += "-wal";
    if (!fs::exists(wal, ec)) return;
    char header[20] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(header, sizeof header)) return;
    }
    if (std::string_view(header, 16) != std::string_view("SQLite format 3\0", 16) ||
        header[18] != 1 || header[19] != 1)
        return;
    std::string kept;
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = file;
        from += suffix;
        if (!fs::exists(from, ec)) continue;
        const auto aside = platform::MoveAside(from);
        kept += (kept.empty() ? "" : ", ") +
                (aside ? "kept as " + aside->string() : from.string() + " cannot be moved");
    }
    platform::Log::Error("StoreUtils the database " + file.string() +
                         " uses a rollback journal: the write-ahead log beside it is another "
                         "database's and is not read (" +
                         kept + ")");
}

}  // namespace

void StoreUtils<void>::State::Loop() {
    SqliteHelper db;
    Table table = Table::Lost;
    try {
        SetAsideStrayWal(_path);
        // Without a connection nothing loads, and nothing is tried again.
        const bool connected = db.Connect(_path);
        table = Load(db, false);
        if (!connected) table = Table::Lost;
    } catch (const std::exception& e) {
        // Whatever fails, the load ends so that Init's wait ends (with what was read).
        platform::Log::Error(std::string("StoreUtils load ") + e.what());
    }
    _start = !_disposed;
    _init = true;
    for (;;) {
        bool last;
        {
            std::lock_guard lock(wakeMutex);
            last = stopRequested || !_start;
        }
        try {
            RunCycle(db, table);
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("StoreUtils cycle ") + e.what());
        }
        cycles.fetch_add(1);
        if (last) break;
        std::unique_lock lock(wakeMutex);
        wake.wait_for(lock, std::chrono::milliseconds(STORE_TASK_INTERVAL),
                      [this] { return stopRequested; });
    }
    db.Dispose();
}

StoreUtils<void>::State::Table StoreUtils<void>::State::Load(SqliteHelper& db, bool late) {
    std::vector<SqliteDataEntity> rows;
    const bool created =
        db.InitTable(_table, SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType);
    bool read = false;
    if (created || !(db.IsLocked() || db.IsDamaged())) {
        rows = db.GetAllData();
        read = db.LastFailure() == SQLITE_OK;
    }
    if (!read && db.IsLocked() && !db.IsDamaged()) {
        // No damage: the rows are read once the other connection lets go.
        if (!late)
            platform::Log::Error("StoreUtils the database " + _path +
                                 " is locked by another connection: it is loaded at a later "
                                 "cycle, and what is set meanwhile waits for it");
        return Table::Locked;
    }
    if (db.IsDamaged()) {
        // Past the first page that fails, whatever can still be read.
        auto more = db.GetAllReadableData();
        rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    }
    // The tags of the rows, as they were read.
    std::unordered_set<std::string> tagged;
    for (const auto& row : rows) {
        const auto* tag = row.KV.at(std::string(SqliteDataEntity::TAG_IsUpdate)).As<std::int64_t>();
        if (tag && *tag == 1) tagged.insert(row.Key());
    }
    auto values = SqliteHelper::FormatDic(rows);
    {
        // A Clear meanwhile wipes the table at this cycle: its rows are not cached.
        std::unique_lock lock(cycleMutex, std::defer_lock);
        if (late) lock.lock();
        if (!late || !_clear) {
            for (auto& [key, value] : values) {
                const bool update = tagged.count(key) > 0;
                if (!late)
                    _data.Put(std::string(key), std::move(value), update, false);
                else
                    _data.Insert(std::string(key), std::move(value), update, false);
            }
        }
    }
    if (db.IsDamaged()) return Rebuild(db) ? Table::Open : Table::Lost;
    return created && read ? Table::Open : Table::Lost;
}

bool StoreUtils<void>::State::Rebuild(SqliteHelper& db) {
    db.Close();
    const auto aside = MoveDatabaseAside(_path);
    if (!aside) {
        platform::Log::Error("StoreUtils the database " + _path +
                             " is damaged and cannot be moved aside; the store keeps to its cache");
        return false;
    }
    if (!db.Connect(_path) ||
        !db.InitTable(_table, SqliteDataEntity::DB_ValueName, SqliteDataEntity::DB_ValueType)) {
        platform::Log::Error("StoreUtils the database " + _path + " is damaged (kept as " +
                             aside->string() + ") and no fresh one can be made there");
        return false;
    }
    // Every entry goes to the fresh table, with its tag; a pending wipe has
    // nothing left to wipe.
    Taken tagged, raw;
    {
        std::lock_guard lock(cycleMutex);
        _clear = false;
        // What the table cannot hold stays in the cache only.
        const size_t limit = db.RowTextLimit();
        _data.ForEach([&](const StoreMap::EntryPtr& entry) {
            entry->Item.Store = false;
            if (Holdable(entry, limit)) (entry->Item.Update ? tagged : raw).emplace_back(entry);
        });
    }
    const auto failedTagged = db.InsertOrUpdateDataDic(Values(tagged), true, BATCH_COUNT);
    const auto failedRaw = db.InsertOrUpdateDataDic(Values(raw), false, BATCH_COUNT);
    if (db.IsDamaged()) {
        platform::Log::Error("StoreUtils the database " + _path + " is damaged (kept as " +
                             aside->string() +
                             ") and so is the fresh one; the store keeps to its cache");
        return false;
    }
    Remark(tagged, failedTagged);
    Remark(raw, failedRaw);
    platform::Log::Error("StoreUtils the database " + _path + " was damaged: kept as " +
                         aside->string() + ", rebuilt from the " +
                         std::to_string(tagged.size() + raw.size()) + " cached entries");
    return true;
}

void StoreUtils<void>::State::RunCycle(SqliteHelper& db, Table& table) {
    // Until a locked table has loaded, every entry keeps its persist flag
    // (and a Clear its wipe) for the cycle that can write them.
    if (table == Table::Locked && (table = Load(db, true)) == Table::Locked) return;
    bool wipe;
    // A value the table cannot hold (`gone`) lives in the cache only; the row
    // of its key goes, so that no older value comes back in its place after a
    // restart (after a wipe there is none). It is told apart in the walk,
    // while the entry is at hand.
    Taken tagged, raw, gone;
    const size_t limit = db.RowTextLimit();
    {
        std::lock_guard lock(cycleMutex);
        wipe = _clear.exchange(false);
        // Store is taken before Update is read: an item whose tag is cleared
        // meanwhile is marked again and rewritten by the next cycle.
        _data.ForEach([&](const StoreMap::EntryPtr& entry) {
            StoreItem& item = entry->Item;
            if (!item.Store.exchange(false)) return;
            if (!Holdable(entry, limit))
                gone.emplace_back(entry);
            else
                (item.Update ? tagged : raw).emplace_back(entry);
        });
    }
    if (!wipe && tagged.empty() && raw.empty() && gone.empty()) return;
    const bool open = table == Table::Open;
    std::vector<std::string> failedTagged, failedRaw;
    bool removed = true;
    auto write = [&] {
        if (!tagged.empty())
            failedTagged = db.InsertOrUpdateDataDic(Values(tagged), true, BATCH_COUNT);
        if (!raw.empty()) failedRaw = db.InsertOrUpdateDataDic(Values(raw), false, BATCH_COUNT);
        if (!wipe && !gone.empty()) removed = db.RemoveValuesForKeys(Keys(gone));
    };
    if (wipe) {
        // The wipe and the rewrite commit together: a crash between them
        // cannot lose values set after the Clear.
        bool ok = db.RunInTransaction([&] {
            if (!db.ClearAll()) return false;
            write();
            return true;
        });
        if (open && db.IsDamaged()) {
            table = Rebuild(db) ? Table::Open : Table::Lost;
            return;
        }
        if (!ok) {
            if (open) {
                _clear = true;
                RemarkAll(tagged);
                RemarkAll(raw);
                RemarkAll(gone);
            }
            return;
        }
    } else {
        write();
        if (open && db.IsDamaged()) {
            table = Rebuild(db) ? Table::Open : Table::Lost;
            return;
        }
    }
    // Without a database there is nothing to retry into: the failures are logged once.
    if (open) {
        Remark(tagged, failedTagged);
        Remark(raw, failedRaw);
        if (!removed) RemarkAll(gone);
    }
}

// ---------------------------------------------------------------- lifecycle --

StoreUtils<void>::StoreUtils() : state_(std::make_shared<State>()) {}

StoreUtils<void>::~StoreUtils() {
    Dispose(false);
}

namespace {

platform::Routine Completed() {
    co_return;
}

platform::Routine WaitUntilSet(std::shared_ptr<const std::atomic<bool>> flag) {
    while (!flag->load()) co_yield nullptr;
}

}  // namespace

platform::Routine StoreUtils<void>::Init(const std::string& path, const std::string& table) {
    auto& s = *state_;
    if (s._init || s._disposed) return Completed();
    if (!s.loopStarted.exchange(true)) {
        s._path = path;
        s._table = table;
        s.loop = std::thread([state = state_] { state->Loop(); });
    }
    // The flag, kept alive by the state that owns it.
    return WaitUntilSet(std::shared_ptr<const std::atomic<bool>>(state_, &state_->_init));
}

bool StoreUtils<void>::IsInit() const {
    return state_->_init;
}

void StoreUtils<void>::Dispose() {
    Dispose(true);
}

void StoreUtils<void>::Dispose(bool) {
    auto& s = *state_;
    if (s._disposed.exchange(true)) return;
    s._start = false;
    {
        std::lock_guard lock(s.wakeMutex);
        s.stopRequested = true;
    }
    s.wake.notify_all();
    if (s.loop.joinable()) {
        if (s.loop.get_id() == std::this_thread::get_id())
            s.loop.detach();
        else
            s.loop.join();
    }
}

std::uint64_t StoreUtils<void>::CompletedCycles() const {
    return state_->cycles;
}

// ------------------------------------------------------------------ writing --

void StoreUtils<void>::Put(std::string&& key, DataValue&& value, bool isUpdate) {
    state_->_data.Put(std::move(key), std::move(value), isUpdate, true);
}

void StoreUtils<void>::Set(std::string key, std::string value, bool isUpdate) {
    Put(std::move(key), std::move(value), isUpdate);
}
void StoreUtils<void>::Set(std::string key, const char* value, bool isUpdate) {
    Put(std::move(key), DataValue(value), isUpdate);
}
void StoreUtils<void>::Set(std::string key, std::int32_t value, bool isUpdate) {
    Put(std::move(key), value, isUpdate);
}
void StoreUtils<void>::Set(std::string key, std::int64_t value, bool isUpdate) {
    Put(std::move(key), value, isUpdate);
}
void StoreUtils<void>::Set(std::string key, float value, bool isUpdate) {
    Put(std::move(key), value, isUpdate);
}
void StoreUtils<void>::Set(std::string key, double value, bool isUpdate) {
    Put(std::move(key), value, isUpdate);
}
void StoreUtils<void>::Set(std::string key, bool value, bool isUpdate) {
    Put(std::move(key), value, isUpdate);
}

void StoreUtils<void>::Save(const ValueMap& dic, bool isUpdate) {
    for (const auto& [key, value] : dic) Put(std::string(key), DataValue(value), isUpdate);
}

void StoreUtils<void>::RemoveUpdate(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        if (auto item = state_->_data.Find(key)) {
            item->Update = false;
            item->Store = true;
        }
    }
}

void StoreUtils<void>::RemoveUpdateIfSame(const ValueMap& values) {
    for (const auto& [key, value] : values) {
        auto item = state_->_data.Find(key);
        if (item && item->Data == value) {
            item->Update = false;
            item->Store = true;
        }
    }
}

void StoreUtils<void>::Clear() {
    std::lock_guard lock(state_->cycleMutex);
    state_->_data.Clear();
    state_->_clear = true;
}

ValueMap StoreUtils<void>::GetUpdate() const {
    ValueMap out;
    state_->_data.ForEach([&](const StoreMap::EntryPtr& entry) {
        if (entry->Item.Update) out.emplace(entry->Key, entry->Item.Data);
    });
    return out;
}

ValueMap StoreUtils<void>::GetAll() const {
    ValueMap out;
    state_->_data.ForEach(
        [&](const StoreMap::EntryPtr& entry) { out.emplace(entry->Key, entry->Item.Data); });
    return out;
}

// ------------------------------------------------------------------ reading --

namespace {

// The value as the core's convertible kinds; nullopt for byte arrays and JSON
// nodes, which convert to no number or bool.
std::optional<ConvertibleValue> Convertible(const DataValue& v) {
    return std::visit(
        [](const auto& x) -> std::optional<ConvertibleValue> {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<V, Bytes> || std::is_same_v<V, nlohmann::json>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<V, std::monostate>) {
                return ConvertibleValue();
            } else {
                return ConvertibleValue(x);
            }
        },
        v.Get());
}

// Nearest integer, halves to even; nullopt outside the 64-bit range.
std::optional<std::int64_t> RoundToInt64(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::nullopt;
    double r = std::nearbyint(v);  // the default rounding mode: to nearest, ties to even
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> ToInt64(const DataValue& v) {
    if (v.IsNull()) return 0;
    if (const auto* s = v.As<std::string>()) return Extensions::LongParse(*s);
    if (const auto* b = v.As<bool>()) return *b ? 1 : 0;
    if (const auto* f = v.As<float>()) return RoundToInt64(*f);
    if (const auto* d = v.As<double>()) return RoundToInt64(*d);
    if (const auto* u = v.As<std::uint64_t>()) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(*u);
    }
    return std::visit(
        [](const auto& x) -> std::optional<std::int64_t> {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<V>) return static_cast<std::int64_t>(x);
            return std::nullopt;
        },
        v.Get());
}

std::optional<double> ToDouble(const DataValue& v) {
    if (v.IsNull()) return 0.0;
    if (const auto* s = v.As<std::string>()) return Extensions::DoubleParse(*s);
    if (const auto* b = v.As<bool>()) return *b ? 1.0 : 0.0;
    return std::visit(
        [](const auto& x) -> std::optional<double> {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<V>) return static_cast<double>(x);
            return std::nullopt;
        },
        v.Get());
}

template <class R, class F>
R Converted(const StoreMap& data, const std::string& key, R defaultValue, const char* kind,
            F&& convert) {
    auto item = data.Find(key);
    if (!item) return defaultValue;
    try {
        if (std::optional<R> r = convert(item->Data)) return *r;
    } catch (const std::exception&) {
        // a text that does not parse, a number outside the target's range
    }
    platform::Log::Error(std::string("store get ") + kind + " err, key: " + key +
                         ", defaultValue: " + DataValue(defaultValue).Text());
    return defaultValue;
}

}  // namespace

std::string StoreUtils<void>::Get(const std::string& key, const std::string& defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "string",
                     [](const DataValue& v) { return std::optional<std::string>(v.Text()); });
}

std::string StoreUtils<void>::Get(const std::string& key, const char* defaultValue) const {
    return Get(key, std::string(defaultValue ? defaultValue : ""));
}

std::int32_t StoreUtils<void>::Get(const std::string& key, std::int32_t defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "int",
                     [](const DataValue& v) -> std::optional<std::int32_t> {
                         auto c = Convertible(v);
                         if (!c) return std::nullopt;
                         return Extensions::ConvertToInt32(*c);
                     });
}

std::int64_t StoreUtils<void>::Get(const std::string& key, std::int64_t defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "long", ToInt64);
}

float StoreUtils<void>::Get(const std::string& key, float defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "float",
                     [](const DataValue& v) -> std::optional<float> {
                         auto c = Convertible(v);
                         if (!c) return std::nullopt;
                         return Extensions::ConvertToSingle(*c);
                     });
}

double StoreUtils<void>::Get(const std::string& key, double defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "double", ToDouble);
}

bool StoreUtils<void>::Get(const std::string& key, bool defaultValue) const {
    return Converted(state_->_data, key, defaultValue, "bool",
                     [](const DataValue& v) -> std::optional<bool> {
                         auto c = Convertible(v);
                         if (!c) return std::nullopt;
                         return Extensions::ConvertToBoolean(*c);
                     });
}

}  // namespace Qx::Utils::DataSync
