#include "core/csv_core.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace QXGameFramework::CSV {
namespace {

// Value of a quoted cell: the text between the opening quote and the closing
// quote, each pair of quotes turned into one. A text without quotes is its
// own value; otherwise it is appended to `storage` and the view is of the
// appended part.
std::string_view Unescape(std::string_view inner, std::string& storage) {
    size_t quote = inner.find('"');
    if (quote == std::string_view::npos) return inner;
    const size_t from = storage.size();
    size_t runStart = 0;
    while (quote != std::string_view::npos) {
        // Keep the first quote of a pair, skip the second.
        storage.append(inner, runStart, quote + 1 - runStart);
        runStart = quote + 1;
        if (runStart < inner.size() && inner[runStart] == '"') ++runStart;
        quote = inner.find('"', runStart);
    }
    storage.append(inner, runStart);
    return std::string_view(storage).substr(from);
}

// Index of the first comma or double quote at or after `i`, or the line's
// length: eight bytes at a time (read in little-endian order, as on every
// target of the shell), then byte by byte.
size_t FindCellStop(std::string_view line, size_t i) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const size_t n = line.size();
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, sizeof word);
        const std::uint64_t comma = word ^ (kOnes * ',');
        const std::uint64_t quote = word ^ (kOnes * '"');
        // A zero byte in either marks a stop (exact for the first one found).
        const std::uint64_t found =
            ((comma - kOnes) & ~comma & kHighs) | ((quote - kOnes) & ~quote & kHighs);
        if (found != 0) return i + static_cast<size_t>(std::countr_zero(found) / 8);
        i += 8;
    }
    while (i < n && line[i] != ',' && line[i] != '"') ++i;
    return i;
}

// Length of a UTF-8 encoded white-space character at the front (or back) of
// `s`, 0 when there is none.
size_t LeadingSpace(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    auto is = [&](std::string_view seq) { return s.starts_with(seq); };
    if (is("\xC2\xA0") || is("\xC2\x85")) return 2;  // no-break space, next line
    if (is("\xE1\x9A\x80") || is("\xE3\x80\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") ||
        is("\xE2\x80\xAF") || is("\xE2\x81\x9F"))
        return 3;
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(s[2]);
        if (d >= 0x80 && d <= 0x8A) return 3;  // U+2000 .. U+200A
    }
    return 0;
}

size_t TrailingSpace(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s.back());
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    for (size_t len : {2u, 3u}) {
        if (s.size() >= len && LeadingSpace(s.substr(s.size() - len)) == len) return len;
    }
    return 0;
}

}  // namespace

std::string CsvCore::FindOddQuotation(std::string_view line, size_t start, size_t& next,
                                      QuoteErrorSink sink) {
    std::string storage;
    return std::string(QuotedCell(line, start, next, sink, storage));
}

std::string_view CsvCore::QuotedCell(std::string_view line, size_t start, size_t& next,
                                     QuoteErrorSink sink, std::string& storage) {
    const size_t n = line.size();
    size_t i = start;
    size_t run = 0;
    bool judgedAgain = false;

    // Opening run. An even run directly followed by a comma or the end of the
    // line is a complete cell ("" is the empty cell); an even run followed by
    // other text is an error, and the reader stays in the opening run.
    for (;;) {
        while (i < n && line[i] == '"') {
            ++run;
            ++i;
        }
        if (i >= n) {
            if (run % 2 == 0 && !judgedAgain) {
                next = n;
                return line.substr(start, run / 2 - 1);  // that many quotes
            }
            sink(CsvQuoteError::NoEnd);
            next = n;
            return {};
        }
        if (run % 2 == 1) break;
        if (line[i] == ',' && !judgedAgain) {
            next = i + 1;
            return line.substr(start, run / 2 - 1);
        }
        sink(CsvQuoteError::StartEven);
        judgedAgain = true;
        ++i;
    }

    // Content: an odd run of quotes followed by another character closes it.
    size_t contentRun = 0;
    while (i < n) {
        if (line[i] == '"') {
            ++contentRun;
            ++i;
            continue;
        }
        if (contentRun % 2 == 1) {
            next = i + 1;
            return Unescape(line.substr(start + 1, i - 1 - (start + 1)), storage);
        }
        if (contentRun == 0) {
            // Jump to the next quote: nothing else matters inside the cell.
            size_t quote = line.find('"', i);
            i = quote == std::string_view::npos ? n : quote;
            continue;
        }
        contentRun = 0;
        ++i;
    }
    if (contentRun % 2 == 1) {
        next = n;
        return Unescape(line.substr(start + 1, n - 1 - (start + 1)), storage);
    }
    sink(contentRun > 0 ? CsvQuoteError::EndEven : CsvQuoteError::NoEnd);
    next = n;
    return {};
}

void CsvCore::SplitLine(std::string_view line, QuoteErrorSink sink,
                        std::vector<std::string>& cells) {
    std::vector<std::string_view> views;
    std::string storage;
    SplitLine(line, sink, views, storage);
    cells.assign(views.begin(), views.end());
}

void CsvCore::SplitLine(std::string_view line, QuoteErrorSink sink,
                        std::vector<std::string_view>& cells, std::string& storage) {
    cells.clear();
    // Unquoted values are never longer than their line: with room for the
    // whole line, `storage` does not move while the views into it are taken.
    storage.clear();
    if (storage.capacity() < line.size()) storage.reserve(line.size());
    const size_t n = line.size();
    size_t cellStart = 0;
    size_t i = 0;
    while (i < n) {
        // Up to the next quote or comma, whichever comes first.
        i = FindCellStop(line, i);
        if (i >= n) break;
        if (line[i] == '"') {
            size_t next = n;
            cells.push_back(QuotedCell(line, i, next, sink, storage));
            i = next;
            cellStart = i;
        } else {
            cells.push_back(line.substr(cellStart, i - cellStart));
            ++i;
            cellStart = i;
        }
    }
    if (cellStart < n) cells.push_back(line.substr(cellStart));
}

std::vector<std::string_view> CsvCore::SplitLines(std::string_view content, std::string& storage) {
    std::string_view text = content;
    if (content.find('\r') != std::string_view::npos) {
        storage.clear();
        storage.reserve(content.size());
        for (char c : content)
            if (c != '\r') storage += c;
        text = storage;
    }
    std::vector<std::string_view> lines;
    size_t count = 1;
    for (const char *p = text.data(), *end = text.data() + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) !=
         nullptr;
         ++p) {
        ++count;
    }
    lines.reserve(count);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string_view CsvCore::TrimSpaces(std::string_view s) {
    for (size_t k; (k = LeadingSpace(s)) > 0;) s.remove_prefix(k);
    for (size_t k; (k = TrailingSpace(s)) > 0;) s.remove_suffix(k);
    return s;
}

bool CsvCore::IsBlank(std::string_view cell) {
    return Trim(cell).empty();
}

void CsvCore::AppendCell(std::string& out, std::string_view value, bool terminal) {
    bool quote =
        value.find_first_of(",\"\n\r") != std::string_view::npos || (terminal && value.empty());
    if (!quote) {
        out.append(value);
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace QXGameFramework::CSV
