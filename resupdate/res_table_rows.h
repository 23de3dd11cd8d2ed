#pragma once
// ResTableRows: reads the rows of the resource update's configuration tables
// into checked values. A total-table row (a sub-table) and a resource-table
// row (a resource) are taken only when every path they name stays inside
// its folder, every name is a plain file name and the address is http or
// https; a refused row is logged with the reason and gives none. Stateless;
// any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/csv_table.h"

namespace QXGameFrameworkHelper::Download {

class ResTableRows {
  public:
    using Row = QXGameFramework::CSV::CSVDataObject;
    using Table = QXGameFramework::CSV::CSVTable;

    // One sub-table of the total table.
    struct SubTable {
        std::string name;
        int version = 0;
        std::string downUrl;
        std::filesystem::path savePath;
        std::string md5;
        bool isUnzip = false;
        std::string unzipPath;
        bool isDeleAfterUnzip = false;
    };

    // One resource of a resource table.
    struct Resource {
        std::string key;
        std::string name;
        int version = 0;
        std::string downUrl;  // the row's path part
        std::string fileRoot;
        std::string saveFileName;
        std::string md5;
        bool isUnzip = false;
        std::string unzipPath;
        bool isDeleAfterUnzip = false;
    };

    // Every occurrence of `from` in `text` replaced by `to`.
    static std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

    // Rows keyed "int" (the type line) and "Version" are not data rows.
    static bool IsDataKey(std::string_view key);
    // The cell as an integer; 0 when the row is missing or it is no integer.
    static int IntCell(const Table& table, std::string_view key, std::string_view column);
    static int IntValue(const Row& row, std::string_view column);

    // The sub-table of a total-table row, its save path under root.
    static std::optional<SubTable> SubTableRow(const std::filesystem::path& root,
                                               const std::string& key, const Row& row,
                                               bool log = true);
    // The resource of a resource-table row; its unzip folder under root.
    static std::optional<Resource> ResourceRow(const std::filesystem::path& root,
                                               const std::string& key, const Row& row,
                                               bool log = true);
};

}  // namespace QXGameFrameworkHelper::Download
