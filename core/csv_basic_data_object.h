#pragma once
// BasicCsvDataObject<Policy>: one record of a CSV table - its key, the header
// of its table and its values by column name, with typed getters that fall
// back to a default. CSVDataObject and HotCSVDataObject are its instances; the
// policy supplies the log texts and the number parsers.
//
// Threading: none; a record is built and read by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QXGameFramework::CSV {

template <class Policy>
class BasicCsvDataObject {
  public:
    // Column name (trimmed) to value, in column order; names are unique.
    using AttributeMap = std::vector<std::pair<std::string, std::string>>;
    using KeyList = std::shared_ptr<const std::vector<std::string>>;
    using const_iterator = typename AttributeMap::const_iterator;

    BasicCsvDataObject(std::string major, AttributeMap atrributeDic, KeyList allKeys);
    BasicCsvDataObject(std::string major, AttributeMap atrributeDic,
                       std::vector<std::string> allKeys);

    const std::string& ID() const { return major_; }
    // The header cells of its table (shared with the table).
    const std::vector<std::string>& AllKeys() const { return *allKeys_; }
    const KeyList& SharedKeys() const { return allKeys_; }
    const AttributeMap& Attributes() const { return atrributeDic_; }

    // The column's value; a missing column is logged and gives "".
    std::string GetValue(std::string_view key) const;
    std::string operator[](std::string_view key) const { return GetValue(key); }
    // Replaces the value of an existing column; a missing column is logged and
    // nothing changes. Returns whether the value was set.
    bool SetKey(std::string_view key, std::string value);

    int GetIntForKey(std::string_view key, int defVaule) const;
    float GetFloatForKey(std::string_view key, float defVaule) const;
    std::int64_t GetLongForKey(std::string_view key, std::int64_t defVaule) const;
    double GetDoubleForKey(std::string_view key, double defVaule) const;

    // Each header cell followed by "-".
    std::string GetFormat() const;
    // name + ":" + value for each column, in order, with nothing in between.
    std::string ToString() const;

    // The (column, value) pairs in column order.
    const_iterator begin() const { return atrributeDic_.begin(); }
    const_iterator end() const { return atrributeDic_.end(); }
    const AttributeMap& GetEnumerator() const { return atrributeDic_; }

  private:
    // The value of a column parsed by `parse`, or defVaule after the
    // policy's failure log.
    template <class T>
    T GetForKey(std::string_view key, T defVaule, bool (*parse)(std::string_view, T&),
                std::string_view failPrefix) const;

    const std::string* Find(std::string_view key) const;

    std::string major_;
    KeyList allKeys_;
    AttributeMap atrributeDic_;
};

}  // namespace QXGameFramework::CSV
