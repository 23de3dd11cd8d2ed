#pragma once
// CSVTable: a table of CSVDataObject records keyed by the first column, read
// from CSV text with CreateTable (at least three non-empty lines: header, and
// for the system's tables a type line and data) and written back with
// GetContent. Errors are logged at error level through the platform log; a
// refused text gives no table (null), except a line with more cells than the
// header, which ends the parse with std::invalid_argument (its message names
// the table, the line and both counts).
//
// Threading: none; a table is built and read by one thread at a time.

#include "core/csv_basic_table.h"
#include "core/csv_data_object.h"

namespace QXGameFramework::CSV {

extern template class BasicCsvTable<CSVPolicy>;
using CSVTable = BasicCsvTable<CSVPolicy>;

}  // namespace QXGameFramework::CSV
