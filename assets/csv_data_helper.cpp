#include "assets/csv_data_helper.h"

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "assets/asset_manager.h"
#include "assets/asset_settings.h"
#include "assets/path_tools.h"
#include "platform/addressables/addressables.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/log.h"
#include "platform/resources/resources.h"

namespace QXGameFrameworkHelper::CSV {
namespace {

namespace fs = std::filesystem;
using QXGameFramework::AssetHelper::AssetSettings;
using QXGameFramework::AssetHelper::PathTools;

// A name joined to its folder stays under it: it is not absolute and no
// component of it (between either kind of separator) is "..". Sub-folders
// ("sub/items") and dots inside a name ("items..v2") are fine.
bool StaysInFolder(const std::string& name) {
    if (name.empty()) return true;
    if (name.front() == '/' || name.front() == '\\' || fs::path(name).is_absolute()) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (std::string_view(name).substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::unique_ptr<CSVTable> Parse(const std::string& tableName, const std::string& text,
                                bool logErrors) {
    try {
        return CSVTable::CreateTable(tableName, text);
    } catch (const std::exception& e) {
        if (logErrors) platform::Log::Error(e.what());
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<CSVTable> CSVDataHelper::LoadFile(const fs::path& path, bool decrypt,
                                                  bool logErrors) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        platform::Log::Error("Load err" + path.string());
        return nullptr;
    }
    // The size is read before the file: a table past the budget is never
    // read at all.
    const std::uintmax_t size = fs::file_size(path);  // raises on failure
    if (size > AssetSettings::maxTableBytes) {
        platform::Log::Error("Load err" + path.string() + " is larger than the table limit of " +
                             std::to_string(AssetSettings::maxTableBytes) + " bytes");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("CSVDataHelper: cannot open " + path.string());
    // Read once, straight into the text the parser reads; a file that grew
    // since its size was taken is read up to that size.
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw std::runtime_error("CSVDataHelper: cannot read " + path.string());
    text.resize(static_cast<size_t>(in.gcount()));
    in.close();
    if (decrypt)
        PathTools::DecryptFull(
            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return Parse(path.string(), text, logErrors);
}

std::unique_ptr<CSVTable> CSVDataHelper::Load(const std::string& name,
                                              const std::string& fullDirPath, bool decrypt,
                                              const std::string& suffix) {
    if (!StaysInFolder(name + suffix)) {
        platform::Log::Error("CSVDataHelper: refused table name " + name + suffix);
        return nullptr;
    }
    return LoadFile(fs::path(fullDirPath) / (name + suffix), decrypt, true);
}

std::unique_ptr<CSVTable> CSVDataHelper::Load(const std::string& fullPath, bool decrypt) {
    return LoadFile(fs::path(fullPath), decrypt, false);
}

void CSVDataHelper::Save(const CSVTable* table, const std::string& name,
                         const std::string& fullDirPath) {
    if (!table) {
        platform::Log::Error("The table is null.");
        return;
    }
    if (!StaysInFolder(name + suffixCSV)) {
        platform::Log::Error("CSVDataHelper: refused table name " + name);
        return;
    }
    const std::string text = table->GetContent();
    const fs::path path = fullDirPath + "/" + name + suffixCSV;
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("CSVDataHelper: cannot create " + temp.string());
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw std::runtime_error("CSVDataHelper: cannot write " + temp.string());
        }
    }
    fs::rename(temp, path);  // replaces the old file in one step
}

std::unique_ptr<CSVTable> CSVDataHelper::LoadFromResources(const std::string& fileName,
                                                           const std::string& tableName) {
    const std::string name = fileName + "/" + tableName;
    auto asset = platform::Resources::Load<platform::TextAsset>(name);
    if (!asset) {
        platform::Log::Error("CSVDataHelper: no text resource " + name);
        return nullptr;
    }
    return Parse(name, asset->text(), true);
}

std::unique_ptr<CSVTable> CSVDataHelper::LoadFromAssetBundle(const std::string& fileName,
                                                             const std::string& bundleName,
                                                             const std::string& objectName,
                                                             bool ifCache) {
    const std::string name = fileName + "/" + bundleName + "/" + objectName;
    auto asset = QXGameFrameworkHelper::AssetHelper::AssetManager::LoadObject<platform::TextAsset>(
        fileName, bundleName, objectName, ifCache, suffixCSV, false);
    if (!asset) {
        platform::Log::Error("CSVDataHelper: no text asset " + name);
        return nullptr;
    }
    return Parse(name, asset->text(), true);
}

platform::mvvm::Task<std::shared_ptr<CSVTable>> CSVDataHelper::LoadFromAddressable(
    std::string fileName) {
    auto handle = platform::Addressables::LoadAssetAsync<platform::TextAsset>(fileName);
    auto op = handle.OperationState();
    // A named awaiter: the compiler mishandles temporaries in co_await.
    platform::mvvm::WaitUntilAwaiter wait(platform::WaitUntil{[op] { return op->IsDone(); }});
    co_await wait;
    std::string text;
    std::exception_ptr error = handle.OperationException();
    if (handle.Status() == platform::AsyncOperationStatus::Succeeded && handle.Result())
        text = handle.Result()->text();
    else if (!error)
        error = std::make_exception_ptr(std::runtime_error("no text asset at " + fileName));
    platform::Addressables::Release(handle);
    if (error) std::rethrow_exception(error);
    // A text the parser refuses with its own line (too short) completes with
    // no table; an error the parser raises (a line with more cells than the
    // header) faults the task.
    std::shared_ptr<CSVTable> table = CSVTable::CreateTable(fileName, text);
    co_return table;
}

}  // namespace QXGameFrameworkHelper::CSV
