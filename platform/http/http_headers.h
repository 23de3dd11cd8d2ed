#pragma once
// Header names compare without regard to letter case (HTTP field names are
// case-insensitive), so a lookup of "content-length" finds "Content-Length".
// A plain value type; no threading of its own.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Response or request headers by name. A name that arrives twice keeps both
// values joined with ", " (the list form HTTP allows for repeated fields).
// The Content-Range of a 206 answer: "bytes first-last/total".
struct ContentRange {
    long long first = 0;
    long long last = 0;    // inclusive
    long long total = -1;  // -1 when the server wrote "*"
};

class HttpHeaders {
  public:
    using Map = std::map<std::string, std::string, CaseInsensitiveLess>;

    // Sets the value, replacing any earlier one.
    void Set(std::string_view name, std::string_view value);
    // Adds a value; a second value for the same name is joined with ", ".
    void Add(std::string_view name, std::string_view value);
    std::optional<std::string> Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    void Clear() { map_.clear(); }
    bool Empty() const { return map_.empty(); }
    size_t Size() const { return map_.size(); }
    const Map& All() const { return map_; }

    // Parses one raw header line as libcurl hands it over ("Name: value\r\n").
    // Returns false for lines that are not a field (status line, blank line).
    bool AddRawLine(std::string_view line);

    // The Content-Length field as a number, or -1 when it is absent or not a
    // plain non-negative number.
    long long ContentLength() const;

    // The Content-Range field, or nullopt when it is absent or not of the
    // form "bytes first-last/total" (total may be "*").
    std::optional<ContentRange> GetContentRange() const;

  private:
    Map map_;
};

}  // namespace platform
