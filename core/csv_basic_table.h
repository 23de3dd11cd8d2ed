#pragma once
// BasicCsvTable<Policy>: a CSV table of records keyed by the first column, in
// the order they were added. CSVTable and HotCSVTable are its instances; the
// policy supplies the log texts, the minimum line count and the rule for a
// header that names a column twice. Records are shared objects: a copy of a
// table holds the same record objects.
//
// Threading: none; a table is built and read by one thread at a time.

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/csv_basic_data_object.h"
#include "core/csv_key_index.h"

namespace QXGameFramework::CSV {

template <class Policy>
class BasicCsvTable {
  public:
    using DataObject = BasicCsvDataObject<Policy>;
    using DataObjectPtr = std::shared_ptr<DataObject>;
    using Entry = std::pair<const std::string, DataObjectPtr>;
    using EntryList = std::list<Entry>;
    using const_iterator = typename EntryList::const_iterator;

    // Parses CSV text; null when the text is refused (logged).
    static std::unique_ptr<BasicCsvTable> CreateTable(std::string_view tableName,
                                                      std::string_view tableContent);

    BasicCsvTable(std::string tableName, std::vector<std::string> attributeKeys);
    // Same name, a new header list, a new record map holding the same records.
    BasicCsvTable(const BasicCsvTable& tmpCsv);
    BasicCsvTable& operator=(const BasicCsvTable& other);
    BasicCsvTable(BasicCsvTable&&) noexcept = default;
    BasicCsvTable& operator=(BasicCsvTable&&) noexcept = default;

    const std::string& Name() const { return name_; }
    // The header cells as read (not trimmed), in column order.
    const std::vector<std::string>& AtrributeKeys() const { return *atrributeKeys_; }
    const typename DataObject::KeyList& SharedKeys() const { return atrributeKeys_; }
    const EntryList& DataObjDic() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    bool ContainsKey(std::string_view key) const { return index_.count(key) > 0; }

    // The record of that key; a missing key is logged and gives null.
    DataObjectPtr GetDataObject(std::string_view dataMajorKey) const;
    DataObjectPtr operator[](std::string_view dataMajorKey) const {
        return GetDataObject(dataMajorKey);
    }
    // Adds a record after the key, signature and duplicate checks (never
    // replaces). Returns whether it was added.
    bool AddDataObject(std::string_view dataMajorKey, DataObjectPtr value);
    // Adds or replaces a record after the key and signature checks.
    bool SetDataObject(std::string_view dataMajorKey, DataObjectPtr value);
    // Removes the record; a missing key is logged.
    bool DeleteDataObject(std::string_view dataMajorKey);
    void DeleteAllDataObject();

    // Each header cell followed by "-".
    std::string GetFormat() const;
    // The table as CSV text: header, then one line per record; no final line feed.
    std::string GetContent() const;
    // Each record's text followed by a line feed.
    std::string ToString() const;

    // The records in map order.
    const EntryList& GetEnumerator() const;
    const_iterator begin() const { return GetEnumerator().begin(); }
    const_iterator end() const { return entries_.end(); }

    // The cells of one line, with the policy's quoting-error messages.
    static std::vector<std::string> SplitLine(std::string_view tmpLine);
    static std::string FindOddQuotation(std::string_view line, size_t start, size_t& next);

  private:
    void Rebuild();
    bool CheckKeyAndSignature(std::string_view key, const DataObject& value, bool forSet) const;

    std::string name_;
    typename DataObject::KeyList atrributeKeys_;
    EntryList entries_;
    // Views into the keys of `entries_` (list nodes never move).
    CsvKeyIndex<typename EntryList::iterator> index_;
};

}  // namespace QXGameFramework::CSV
