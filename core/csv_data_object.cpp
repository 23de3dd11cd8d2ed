/*
 * Supplies the log wording and number parsing that the shared record and table templates call
 * through their policy parameter. Each report builds one string with Join and hands it to the
 * engine log or the debug log, then returns, so the calling template decides what happens next;
 * the overlong line is the exception and throws. Parsing is passed straight to Extensions, whose
 * bool result tells the caller whether the number was read. No state is kept between calls.
 */
#include "core/csv_data_object.h"

#include <stdexcept>
#include <string>

#include "core/extensions.h"
#include "core/qxgf_helper.h"
#include "platform/engine/log.h"

namespace QXGameFramework::CSV {
namespace {

using Core::Extensions;
using Core::QXGFHelper;

constexpr std::string_view kTag = "CSVDataObject";

// Puts nothing between the parts, so each text must carry its own spaces. The views are read only
// during the call, which lets callers pass temporaries such as std::to_string results.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out.append(p);
    return out;
}

}  // namespace

void CSVPolicy::QuoteError(CsvQuoteError error) {
    switch (error) {
        case CsvQuoteError::StartEven:
            platform::Log::Error("csv字符串开始引号不为奇数");
            // Returns without the closing general line because the cell reader goes on after this
            // error and may report again. For the cell ""a"b it reports StartEven and then NoEnd,
            // which gives three log lines in total.
            return;
        case CsvQuoteError::EndEven:
            platform::Log::Error("FindOddQuotation csv字符串结束引号不为奇数");
            break;
        case CsvQuoteError::NoEnd:
            platform::Log::Error("FindOddQuotation csv 字符串没有引号结束");
            break;
    }
    platform::Log::Error("FindOddQuotation Error");
}

void CSVPolicy::TooFewLines(std::string_view table) {
    // The 3 in the text is written by hand and has to follow kMinLines if that changes.
    platform::Log::Error(Join({"CreateTable err lines.Length < 3 ", table}));
}

void CSVPolicy::DuplicateHeader(std::string_view table, std::string_view column) {
    DuplicateColumn(table, column);
}

void CSVPolicy::DuplicateColumn(std::string_view table, std::string_view column) {
    platform::Log::Error(Join({"CreateTable ", table, " Add key ", column}));
}

void CSVPolicy::OverlongLine(std::string_view table, size_t lineNumber, size_t cells,
                             size_t headerCells) {
    throw std::invalid_argument(
        Join({"CreateTable ", table, " line ", std::to_string(lineNumber), " has ",
              std::to_string(cells), " cells, more than the header's ", std::to_string(headerCells),
              "; no table is created"}));
}

void CSVPolicy::MissingRecord(std::string_view table, std::string_view key) {
    platform::Log::Error(Join({"GetDataObject The table ", table, " not include the key: ", key}));
}

void CSVPolicy::DeleteMissing(std::string_view table, std::string_view key) {
    platform::Log::Error(
        Join({"DeleteDataObject The table ", table, " not include the key: ", key}));
}

void CSVPolicy::AddKeyMismatch(std::string_view table, std::string_view key, std::string_view id) {
    platform::Log::Error(
        Join({table, " AddDataObject 所设对象的主键值与给定主键值不同！设置失败！", key, " ", id}));
}

void CSVPolicy::AddSignatureMismatch(std::string_view table, std::string_view id,
                                     std::string_view recordFormat, std::string_view tableFormat) {
    platform::Log::Error(Join({table, " AddDataObject 所设对象的的签名与表的签名不同！设置失败！",
                               id, " ", recordFormat, " ", tableFormat}));
}

void CSVPolicy::AddExisting(std::string_view table, std::string_view key) {
    platform::Log::Error(
        Join({table, " AddDataObject 表中已经存在主键为 '", key, "' 的对象！设置失败！"}));
}

// The record's own id is accepted but left out of the text, unlike in AddKeyMismatch, which logs
// both values.
void CSVPolicy::SetKeyMismatch(std::string_view table, std::string_view key, std::string_view) {
    platform::Log::Error(
        Join({"SetDataObject ", table, " 所设对象的主键值与给定主键值不同！设置失败！", key}));
}

void CSVPolicy::SetSignatureMismatch(std::string_view table, std::string_view id,
                                     std::string_view recordFormat, std::string_view tableFormat) {
    platform::Log::Error(
        Join({"SetDataObject ", table, " 所设对象的的签名与表的签名不同！设置失败！", id, " ",
              recordFormat, " ", tableFormat}));
}

void CSVPolicy::ContentEmpty(std::string_view table) {
    platform::Log::Warning(
        Join({" GetContent The table ", table, " is empty, retrun key's list."}));
}

// Empty on purpose of the policy's interface: enumerating an empty table logs nothing here,
// whereas ContentEmpty gives a warning.
void CSVPolicy::EnumerateEmpty(std::string_view) {}

void CSVPolicy::MissingValue(std::string_view id, std::string_view key) {
    QXGFHelper::DebugLog(kTag, Join({id, " The data not include value of this key ", key}));
}

void CSVPolicy::SetMissingValue(std::string_view id, std::string_view key) {
    QXGFHelper::DebugLog(kTag, Join({id, " The data not include the key ", key}));
}

bool CSVPolicy::ParseInt(std::string_view text, int& result) {
    return Extensions::IntTryParse(text, result);
}

bool CSVPolicy::ParseLong(std::string_view text, std::int64_t& result) {
    return Extensions::LongTryParse(text, result);
}

bool CSVPolicy::ParseFloat(std::string_view text, float& result) {
    return Extensions::FloatTryParse(text, result);
}

bool CSVPolicy::ParseDouble(std::string_view text, double& result) {
    return Extensions::DoubleTryParse(text, result);
}

void CSVPolicy::ParseFailed(std::string_view prefix, std::string_view key, std::string_view value) {
    // No space is added between prefix and key, so the prefix has to end with its own separator.
    QXGFHelper::DebugLog(kTag, Join({prefix, key, " ", value}));
}

}  // namespace QXGameFramework::CSV
