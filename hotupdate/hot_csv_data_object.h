#pragma once
// HotCSVDataObject: one row of the bootstrap's own CSV table (HotCSVTable) -
// its key, its table's header and its values by column name. The typed
// getters read the strict invariant-culture styles (integer style for ints and
// longs, float style for floats and doubles) and give the caller's default
// when the cell does not parse. Messages go to the platform log at error level.
//
// HotCsvPolicy holds the bootstrap's texts and rules; the record and table code
// is shared with the framework's CSVTable (core/csv_basic_*).
//
// Threading: none; rows are built and read by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/csv_basic_data_object.h"
#include "core/csv_core.h"

namespace TOLVANE::HotUpdate {

struct HotCsvPolicy {
    using CsvQuoteError = QXGameFramework::CSV::CsvQuoteError;

    static constexpr size_t kMinLines = 0;
    static constexpr bool kDuplicateHeaderFails = true;

    static void QuoteError(CsvQuoteError error);
    static void TooFewLines(std::string_view table);
    static void DuplicateHeader(std::string_view table, std::string_view column);
    static void DuplicateColumn(std::string_view table, std::string_view column);
    static void OverlongLine(std::string_view table, size_t lineNumber, size_t cells,
                             size_t headerCells);
    static void MissingRecord(std::string_view table, std::string_view key);
    static void DeleteMissing(std::string_view table, std::string_view key);
    static void AddKeyMismatch(std::string_view table, std::string_view key, std::string_view id);
    static void AddSignatureMismatch(std::string_view table, std::string_view id,
                                     std::string_view recordFormat, std::string_view tableFormat);
    static void AddExisting(std::string_view table, std::string_view key);
    static void SetKeyMismatch(std::string_view table, std::string_view key, std::string_view id);
    static void SetSignatureMismatch(std::string_view table, std::string_view id,
                                     std::string_view recordFormat, std::string_view tableFormat);
    static void ContentEmpty(std::string_view table);
    static void EnumerateEmpty(std::string_view table);

    static void MissingValue(std::string_view id, std::string_view key);
    static void SetMissingValue(std::string_view id, std::string_view key);
    static bool ParseInt(std::string_view text, int& result);
    static bool ParseLong(std::string_view text, std::int64_t& result);
    static bool ParseFloat(std::string_view text, float& result);
    static bool ParseDouble(std::string_view text, double& result);
    static void ParseFailed(std::string_view prefix, std::string_view key, std::string_view value);
};

}  // namespace TOLVANE::HotUpdate

namespace QXGameFramework::CSV {
extern template class BasicCsvDataObject<TOLVANE::HotUpdate::HotCsvPolicy>;
}

namespace TOLVANE::HotUpdate {
using HotCSVDataObject = QXGameFramework::CSV::BasicCsvDataObject<HotCsvPolicy>;
}  // namespace TOLVANE::HotUpdate
