#include "hotupdate/hot_csv_data_object.h"

#include <exception>
#include <string>

#include "core/extensions.h"
#include "platform/engine/log.h"

namespace TOLVANE::HotUpdate {
namespace {

using QXGameFramework::Core::Extensions;

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out.append(p);
    return out;
}

template <class T, class Parse>
bool ParseOrFalse(Parse parse, std::string_view text, T& result) {
    try {
        result = parse(text);
        return true;
    } catch (const std::exception&) {
        result = 0;
        return false;
    }
}

}  // namespace

void HotCsvPolicy::QuoteError(CsvQuoteError error) {
    switch (error) {
        case CsvQuoteError::StartEven:
            platform::Log::Error("csv字符串开始引号不为奇数");
            break;
        case CsvQuoteError::EndEven:
            platform::Log::Error("csv字符串结束引号不为奇数");
            break;
        case CsvQuoteError::NoEnd:
            platform::Log::Error("csv 字符串没有引号结束");
            break;
    }
    platform::Log::Error("FindOddQuotation Error");
}

void HotCsvPolicy::TooFewLines(std::string_view) {}

void HotCsvPolicy::DuplicateHeader(std::string_view table, std::string_view column) {
    platform::Log::Error(Join({"CreateTable ", table, " the header names the column '", column,
                               "' twice; no table is created"}));
}

void HotCsvPolicy::DuplicateColumn(std::string_view table, std::string_view column) {
    DuplicateHeader(table, column);
}

void HotCsvPolicy::OverlongLine(std::string_view table, size_t lineNumber, size_t cells,
                                size_t headerCells) {
    platform::Log::Error(Join({"CreateTable ", table, " line ", std::to_string(lineNumber), " has ",
                               std::to_string(cells), " cells, more than the header's ",
                               std::to_string(headerCells), "; no table is created"}));
}

void HotCsvPolicy::MissingRecord(std::string_view, std::string_view key) {
    platform::Log::Error(Join({"The table not include data of this key.", key}));
}

void HotCsvPolicy::DeleteMissing(std::string_view, std::string_view) {
    platform::Log::Error("The table not include the key.");
}

void HotCsvPolicy::AddKeyMismatch(std::string_view, std::string_view, std::string_view) {
    platform::Log::Error("所设对象的主键值与给定主键值不同！设置失败！");
}

void HotCsvPolicy::AddSignatureMismatch(std::string_view, std::string_view, std::string_view,
                                        std::string_view) {
    platform::Log::Error("所设对象的的签名与表的签名不同！设置失败！");
}

void HotCsvPolicy::AddExisting(std::string_view table, std::string_view key) {
    platform::Log::Error(Join({"表中已经存在主键为 ", table, " ", key, " 的对象！设置失败！"}));
}

void HotCsvPolicy::SetKeyMismatch(std::string_view table, std::string_view key,
                                  std::string_view id) {
    AddKeyMismatch(table, key, id);
}

void HotCsvPolicy::SetSignatureMismatch(std::string_view table, std::string_view id,
                                        std::string_view recordFormat,
                                        std::string_view tableFormat) {
    AddSignatureMismatch(table, id, recordFormat, tableFormat);
}

void HotCsvPolicy::ContentEmpty(std::string_view) {
    platform::Log::Warning(
        "The table is empty, fuction named 'GetContent()' will just retrun key's list.");
}

void HotCsvPolicy::EnumerateEmpty(std::string_view) {
    platform::Log::Warning("The table is empty.");
}

void HotCsvPolicy::MissingValue(std::string_view, std::string_view) {
    platform::Log::Error("The data not include value of this key.");
}

void HotCsvPolicy::SetMissingValue(std::string_view, std::string_view) {
    platform::Log::Error("The data not include the key.");
}

bool HotCsvPolicy::ParseInt(std::string_view text, int& result) {
    return ParseOrFalse([](std::string_view s) { return Extensions::IntParse(s); }, text, result);
}

bool HotCsvPolicy::ParseLong(std::string_view text, std::int64_t& result) {
    return ParseOrFalse([](std::string_view s) { return Extensions::LongParse(s); }, text, result);
}

bool HotCsvPolicy::ParseFloat(std::string_view text, float& result) {
    return ParseOrFalse([](std::string_view s) { return Extensions::FloatParse(s); }, text, result);
}

bool HotCsvPolicy::ParseDouble(std::string_view text, double& result) {
    return ParseOrFalse([](std::string_view s) { return Extensions::DoubleParse(s); }, text,
                        result);
}

void HotCsvPolicy::ParseFailed(std::string_view, std::string_view, std::string_view) {}

}  // namespace TOLVANE::HotUpdate
