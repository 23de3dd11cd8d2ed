#include "resupdate/res_table_rows.h"

#include "core/extensions.h"
#include "platform/engine/log.h"
#include "resupdate/res_path_guard.h"

namespace QXGameFrameworkHelper::Download {
namespace {

void Skip(bool log, const std::string& key, const std::string& why) {
    if (log) platform::Log::Warning("ResDownloadManager row " + key + " skipped: " + why);
}

// The unzip folder of a row: empty, or a folder under root.
std::optional<std::string> UnzipFolder(const std::filesystem::path& root,
                                       const ResTableRows::Row& row) {
    const std::string given = row.GetValue("UnzipPath");
    if (given.empty()) return std::string();
    auto inside = ResPathGuard::Inside(root, given);
    if (!inside) return std::nullopt;
    return inside->string();
}

}  // namespace

std::string ResTableRows::ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool ResTableRows::IsDataKey(std::string_view key) {
    return key != "int" && key != "Version";
}

int ResTableRows::IntValue(const Row& row, std::string_view column) {
    int value = 0;
    if (!QXGameFramework::Core::Extensions::IntTryParse(row.GetValue(column), value)) return 0;
    return value;
}

int ResTableRows::IntCell(const Table& table, std::string_view key, std::string_view column) {
    if (!table.ContainsKey(key)) return 0;
    return IntValue(*table.GetDataObject(key), column);
}

std::optional<ResTableRows::SubTable> ResTableRows::SubTableRow(const std::filesystem::path& root,
                                                                const std::string& key,
                                                                const Row& row, bool log) {
    SubTable sub;
    sub.name = row.GetValue("Name");
    if (!ResPathGuard::IsPlainName(sub.name)) {
        Skip(log, key, "Name is not a file name");
        return std::nullopt;
    }
    const std::string saveFileName = row.GetValue("SaveFileName");
    if (!ResPathGuard::IsPlainName(saveFileName)) {
        Skip(log, key, "SaveFileName is not a file name");
        return std::nullopt;
    }
    auto folder = ResPathGuard::Inside(root, row.GetValue("SaveRootPath"));
    if (!folder) {
        Skip(log, key, "SaveRootPath leaves the storage folder");
        return std::nullopt;
    }
    sub.savePath = *folder / saveFileName;
    auto unzip = UnzipFolder(root, row);
    if (!unzip) {
        Skip(log, key, "UnzipPath leaves the storage folder");
        return std::nullopt;
    }
    sub.unzipPath = *unzip;
    sub.downUrl = row.GetValue("DownUrl");
    if (!ResPathGuard::IsWebAddress(sub.downUrl)) {
        Skip(log, key, "DownUrl is not http or https");
        return std::nullopt;
    }
    sub.version = IntValue(row, "Version");
    sub.md5 = row.GetValue("Md5");
    sub.isUnzip = IntValue(row, "IsUnzip") != 0;
    sub.isDeleAfterUnzip = IntValue(row, "IsDeleAfterUnzip") != 0;
    return sub;
}

std::optional<ResTableRows::Resource> ResTableRows::ResourceRow(const std::filesystem::path& root,
                                                                const std::string& key,
                                                                const Row& row, bool log) {
    Resource res;
    res.key = key;
    res.name = row.GetValue("Name");
    if (res.name.empty()) {
        Skip(log, key, "no Name");
        return std::nullopt;
    }
    res.saveFileName = row.GetValue("SaveFileName");
    if (!ResPathGuard::IsPlainName(res.saveFileName)) {
        Skip(log, key, "SaveFileName is not a file name");
        return std::nullopt;
    }
    auto unzip = UnzipFolder(root, row);
    if (!unzip) {
        Skip(log, key, "UnzipPath leaves the storage folder");
        return std::nullopt;
    }
    res.unzipPath = *unzip;
    res.version = IntValue(row, "Version");
    res.downUrl = row.GetValue("DownUrl");
    res.fileRoot = row.GetValue("FileRoot");
    res.md5 = row.GetValue("Md5");
    res.isUnzip = IntValue(row, "IsUnzip") != 0;
    res.isDeleAfterUnzip = IntValue(row, "IsDeleAfterUnzip") != 0;
    return res;
}

}  // namespace QXGameFrameworkHelper::Download
