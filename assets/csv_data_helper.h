#pragma once
// CSVDataHelper: reads CSV data tables from a file (optionally scrambled over
// its whole length with the archive key), a file by full path, the engine's
// built-in resources, a packed archive through AssetManager and the
// addressable-asset system, and writes a table back to a file. A table is
// named by where it came from: the file's full path; fileName + "/" +
// tableName for resources; fileName + "/" + bundleName + "/" + objectName
// for archives; the address for addressable assets. Files are UTF-8; a
// byte-order mark is kept and reaches the parser. Tables inside archives,
// resources and addressable assets are plain text.
//
// The table parser logs its own refusals and raises on a line with more
// cells than the header. Of the two file loads, the one by folder and name
// logs what the parse raises and returns nothing; the one by full path returns
// nothing without a line. The resource and archive loads log it too; the
// addressable load faults with it. A file is read once, under the size
// budget AssetSettings::maxTableBytes; a larger one is not read and gives
// nothing, with a "Load err" line. A table name (the name of Load by folder
// and of Save) is joined to the folder, so it may name a sub-folder; an
// absolute name or one with a ".." component is refused with an error line:
// it would leave the folder. Save writes a temporary file and
// renames it over the old one, so a failed save never leaves half a table;
// it never scrambles. File-system errors reach the caller.
//
// Threading: main thread; a component singleton without state.

#include <filesystem>
#include <memory>
#include <string>

#include "core/csv_table.h"
#include "core/mono_singleton.h"
#include "platform/mvvm/task.h"

namespace QXGameFrameworkHelper::CSV {

using QXGameFramework::CSV::CSVTable;

class CSVDataHelper : public QXGameFramework::Core::MonoSingleton<CSVDataHelper> {
  public:
    static constexpr const char* suffixCSV = ".csv";

    // The table of the file fullDirPath / (name + suffix), or null ("Load err"
    // + path when there is no such file).
    std::unique_ptr<CSVTable> Load(const std::string& name, const std::string& fullDirPath,
                                   bool decrypt, const std::string& suffix = suffixCSV);
    // The table of the file fullPath, or null.
    std::unique_ptr<CSVTable> Load(const std::string& fullPath, bool decrypt);
    // Writes the table to fullDirPath + "/" + name + ".csv" ("The table is
    // null." for no table).
    void Save(const CSVTable* table, const std::string& name, const std::string& fullDirPath);
    // The table of the built-in text resource fileName + "/" + tableName.
    std::unique_ptr<CSVTable> LoadFromResources(const std::string& fileName,
                                                const std::string& tableName);
    // The table of the archive's text asset objectName (".csv").
    std::unique_ptr<CSVTable> LoadFromAssetBundle(const std::string& fileName,
                                                  const std::string& bundleName,
                                                  const std::string& objectName, bool ifCache);

    // Completes with the table of the addressable text asset at address
    // fileName, or with null when the parser refuses the text with its own
    // line; faults when the load fails or the parser raises. The load handle
    // is released on every path.
    platform::mvvm::Task<std::shared_ptr<CSVTable>> LoadFromAddressable(std::string fileName);

  private:
    std::unique_ptr<CSVTable> LoadFile(const std::filesystem::path& path, bool decrypt,
                                       bool logErrors);
};

}  // namespace QXGameFrameworkHelper::CSV
