#pragma once
// BasicCsvDataObject<Policy>: one record of a CSV table - its key, the header
// of its table and its values by column name, with typed getters that fall
// back to a default. The column names are shared with the other records of
// the table; the values live in one block per record. CSVDataObject and HotCSVDataObject are its
// instances; the policy supplies the log texts and the number parsers.
//
// Threading: none; a record is built and read by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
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
    // Column names shared by the records of one table.
    using NameList = std::shared_ptr<const std::vector<std::string>>;
    // One (column, value) pair as the enumeration gives it; the views hold
    // while the record is unchanged.
    using Pair = std::pair<std::string_view, std::string_view>;

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Pair;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Pair;

        const_iterator() = default;
        const_iterator(const BasicCsvDataObject* record, size_t index)
            : record_(record), index_(index) {}
        Pair operator*() const { return {record_->NameAt(index_), record_->ValueAt(index_)}; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

      private:
        const BasicCsvDataObject* record_ = nullptr;
        size_t index_ = 0;
    };

    BasicCsvDataObject(std::string major, AttributeMap atrributeDic, KeyList allKeys);
    BasicCsvDataObject(std::string major, AttributeMap atrributeDic,
                       std::vector<std::string> allKeys);
    // A record whose columns are the first values.size() of `names`.
    BasicCsvDataObject(std::string major, NameList names, std::span<const std::string_view> values,
                       KeyList allKeys);

    const std::string& ID() const { return major_; }
    // The header cells of its table (shared with the table).
    const std::vector<std::string>& AllKeys() const { return *allKeys_; }
    const KeyList& SharedKeys() const { return allKeys_; }
    // A copy of the (column, value) pairs in column order.
    AttributeMap Attributes() const;
    // The number of columns, and each one's name and value by position.
    size_t Count() const { return count_; }
    std::string_view NameAt(size_t index) const { return (*names_)[index]; }
    std::string_view ValueAt(size_t index) const {
        const std::uint32_t* ends = Ends();
        const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
        return {Chars() + begin, ends[index] - begin};
    }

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
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }
    AttributeMap GetEnumerator() const { return Attributes(); }

  private:
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // The value of a column parsed by `parse`, or defVaule after the
    // policy's failure log.
    template <class T>
    T GetForKey(std::string_view key, T defVaule, bool (*parse)(std::string_view, T&),
                std::string_view failPrefix) const;
    size_t Find(std::string_view key) const;
    // Stores the values in one block: their end offsets, then their text.
    template <class Values>
    void StoreValues(const Values& values);
    const std::uint32_t* Ends() const {
        return reinterpret_cast<const std::uint32_t*>(data_.get());
    }
    const char* Chars() const { return data_.get() + count_ * sizeof(std::uint32_t); }

    std::string major_;
    KeyList allKeys_;
    NameList names_;
    size_t count_ = 0;
    std::unique_ptr<char[]> data_;
};

}  // namespace QXGameFramework::CSV
