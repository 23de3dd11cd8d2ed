#include "hotupdate/hot_csv_table.h"

#include "core/csv_basic_impl.h"

namespace QXGameFramework::CSV {

template class BasicCsvDataObject<TOLVANE::HotUpdate::HotCsvPolicy>;
template class BasicCsvTable<TOLVANE::HotUpdate::HotCsvPolicy>;

}  // namespace QXGameFramework::CSV
