#include "core/json_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/text_codec.h"

namespace QXGameFramework::Json {

namespace {

using Core::AppendUtf8;
using Core::HexDigitValue;

constexpr int kPrecision = 15;
constexpr std::string_view kBadEscape = "Json字符串中的\\u转义无效!";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the four hexadecimal digits after "\u" at text[pos]; -1 when they are
// missing or not hexadecimal.
int ReadHex4(std::string_view text, size_t pos) {
    if (pos + 4 > text.size()) return -1;
    int value = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Decodes one UTF-8 sequence at text[pos]; ill-formed bytes come back one at
// a time with ok = false so they pass through unchanged.
struct CodePoint {
    char32_t value;
    size_t length;
    bool ok;
};

CodePoint DecodeUtf8(std::string_view text, size_t pos) {
    auto byte = static_cast<unsigned char>(text[pos]);
    Core::Utf8Sequence sequence = Core::ScanUtf8(text, pos);
    if (!sequence.valid) return {byte, 1, false};
    if (sequence.length == 1) return {byte, 1, true};
    char32_t value = byte & (0x3F >> (sequence.length - 1));
    for (size_t i = 1; i < sequence.length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    return {value, sequence.length, true};
}

char32_t FoldCodePoint(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp < 0xC0) return cp;
    if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 32;  // Latin-1, but the multiplication sign
    if (cp >= 0x100 && cp <= 0x137) return cp | 1;     // Latin Extended-A pairs
    if (cp >= 0x139 && cp <= 0x148) return (cp & 1) ? cp + 1 : cp;
    if (cp >= 0x14A && cp <= 0x177) return cp | 1;
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x179 && cp <= 0x17E) return (cp & 1) ? cp + 1 : cp;
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;  // Greek
    if (cp >= 0x410 && cp <= 0x42F) return cp + 32;                 // Cyrillic
    if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
    return cp;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && JsonText::IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && JsonText::IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr std::string_view kCurrency = "\xC2\xA4";  // the invariant currency sign

// Bytes the string writer must look at: control characters, the quote, the
// backslash and every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> kNeedsCare = [] {
    std::array<bool, 256> table{};
    for (size_t c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
    return table;
}();

// Whether any of eight bytes read at once needs care (see kNeedsCare). The
// borrow tricks find whether some byte is below 0x20 or equals '"' or '\\';
// the high bits are the bytes of 0x80 and up.
bool AnyNeedsCare(const char* bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::uint64_t x = 0;
    std::memcpy(&x, bytes, sizeof x);
    const std::uint64_t quote = x ^ (kOnes * '"');
    const std::uint64_t backslash = x ^ (kOnes * '\\');
    const std::uint64_t found = (x - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes);
    return ((found & ~x) | x) & kHighs;
}

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> kPowersOfTen = [] {
    std::array<double, 23> table{};
    double power = 1;
    for (double& entry : table) {
        entry = power;
        power *= 10;
    }
    return table;
}();

// The significant digits of a number (no trailing zeros) and the decimal
// exponent of the first one: 3.754 is "3754" and 0.
struct Digits {
    std::array<char, 24> buffer;
    size_t count;
    int exponent;
    std::string_view text() const { return {buffer.data(), count}; }
};

// The 15-significant-digit form of a non-whole `magnitude` in [1e-4, 1e15)
// found with double arithmetic alone, or nullopt when only the exact
// conversion can tell. Scaled by 10^k into [10^14, 10^15) the value is p, the
// product rounded once (off by at most 1/16, as p < 2^50). When the shortest
// text that reads back has at most 15 digits, it is the one integer of its
// scale within a fifth of p, scaled back: m / 10^k == magnitude confirms it
// (m and 10^k are exact and the quotient is rounded once, as a reader rounds
// the text). Otherwise the 15 digits are p rounded to the nearest integer
// whenever p is not within 1/16 of a half, where the exact product rounds the
// same way.
std::optional<Digits> FifteenDigits(double magnitude) {
    // The binary exponent e with 2^e <= magnitude < 2^(e+1): magnitude is normal.
    const int binaryExponent =
        static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
    // floor(log10(magnitude)) or one less.
    const int decimal = (binaryExponent * 78913) >> 18;
    int k = kPrecision - 1 - decimal;
    if (k < 0 || k >= static_cast<int>(kPowersOfTen.size())) return std::nullopt;
    double p = magnitude * kPowersOfTen[static_cast<size_t>(k)];
    if (p >= 1e15) {
        if (k == 0) return std::nullopt;
        --k;
        p = magnitude * kPowersOfTen[static_cast<size_t>(k)];
    }
    const double rounded = std::nearbyint(p);
    if (rounded / kPowersOfTen[static_cast<size_t>(k)] != magnitude) {
        if (p < 1e14 || p >= 1e15 || std::fabs(p - std::floor(p) - 0.5) <= 1.0 / 16) {
            return std::nullopt;
        }
    }
    // m has 16 digits when p rounded up to 10^15, 14 when p stayed below
    // 10^14; its trailing zeros go before it is written out.
    auto m = static_cast<std::uint64_t>(rounded);
    const int length = m >= 1000000000000000u ? 16 : m >= 100000000000000u ? 15 : 14;
    int zeros = 0;
    for (const auto& [power, count] :
         {std::pair<std::uint64_t, int>{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}}) {
        if (m % power == 0) {
            m /= power;
            zeros += count;
        }
    }
    Digits digits{};
    char* const first = digits.buffer.data();
    auto written = std::to_chars(first, first + digits.buffer.size(), m);
    digits.count = static_cast<size_t>(written.ptr - first);
    digits.exponent = length - 1 - k;
    return digits;
}

// Appends the general format of sign, significant digits and the decimal
// exponent of the first digit: fixed notation for exponents from -4 to 14,
// otherwise d.dddE+XX.
void AppendGeneral(std::string& out, bool negative, std::string_view digits, int exponent) {
    std::array<char, 64> layout{};
    size_t n = 0;
    auto put = [&](char c) { layout[n++] = c; };
    auto putAll = [&](std::string_view part) {
        for (char c : part) put(c);
    };
    const auto count = static_cast<int>(digits.size());
    if (negative) put('-');
    if (exponent >= kPrecision || exponent < -4) {
        put(digits[0]);
        if (count > 1) {
            put('.');
            putAll(digits.substr(1));
        }
        put('E');
        put(exponent < 0 ? '-' : '+');
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) put('0');
        auto written = std::to_chars(layout.data() + n, layout.data() + layout.size(), magnitude);
        n = static_cast<size_t>(written.ptr - layout.data());
    } else if (exponent >= 0) {
        if (count <= exponent + 1) {
            putAll(digits);
            for (int k = count; k < exponent + 1; ++k) put('0');
        } else {
            putAll(digits.substr(0, static_cast<size_t>(exponent + 1)));
            put('.');
            putAll(digits.substr(static_cast<size_t>(exponent + 1)));
        }
    } else {
        put('0');
        put('.');
        for (int k = 0; k < -exponent - 1; ++k) put('0');
        putAll(digits);
    }
    out.append(layout.data(), n);
}

}  // namespace

std::string JsonText::FormatNumber(double value) {
    std::string out;
    AppendNumber(out, value);
    return out;
}

void JsonText::AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    if (value == 0) {  // negative zero too
        out += '0';
        return;
    }
    std::array<char, 64> buffer{};
    char* const begin = buffer.data();
    char* const end = begin + buffer.size();
    const double magnitude = std::fabs(value);
    // Whole numbers below 10^15 are their integer digits.
    if (magnitude < 1e15 && std::trunc(value) == value) {
        auto result = std::to_chars(begin, end, static_cast<long long>(value));
        out.append(begin, result.ptr);
        return;
    }
    const bool negative = value < 0;
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        if (std::optional<Digits> digits = FifteenDigits(magnitude)) {
            AppendGeneral(out, negative, digits->text(), digits->exponent);
            return;
        }
    }
    // The 15 significant digits, correctly rounded: the shortest form that
    // reads back is those digits whenever it has at most 15 (the double lies
    // within half an ulp of it, far less than half a unit of the 15th digit,
    // for every normal double); otherwise the value is rounded to 15 digits.
    auto result = std::to_chars(begin, end, magnitude, std::chars_format::scientific);
    std::string_view text(begin, static_cast<size_t>(result.ptr - begin));
    size_t ePos = text.find('e');
    size_t significant = 0;
    for (char c : text.substr(0, ePos)) significant += IsDigit(c) ? 1 : 0;
    if (significant > kPrecision || magnitude < std::numeric_limits<double>::min()) {
        result =
            std::to_chars(begin, end, magnitude, std::chars_format::scientific, kPrecision - 1);
        text = std::string_view(begin, static_cast<size_t>(result.ptr - begin));
        ePos = text.find('e');
    }
    std::array<char, kPrecision + 2> digitBuffer{};
    size_t count = 0;
    for (char c : text.substr(0, ePos)) {
        if (c != '.') digitBuffer[count++] = c;
    }
    while (count > 1 && digitBuffer[count - 1] == '0') --count;
    int exponent = 0;
    std::string_view expText = text.substr(ePos + 1);
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    AppendGeneral(out, negative, std::string_view(digitBuffer.data(), count), exponent);
}

double JsonText::FloatAsDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    std::array<char, 32> buffer{};
    auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    double result = 0;
    std::from_chars(buffer.data(), written.ptr, result);
    return result;
}

std::optional<double> JsonText::ParseNumber(std::string_view text, NumberStyle style) {
    text = TrimBlanks(text);
    bool negative = false;
    bool signSeen = false;
    if (style == NumberStyle::Any) {
        if (text.starts_with(kCurrency)) text = TrimBlanks(text.substr(kCurrency.size()));
        if (text.ends_with(kCurrency)) {
            text = TrimBlanks(text.substr(0, text.size() - kCurrency.size()));
        }
        if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
            text = TrimBlanks(text.substr(1, text.size() - 2));
            negative = true;
            signSeen = true;
        }
    }
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (signSeen) return std::nullopt;
        negative = text.front() == '-';
        signSeen = true;
        text.remove_prefix(1);
    }
    if (style == NumberStyle::Any && !text.empty() && (text.back() == '+' || text.back() == '-')) {
        if (signSeen) return std::nullopt;
        negative = text.back() == '-';
        text = TrimBlanks(text.substr(0, text.size() - 1));
    }

    // Copy the number without its separators for std::from_chars.
    std::string clean;
    clean.reserve(text.size());
    size_t i = 0;
    int mantissaDigits = 0;
    int integerDigits = 0;  // significant digits before the decimal point
    while (i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && mantissaDigits > 0))) {
        if (text[i] != ',') {
            if (integerDigits > 0 || text[i] != '0') ++integerDigits;
            clean += text[i];
            ++mantissaDigits;
        }
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        clean += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            clean += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t start = i + 1;
        size_t j = start;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j >= text.size() || !IsDigit(text[j])) return std::nullopt;
        bool expNegative = text[start] == '-';
        while (j < text.size() && IsDigit(text[j])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
            ++j;
        }
        if (expNegative) exponent = -exponent;
        clean += 'e';
        clean += std::to_string(exponent);
        i = j;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is not a number we can write.
        if (integerDigits + exponent > 0) return std::nullopt;
        value = 0;
    } else if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

void JsonText::AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text);
    out += '"';
}

void JsonText::AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    size_t runStart = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Plain characters are copied as one run, found eight at a time.
        while (i + 8 <= n && !AnyNeedsCare(text.data() + i)) i += 8;
        while (i < n && !kNeedsCare[static_cast<unsigned char>(text[i])]) ++i;
        if (i >= n) break;
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Well-formed UTF-8 is copied; each ill-formed sequence becomes
            // one replacement character, so the text is always valid JSON.
            Core::Utf8Sequence sequence = Core::ScanUtf8(text, i);
            if (!sequence.valid) {
                out.append(text, runStart, i - runStart);
                out += kReplacement;
                runStart = i + sequence.length;
            }
            i += sequence.length;
            continue;
        }
        out.append(text, runStart, i - runStart);
        runStart = i + 1;
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text, runStart);
}

size_t JsonText::DecodeEscape(std::string_view text, size_t pos, std::string& out) {
    if (pos + 1 >= text.size()) return pos;  // a lone backslash at the end is dropped
    char c = text[pos + 1];
    switch (c) {
        case '"':
        case '\'':
        case '/':
        case '\\':
            out += c;
            return pos + 1;
        case 'b':
            out += '\b';
            return pos + 1;
        case 'f':
            out += '\f';
            return pos + 1;
        case 'n':
            out += '\n';
            return pos + 1;
        case 'r':
            out += '\r';
            return pos + 1;
        case 't':
            out += '\t';
            return pos + 1;
        case 'u':
            break;
        default:
            // An unknown escape is dropped with its backslash: the whole
            // character, so no piece of a multi-byte one is left behind.
            return pos + Core::ScanUtf8(text, pos + 1).length;
    }
    int unit = ReadHex4(text, pos + 2);
    if (unit < 0) throw std::invalid_argument(std::string(kBadEscape));
    size_t last = pos + 5;
    char32_t cp = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A high surrogate joins a following \uDC00-\uDFFF into one code point.
        int low = (last + 2 < text.size() && text[last + 1] == '\\' && text[last + 2] == 'u')
                      ? ReadHex4(text, last + 3)
                      : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(low) - 0xDC00);
            last += 6;
        } else {
            cp = 0xFFFD;
        }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
    return last;
}

std::string JsonText::ReadQuoted(std::string_view quoted) {
    std::string out;
    if (quoted.size() < 2) return out;
    std::string_view inner = quoted.substr(1, quoted.size() - 2);
    out.reserve(inner.size());
    size_t runStart = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') continue;
        out.append(inner, runStart, i - runStart);
        i = DecodeEscape(inner, i, out);
        runStart = i + 1;
    }
    if (runStart < inner.size()) out.append(inner, runStart);
    return out;
}

std::string JsonText::FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (IsAscii(text)) {
        for (char c : text) out += AsciiLower(c);
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        CodePoint cp = DecodeUtf8(text, i);
        if (cp.ok) {
            AppendUtf8(out, FoldCodePoint(cp.value));
        } else {
            out += text[i];
        }
        i += cp.length;
    }
    return out;
}

bool JsonText::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
        }
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

}  // namespace QXGameFramework::Json
