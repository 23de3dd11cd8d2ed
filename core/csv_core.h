#pragma once
// CsvCore: the CSV text format shared by every table model of the system -
// line splitting, the cell reader with its quoting rules, trimming and the cell
// writer. The table models (CSVTable, HotCSVTable) are built on it and differ
// only in their policy (messages, minimum line count, duplicate-header rule).
//
// Format: carriage returns are removed, lines end with a line feed and empty
// lines are ignored; cells are separated by commas; a double quote starts a
// quoted cell (an odd opening run of quotes, closed by an odd run followed by
// another character or the end of the line; pairs of quotes inside stand for
// one quote; the character after the closing run is skipped). An empty quoted
// cell ("") or, generally, an even opening run directly followed by a comma or
// the end of the line is a complete cell of half as many quotes minus one.
//
// Threading: stateless; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace QXGameFramework::CSV {

enum class CsvQuoteError {
    StartEven,  // an even opening run of quotes followed by other text
    EndEven,    // the content ended in an even run of quotes
    NoEnd,      // no quote closed the content
};

class CsvCore {
  public:
    using QuoteErrorSink = void (*)(CsvQuoteError);

    // Reads the quoted cell whose opening quote is at `start`. Returns its value
    // and sets `next` to the position where the line's walk goes on (after the
    // character that follows the closing quote, or the end of the line). On a
    // quoting error `sink` is called, the value is empty and the rest of the
    // line is consumed.
    static std::string FindOddQuotation(std::string_view line, size_t start, size_t& next,
                                        QuoteErrorSink sink);
    // The same as a view: into the line, or into the text appended to
    // `storage` when pairs of quotes had to be turned into one.
    static std::string_view QuotedCell(std::string_view line, size_t start, size_t& next,
                                       QuoteErrorSink sink, std::string& storage);

    // The cells of one line into `cells` (cleared first). A trailing empty cell
    // (a line ending with a comma) does not count.
    static void SplitLine(std::string_view line, QuoteErrorSink sink,
                          std::vector<std::string>& cells);
    // The same as views into the line or into `storage`, which is reused
    // from line to line (the views hold until the next call).
    static void SplitLine(std::string_view line, QuoteErrorSink sink,
                          std::vector<std::string_view>& cells, std::string& storage);

    // The non-empty lines of `content` with carriage returns removed. The views
    // point into `content`, or into `storage` when carriage returns had to go.
    static std::vector<std::string_view> SplitLines(std::string_view content, std::string& storage);

    // Trims white space (ASCII and the Unicode spaces of UTF-8 text) at both ends.
    static std::string_view Trim(std::string_view s) {
        // Most cells begin and end with a printable ASCII character.
        auto plain = [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u > ' ' && u < 0x80;
        };
        if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
        return TrimSpaces(s);
    }
    // True when the cell is empty once trimmed: blank is what Trim removes,
    // so a line of tabs and commas is as blank as one of spaces.
    static bool IsBlank(std::string_view cell);

    // Appends one cell as CSV text: quoted (with doubled quotes) when it holds a
    // comma, a quote or a line break, or when `terminal` (no comma follows it on
    // its line) and it is empty, so that it reads back as the same cell.
    static void AppendCell(std::string& out, std::string_view value, bool terminal);

  private:
    static std::string_view TrimSpaces(std::string_view s);
};

}  // namespace QXGameFramework::CSV
