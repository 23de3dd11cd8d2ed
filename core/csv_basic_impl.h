#pragma once
// Member definitions of BasicCsvDataObject and BasicCsvTable. Included only by
// the source files that instantiate a table model (csv_table.cpp,
// hot_csv_table.cpp); everyone else uses the explicit instantiations.

#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>

#include "core/csv_basic_data_object.h"
#include "core/csv_basic_table.h"
#include "core/csv_core.h"

namespace QXGameFramework::CSV {

// ---------------------------------------------------------------- record --

template <class Policy>
BasicCsvDataObject<Policy>::BasicCsvDataObject(std::string major, AttributeMap atrributeDic,
                                               KeyList allKeys)
    : major_(std::move(major)),
      allKeys_(allKeys ? std::move(allKeys) : std::make_shared<const std::vector<std::string>>()),
      count_(atrributeDic.size()) {
    std::vector<std::string> names;
    std::vector<std::string_view> values;
    names.reserve(atrributeDic.size());
    values.reserve(atrributeDic.size());
    for (const auto& [name, value] : atrributeDic) {
        names.push_back(name);
        values.push_back(value);
    }
    names_ = std::make_shared<const std::vector<std::string>>(std::move(names));
    StoreValues(values);
}

template <class Policy>
BasicCsvDataObject<Policy>::BasicCsvDataObject(std::string major, AttributeMap atrributeDic,
                                               std::vector<std::string> allKeys)
    : BasicCsvDataObject(std::move(major), std::move(atrributeDic),
                         std::make_shared<const std::vector<std::string>>(std::move(allKeys))) {}

template <class Policy>
BasicCsvDataObject<Policy>::BasicCsvDataObject(std::string major, NameList names,
                                               std::span<const std::string_view> values,
                                               KeyList allKeys)
    : major_(std::move(major)),
      allKeys_(allKeys ? std::move(allKeys) : std::make_shared<const std::vector<std::string>>()),
      names_(std::move(names)),
      count_(values.size()) {
    StoreValues(values);
}

template <class Policy>
template <class Values>
void BasicCsvDataObject<Policy>::StoreValues(const Values& values) {
    size_t chars = 0;
    for (const auto& value : values) chars += value.size();
    data_ = std::make_unique_for_overwrite<char[]>(count_ * sizeof(std::uint32_t) + chars);
    char* out = data_.get() + count_ * sizeof(std::uint32_t);
    std::uint32_t end = 0;
    size_t k = 0;
    for (const auto& value : values) {
        if (!value.empty()) std::memcpy(out + end, value.data(), value.size());
        end += static_cast<std::uint32_t>(value.size());
        std::memcpy(data_.get() + k++ * sizeof(std::uint32_t), &end, sizeof end);
    }
}

template <class Policy>
typename BasicCsvDataObject<Policy>::AttributeMap BasicCsvDataObject<Policy>::Attributes() const {
    AttributeMap out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i) out.emplace_back(NameAt(i), ValueAt(i));
    return out;
}

template <class Policy>
size_t BasicCsvDataObject<Policy>::Find(std::string_view key) const {
    std::string_view k = CsvCore::Trim(key);
    for (size_t i = 0; i < count_; ++i) {
        if (NameAt(i) == k) return i;
    }
    return kNotFound;
}

template <class Policy>
std::string BasicCsvDataObject<Policy>::GetValue(std::string_view key) const {
    if (size_t i = Find(key); i != kNotFound) return std::string(ValueAt(i));
    Policy::MissingValue(major_, key);
    return {};
}

template <class Policy>
bool BasicCsvDataObject<Policy>::SetKey(std::string_view key, std::string value) {
    size_t found = Find(key);
    if (found == kNotFound) {
        Policy::SetMissingValue(major_, key);
        return false;
    }
    std::vector<std::string> values;
    values.reserve(count_);
    for (size_t i = 0; i < count_; ++i) {
        values.emplace_back(i == found ? std::string_view(value) : ValueAt(i));
    }
    StoreValues(values);
    return true;
}

template <class Policy>
template <class T>
T BasicCsvDataObject<Policy>::GetForKey(std::string_view key, T defVaule,
                                        bool (*parse)(std::string_view, T&),
                                        std::string_view failPrefix) const {
    std::string value = GetValue(key);
    T result = 0;
    if (parse(value, result)) return result;
    Policy::ParseFailed(failPrefix, key, value);
    return defVaule;
}

template <class Policy>
int BasicCsvDataObject<Policy>::GetIntForKey(std::string_view key, int defVaule) const {
    return GetForKey<int>(key, defVaule, &Policy::ParseInt, "GetIntForKey ");
}

template <class Policy>
float BasicCsvDataObject<Policy>::GetFloatForKey(std::string_view key, float defVaule) const {
    return GetForKey<float>(key, defVaule, &Policy::ParseFloat, "GetFloatForKey ");
}

template <class Policy>
std::int64_t BasicCsvDataObject<Policy>::GetLongForKey(std::string_view key,
                                                       std::int64_t defVaule) const {
    return GetForKey<std::int64_t>(key, defVaule, &Policy::ParseLong, "GetLongForKey ");
}

template <class Policy>
double BasicCsvDataObject<Policy>::GetDoubleForKey(std::string_view key, double defVaule) const {
    return GetForKey<double>(key, defVaule, &Policy::ParseDouble, "DoubleTryParse ");
}

template <class Policy>
std::string BasicCsvDataObject<Policy>::GetFormat() const {
    std::string out;
    for (const auto& k : *allKeys_) {
        out += k;
        out += '-';
    }
    return out;
}

template <class Policy>
std::string BasicCsvDataObject<Policy>::ToString() const {
    std::string out;
    for (size_t i = 0; i < count_; ++i) {
        out += NameAt(i);
        out += ':';
        out += ValueAt(i);
    }
    return out;
}

// ----------------------------------------------------------------- table --

template <class Policy>
BasicCsvTable<Policy>::BasicCsvTable(std::string tableName, std::vector<std::string> attributeKeys)
    : name_(std::move(tableName)),
      atrributeKeys_(std::make_shared<const std::vector<std::string>>(std::move(attributeKeys))) {}

template <class Policy>
BasicCsvTable<Policy>::BasicCsvTable(const BasicCsvTable& tmpCsv)
    : name_(tmpCsv.name_),
      atrributeKeys_(std::make_shared<const std::vector<std::string>>(*tmpCsv.atrributeKeys_)),
      entries_(tmpCsv.entries_) {
    Rebuild();
}

template <class Policy>
BasicCsvTable<Policy>& BasicCsvTable<Policy>::operator=(const BasicCsvTable& other) {
    if (this != &other) {
        BasicCsvTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class Policy>
void BasicCsvTable<Policy>::Rebuild() {
    index_.clear();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) index_.emplace(it->first, it);
}

template <class Policy>
std::vector<std::string> BasicCsvTable<Policy>::SplitLine(std::string_view tmpLine) {
    std::vector<std::string> cells;
    CsvCore::SplitLine(tmpLine, &Policy::QuoteError, cells);
    return cells;
}

template <class Policy>
std::string BasicCsvTable<Policy>::FindOddQuotation(std::string_view line, size_t start,
                                                    size_t& next) {
    return CsvCore::FindOddQuotation(line, start, next, &Policy::QuoteError);
}

template <class Policy>
std::unique_ptr<BasicCsvTable<Policy>> BasicCsvTable<Policy>::CreateTable(
    std::string_view tableName, std::string_view tableContent) {
    std::string storage;
    std::vector<std::string_view> lines = CsvCore::SplitLines(tableContent, storage);
    if (lines.size() < Policy::kMinLines) {
        Policy::TooFewLines(tableName);
        return nullptr;
    }
    std::vector<std::string> header;
    if (!lines.empty()) CsvCore::SplitLine(lines[0], &Policy::QuoteError, header);

    // Column names are the trimmed header cells; a name met again is marked.
    std::vector<std::string> names;
    std::vector<bool> repeated(header.size(), false);
    {
        std::unordered_set<std::string_view> seen;
        names.reserve(header.size());
        for (const auto& cell : header) names.emplace_back(CsvCore::Trim(cell));
        for (size_t k = 0; k < names.size(); ++k) {
            if (!seen.insert(names[k]).second) {
                if (Policy::kDuplicateHeaderFails) {
                    Policy::DuplicateHeader(tableName, names[k]);
                    return nullptr;
                }
                repeated[k] = true;
            }
        }
    }

    auto table = std::make_unique<BasicCsvTable>(std::string(tableName), std::move(header));
    const auto& keys = table->atrributeKeys_;
    table->index_.reserve(lines.size());
    // Cells are views into the line (or into `quoted` for cells whose pairs
    // of quotes were turned into one); each value is copied once, trimmed.
    std::vector<std::string_view> cells;
    std::string quoted;
    // The records' column names, shared: the header's names without repeats.
    std::vector<std::string> unique;
    bool anyRepeated = false;
    for (size_t k = 0; k < names.size(); ++k) {
        if (!repeated[k]) unique.push_back(names[k]);
        anyRepeated = anyRepeated || repeated[k];
    }
    const auto columns = std::make_shared<const std::vector<std::string>>(std::move(unique));
    std::vector<std::string_view> values;
    for (size_t li = 1; li < lines.size(); ++li) {
        CsvCore::SplitLine(lines[li], &Policy::QuoteError, cells, quoted);
        bool blank = true;
        for (auto& c : cells) {
            c = CsvCore::Trim(c);
            if (!c.empty()) blank = false;
        }
        if (blank) continue;
        if (cells.size() > keys->size()) {
            // A cell without a column: the table is refused as a whole (the
            // policy raises, or logs and no table is made).
            Policy::OverlongLine(tableName, li + 1, cells.size(), keys->size());
            return nullptr;
        }
        // The key's slot loads while the record is built.
        table->index_.prefetch(cells[0]);
        std::span<const std::string_view> kept = cells;
        if (anyRepeated) {
            values.clear();
            for (size_t k = 0; k < cells.size(); ++k) {
                if (repeated[k]) {
                    Policy::DuplicateColumn(tableName, names[k]);
                    continue;
                }
                values.push_back(cells[k]);
            }
            kept = values;
        }
        std::string_view key = cells[0];
        auto record = std::make_shared<DataObject>(std::string(key), columns, kept, keys);
        table->AddDataObject(key, std::move(record));
    }
    return table;
}

template <class Policy>
typename BasicCsvTable<Policy>::DataObjectPtr BasicCsvTable<Policy>::GetDataObject(
    std::string_view dataMajorKey) const {
    const auto* it = index_.find(dataMajorKey);
    if (it == nullptr) {
        Policy::MissingRecord(name_, dataMajorKey);
        return nullptr;
    }
    return (*it)->second;
}

template <class Policy>
bool BasicCsvTable<Policy>::CheckKeyAndSignature(std::string_view key, const DataObject& value,
                                                 bool forSet) const {
    if (key != value.ID()) {
        if (forSet) {
            Policy::SetKeyMismatch(name_, key, value.ID());
        } else {
            Policy::AddKeyMismatch(name_, key, value.ID());
        }
        return false;
    }
    // Records made from this table's header share it: same signature.
    if (value.SharedKeys() != atrributeKeys_) {
        std::string recordFormat = value.GetFormat();
        std::string tableFormat = GetFormat();
        if (recordFormat != tableFormat) {
            if (forSet) {
                Policy::SetSignatureMismatch(name_, value.ID(), recordFormat, tableFormat);
            } else {
                Policy::AddSignatureMismatch(name_, value.ID(), recordFormat, tableFormat);
            }
            return false;
        }
    }
    return true;
}

template <class Policy>
bool BasicCsvTable<Policy>::AddDataObject(std::string_view dataMajorKey, DataObjectPtr value) {
    if (!value) return false;
    if (!CheckKeyAndSignature(dataMajorKey, *value, false)) return false;
    // One lookup: append, then index the appended key; a key already present
    // takes the new entry back out.
    entries_.emplace_back(std::string(dataMajorKey), std::move(value));
    auto it = std::prev(entries_.end());
    if (!index_.emplace(it->first, it)) {
        entries_.pop_back();
        Policy::AddExisting(name_, dataMajorKey);
        return false;
    }
    return true;
}

template <class Policy>
bool BasicCsvTable<Policy>::SetDataObject(std::string_view dataMajorKey, DataObjectPtr value) {
    if (!value) return false;
    if (!CheckKeyAndSignature(dataMajorKey, *value, true)) return false;
    if (const auto* found = index_.find(dataMajorKey)) {
        (*found)->second = std::move(value);
        return true;
    }
    entries_.emplace_back(std::string(dataMajorKey), std::move(value));
    auto it = std::prev(entries_.end());
    index_.emplace(it->first, it);
    return true;
}

template <class Policy>
bool BasicCsvTable<Policy>::DeleteDataObject(std::string_view dataMajorKey) {
    const auto* found = index_.find(dataMajorKey);
    if (found == nullptr) {
        Policy::DeleteMissing(name_, dataMajorKey);
        return false;
    }
    auto it = *found;
    index_.erase(dataMajorKey);
    entries_.erase(it);
    return true;
}

template <class Policy>
void BasicCsvTable<Policy>::DeleteAllDataObject() {
    index_.clear();
    entries_.clear();
}

template <class Policy>
std::string BasicCsvTable<Policy>::GetFormat() const {
    std::string out;
    for (const auto& k : *atrributeKeys_) {
        out += k;
        out += '-';
    }
    return out;
}

template <class Policy>
std::string BasicCsvTable<Policy>::GetContent() const {
    std::string out;
    out.reserve(2048);
    const auto& header = *atrributeKeys_;
    for (size_t k = 0; k < header.size(); ++k) {
        if (k > 0) out += ',';
        CsvCore::AppendCell(out, header[k], k + 1 == header.size());
    }
    if (entries_.empty()) {
        Policy::ContentEmpty(name_);
        return out;
    }
    // Each header column gets its own value, looked up by its trimmed name,
    // so a written table reads back equal even when the header names a column
    // twice: a repeated column's value was never kept, its cell stays empty.
    std::vector<std::string_view> names;
    std::vector<bool> repeated;
    names.reserve(header.size());
    repeated.reserve(header.size());
    {
        std::unordered_set<std::string_view> seen;
        for (const auto& cell : header) {
            names.push_back(CsvCore::Trim(cell));
            repeated.push_back(!seen.insert(names.back()).second);
        }
    }
    std::vector<std::optional<std::string_view>> values(header.size());
    for (const auto& entry : entries_) {
        out += '\n';
        const DataObject& record = *entry.second;
        // Records read from text hold their columns in header order; others
        // are looked up by name.
        size_t next = 0;
        size_t count = 0;  // positions up to the last column the record has
        for (size_t k = 0; k < header.size(); ++k) {
            values[k] = std::nullopt;
            if (repeated[k]) continue;
            if (next < record.Count() && record.NameAt(next) == names[k]) {
                values[k] = record.ValueAt(next++);
            } else {
                for (size_t i = 0; i < record.Count(); ++i) {
                    if (record.NameAt(i) == names[k]) {
                        values[k] = record.ValueAt(i);
                        break;
                    }
                }
            }
            if (values[k]) count = k + 1;
        }
        for (size_t k = 0; k < count; ++k) {
            // Every value but the one at the header's length is followed by a
            // comma, so a short record ends with one.
            bool terminal = k + 1 == header.size();
            CsvCore::AppendCell(out, values[k].value_or(std::string_view()), terminal);
            if (!terminal) out += ',';
        }
    }
    return out;
}

template <class Policy>
std::string BasicCsvTable<Policy>::ToString() const {
    std::string out;
    for (const auto& entry : entries_) {
        out += entry.second->ToString();
        out += '\n';
    }
    return out;
}

template <class Policy>
const typename BasicCsvTable<Policy>::EntryList& BasicCsvTable<Policy>::GetEnumerator() const {
    if (entries_.empty()) Policy::EnumerateEmpty(name_);
    return entries_;
}

}  // namespace QXGameFramework::CSV
