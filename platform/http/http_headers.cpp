/*
 * Keeps header fields in a map ordered without regard to letter case and reads numbers out of them
 * strictly. Raw lines are split by AddRawLine and stored through Add, which joins repeats, so the
 * parsers see the joined text. ContentLength and GetContentRange turn down anything but an exact
 * form instead of returning a partial number.
 */
#include "platform/http/http_headers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform {

namespace {

// std::tolower is undefined for negative values, so a plain char above 127 has to become unsigned
// first.
unsigned char Lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

void HttpHeaders::Set(std::string_view name, std::string_view value) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        map_.emplace(std::string(name), std::string(value));
    } else {
        it->second = std::string(value);
    }
}

// The spelling that arrived first stays the key: "Vary: a" followed by "vary: b" gives one entry
// "Vary" with "a, b".
void HttpHeaders::Add(std::string_view name, std::string_view value) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        map_.emplace(std::string(name), std::string(value));
    } else {
        it->second.append(", ").append(value);
    }
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    auto it = map_.find(name);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

bool HttpHeaders::Has(std::string_view name) const {
    return map_.find(name) != map_.end();
}

bool HttpHeaders::AddRawLine(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view name = Trim(line.substr(0, colon));
    // A status line whose text holds a colon is turned away here, because the part before the
    // colon contains spaces.
    if (name.empty() || name.find(' ') != std::string_view::npos) return false;
    Add(name, Trim(line.substr(colon + 1)));
    return true;
}

long long HttpHeaders::ContentLength() const {
    auto it = map_.find(std::string_view("Content-Length"));
    if (it == map_.end()) return -1;
    std::string_view text = Trim(it->second);
    long long value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12" gives 12, while a repeated field joined as "12, 12"
    // stops at the comma and gives -1, as does a number too large for long long.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return -1;
    return value;
}

std::optional<ContentRange> HttpHeaders::GetContentRange() const {
    auto it = map_.find(std::string_view("Content-Range"));
    if (it == map_.end()) return std::nullopt;
    std::string_view text = Trim(it->second);
    if (!text.starts_with("bytes ")) return std::nullopt;
    text.remove_prefix(6);
    auto number = [](std::string_view digits, long long& out) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() &&
               out >= 0;
    };
    auto dash = text.find('-');
    auto slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return std::nullopt;
    }
    ContentRange range;
    if (!number(text.substr(0, dash), range.first) ||
        !number(text.substr(dash + 1, slash - dash - 1), range.last) || range.last < range.first) {
        return std::nullopt;
    }
    std::string_view total = text.substr(slash + 1);
    if (total != "*") {
        // The last position is inclusive, so a total of 200 allows 199 at most.
        if (!number(total, range.total) || range.last >= range.total) return std::nullopt;
    }
    return range;
}

}  // namespace platform
