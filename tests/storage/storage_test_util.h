#pragma once
// Helpers of the storage tests: the table read back with a connection of
// its own, and waits on the store's loop (by its cycle count, never by time).

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "storage/data_value.h"
#include "storage/store_utils.h"

namespace storagetest {

using Qx::Utils::Bytes;
using Qx::Utils::DataValue;

struct Row {
    std::int64_t type = 0;
    DataValue value;  // the cell of the kind's column
    std::int64_t isUpdate = 0;
};

// A connection of the test's own; closed with the object. It waits for a
// lock that the store's loop holds while it writes.
class Db {
  public:
    explicit Db(const std::filesystem::path& file) {
        if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }

    void Exec(const std::string& sql) const {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(m + " in " + sql);
        }
    }
    // The first column of the first row as text ("" when none).
    std::string Scalar(const std::string& sql) const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        std::string out;
        if (s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
    std::map<std::string, Row> Rows(const std::string& table = "data_sync") const {
        std::map<std::string, Row> rows;
        sqlite3_stmt* s = nullptr;
        std::string sql = "SELECT Key, Type, Long, Double, String, Bytes, IsUpdate FROM " + table;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        while (sqlite3_step(s) == SQLITE_ROW) {
            Row r;
            r.type = sqlite3_column_int64(s, 1);
            r.isUpdate = sqlite3_column_int64(s, 6);
            if (r.type >= 1 && r.type <= 3) r.value = std::int64_t{sqlite3_column_int64(s, 2)};
            if (r.type == 4 || r.type == 5) r.value = sqlite3_column_double(s, 3);
            if (r.type == 6)
                r.value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
            if (r.type == 7 && sqlite3_column_type(s, 5) == SQLITE_BLOB) {
                auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 5));
                r.value = Bytes(p, p + sqlite3_column_bytes(s, 5));
            }
            rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = r;
        }
        sqlite3_finalize(s);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Runs the store's Init routine to its end, one advance per pseudo-frame.
template <class Store>
void InitStore(Store& store, const std::filesystem::path& file,
               const std::string& table = "data_sync") {
    auto wait = store.Init(file.string(), table);
    while (wait.MoveNext()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits until `cycles` more write cycles than now have completed, so that a
// whole cycle started after the call (and everything set before it is
// written).
inline void WaitCycles(const Qx::Utils::DataSync::StoreUtils<>& store, int cycles = 2) {
    auto target = store.CompletedCycles() + static_cast<std::uint64_t>(cycles);
    while (store.CompletedCycles() < target)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace storagetest
