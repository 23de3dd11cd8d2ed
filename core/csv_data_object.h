#pragma once
// CSVDataObject: one record of a CSVTable - its key (first cell), its table's
// header and its values by column name, with typed getters that read any
// invariant-culture number style (Extensions' Try forms) and fall back to the
// caller's default. Missing columns and unreadable numbers are logged with
// QXGFHelper::DebugLog under the tag "CSVDataObject".
//
// CSVPolicy holds the texts and rules of this table model; the shared record
// and table code lives in BasicCsvDataObject / BasicCsvTable.
//
// Threading: none; a record is built and read by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/csv_basic_data_object.h"
#include "core/csv_core.h"

namespace QXGameFramework::CSV {

struct CSVPolicy {
    static constexpr size_t kMinLines = 3;
    static constexpr bool kDuplicateHeaderFails = false;

    static void QuoteError(CsvQuoteError error);
    static void TooFewLines(std::string_view table);
    static void DuplicateHeader(std::string_view table, std::string_view column);
    static void DuplicateColumn(std::string_view table, std::string_view column);
    // A line with more cells than the header ends the parse: raises
    // std::invalid_argument with the table, the line and both counts.
    [[noreturn]] static void OverlongLine(std::string_view table, size_t lineNumber, size_t cells,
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

extern template class BasicCsvDataObject<CSVPolicy>;
using CSVDataObject = BasicCsvDataObject<CSVPolicy>;

}  // namespace QXGameFramework::CSV
