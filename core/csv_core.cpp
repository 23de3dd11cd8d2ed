#include "core/csv_core.h"

namespace QXGameFramework::CSV {
namespace {

// Value of a quoted cell: the text between the opening quote and the closing
// quote, each pair of quotes turned into one.
std::string Unescape(std::string_view inner) {
    std::string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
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
                return std::string(run / 2 - 1, '"');
            }
            sink(CsvQuoteError::NoEnd);
            next = n;
            return {};
        }
        if (run % 2 == 1) break;
        if (line[i] == ',' && !judgedAgain) {
            next = i + 1;
            return std::string(run / 2 - 1, '"');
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
            return Unescape(line.substr(start + 1, i - 1 - (start + 1)));
        }
        contentRun = 0;
        ++i;
    }
    if (contentRun % 2 == 1) {
        next = n;
        return Unescape(line.substr(start + 1, n - 1 - (start + 1)));
    }
    sink(contentRun > 0 ? CsvQuoteError::EndEven : CsvQuoteError::NoEnd);
    next = n;
    return {};
}

void CsvCore::SplitLine(std::string_view line, QuoteErrorSink sink,
                        std::vector<std::string>& cells) {
    cells.clear();
    const size_t n = line.size();
    size_t cellStart = 0;
    size_t i = 0;
    while (i < n) {
        char c = line[i];
        if (c == '"') {
            size_t next = n;
            cells.push_back(FindOddQuotation(line, i, next, sink));
            i = next;
            cellStart = i;
        } else if (c == ',') {
            cells.emplace_back(line.substr(cellStart, i - cellStart));
            ++i;
            cellStart = i;
        } else {
            ++i;
        }
    }
    if (cellStart < n) cells.emplace_back(line.substr(cellStart));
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
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string_view CsvCore::Trim(std::string_view s) {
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
