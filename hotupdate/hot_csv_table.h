#pragma once
// HotCSVTable: the bootstrap's own CSV table (the hot-update configuration),
// the framework's CSV format and table model with these differences: a text
// of any number of lines is accepted, a header naming a column twice refuses
// the table, and the messages are the bootstrap's. A refused text gives no
// table (null) after an error line.
//
// Threading: none; the bootstrap uses it on the main thread.

#include "core/csv_basic_table.h"
#include "hotupdate/hot_csv_data_object.h"

namespace QXGameFramework::CSV {
extern template class BasicCsvTable<TOLVANE::HotUpdate::HotCsvPolicy>;
}

namespace TOLVANE::HotUpdate {
using HotCSVTable = QXGameFramework::CSV::BasicCsvTable<HotCsvPolicy>;
}  // namespace TOLVANE::HotUpdate
