#include "core/csv_table.h"

#include "core/csv_basic_impl.h"

namespace QXGameFramework::CSV {

template class BasicCsvDataObject<CSVPolicy>;
template class BasicCsvTable<CSVPolicy>;

}  // namespace QXGameFramework::CSV
