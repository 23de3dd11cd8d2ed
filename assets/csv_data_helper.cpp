#include "assets/csv_data_helper.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "assets/asset_manager.h"
#include "assets/path_tools.h"
#include "platform/addressables/addressables.h"
#include "platform/archives/text_asset.h"
#include "platform/engine/log.h"
#include "platform/resources/resources.h"

namespace QXGameFrameworkHelper::CSV {
namespace {

namespace fs = std::filesystem;

// A name that stays inside its folder: no separator and no "..".
bool IsPlainName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("CSVDataHelper: cannot open " + path.string());
    QXGameFramework::AssetHelper::Bytes bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("CSVDataHelper: cannot read " + path.string());
    in.close();
    if (decrypt) QXGameFramework::AssetHelper::PathTools::DecryptFull(bytes);
    return Parse(path.string(), std::string(bytes.begin(), bytes.end()), logErrors);
}

std::unique_ptr<CSVTable> CSVDataHelper::Load(const std::string& name,
                                              const std::string& fullDirPath, bool decrypt,
                                              const std::string& suffix) {
    if (!IsPlainName(name + suffix)) {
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
    if (!IsPlainName(name)) {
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
    std::shared_ptr<CSVTable> table = CSVTable::CreateTable(fileName, text);
    if (!table) throw std::runtime_error("the table at " + fileName + " cannot be read");
    co_return table;
}

}  // namespace QXGameFrameworkHelper::CSV
