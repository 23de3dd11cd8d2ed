#include "core/extensions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <type_traits>

#include "core/qxgf_helper.h"
#include "core/text_codec.h"

namespace QXGameFramework::Core {
namespace {

// ---------------------------------------------------------------------------
// Number scanner. One pass over the text following the invariant culture's
// number grammar for the given styles; it yields the sign, the significant
// decimal digits and a power of ten (value = digits x 10^exponent). The
// conversions to each type then work on that exact form, so no locale and no
// C library conversion is involved.
// ---------------------------------------------------------------------------

constexpr std::string_view kCurrencySymbol = "\xC2\xA4";  // "¤"

struct ScannedNumber {
    bool negative = false;
    std::string digits;         // no leading zeros, no trailing zeros; empty means zero
    std::int64_t exponent = 0;  // power of ten applied to `digits`
    bool hex = false;
    std::uint64_t hexValue = 0;  // with AllowHexSpecifier
    bool hexOverflow = false;
};

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ScanHex(std::string_view s, NumberStyles st, ScannedNumber& out) {
    size_t i = 0;
    if (HasStyle(st, NumberStyles::AllowLeadingWhite))
        while (i < s.size() && IsWhite(s[i])) ++i;
    size_t start = i;
    std::uint64_t value = 0;
    while (i < s.size() && HexDigitValue(s[i]) >= 0) {
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) out.hexOverflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(HexDigitValue(s[i]));
        ++i;
    }
    if (i == start) return false;
    if (HasStyle(st, NumberStyles::AllowTrailingWhite))
        while (i < s.size() && IsWhite(s[i])) ++i;
    if (i != s.size()) return false;
    out.hex = true;
    out.hexValue = value;
    return true;
}

// Returns false when the text does not match the styles.
bool Scan(std::string_view s, NumberStyles st, ScannedNumber& out) {
    out = ScannedNumber{};
    if (HasStyle(st, NumberStyles::AllowHexSpecifier)) return ScanHex(s, st, out);

    enum : unsigned {
        kSign = 1,
        kParens = 2,
        kDigits = 4,
        kNonZero = 8,
        kDecimal = 16,
        kCurrency = 32
    };
    unsigned state = 0;
    const bool currencyAllowed = HasStyle(st, NumberStyles::AllowCurrencySymbol);
    size_t i = 0;
    auto at = [&](size_t k) { return k < s.size() ? s[k] : '\0'; };
    auto matchCurrency = [&](size_t k) { return s.substr(k).starts_with(kCurrencySymbol); };

    // Leading part: white space (not after a sign unless a currency sign came),
    // one sign or an opening parenthesis, one currency sign.
    while (i < s.size()) {
        char c = s[i];
        bool whiteOk = IsWhite(c) && HasStyle(st, NumberStyles::AllowLeadingWhite) &&
                       (!(state & kSign) || (state & kCurrency));
        if (whiteOk) {
            ++i;
        } else if (HasStyle(st, NumberStyles::AllowLeadingSign) && !(state & kSign) &&
                   (c == '+' || c == '-')) {
            state |= kSign;
            out.negative = c == '-';
            ++i;
        } else if (c == '(' && HasStyle(st, NumberStyles::AllowParentheses) && !(state & kSign)) {
            state |= kSign | kParens;
            out.negative = true;
            ++i;
        } else if (currencyAllowed && !(state & kCurrency) && matchCurrency(i)) {
            state |= kCurrency;
            i += kCurrencySymbol.size();
        } else {
            break;
        }
    }

    // Digits, decimal point and thousands separators.
    std::int64_t scale = 0;  // digits stored so far minus fraction digits
    size_t trailingZeros = 0;
    while (i < s.size()) {
        char c = s[i];
        if (IsDigit(c)) {
            state |= kDigits;
            if (c != '0' || (state & kNonZero)) {
                state |= kNonZero;
                if (c == '0') {
                    ++trailingZeros;
                } else {
                    out.digits.append(trailingZeros, '0');
                    trailingZeros = 0;
                    out.digits.push_back(c);
                }
                if (!(state & kDecimal)) ++scale;
            } else if (state & kDecimal) {
                --scale;  // a leading zero after the point
            }
            ++i;
        } else if (c == '.' && HasStyle(st, NumberStyles::AllowDecimalPoint) &&
                   !(state & kDecimal)) {
            state |= kDecimal;
            ++i;
        } else if (c == ',' && HasStyle(st, NumberStyles::AllowThousands) && (state & kDigits) &&
                   !(state & kDecimal)) {
            ++i;
        } else {
            break;
        }
    }
    if (!(state & kDigits)) return false;

    // Exponent: e[sign]digits; an 'e' without digits is not consumed.
    std::int64_t exp = 0;
    if (HasStyle(st, NumberStyles::AllowExponent) && (at(i) == 'e' || at(i) == 'E')) {
        size_t k = i + 1;
        bool expNegative = false;
        if (at(k) == '+' || at(k) == '-') {
            expNegative = at(k) == '-';
            ++k;
        }
        if (IsDigit(at(k))) {
            while (IsDigit(at(k))) {
                if (exp < 1'000'000'000) exp = exp * 10 + (at(k) - '0');
                ++k;
            }
            if (expNegative) exp = -exp;
            i = k;
        }
    }

    // Trailing part: white space, one trailing sign, the closing parenthesis,
    // one currency sign.
    while (i < s.size()) {
        char c = s[i];
        if (IsWhite(c) && HasStyle(st, NumberStyles::AllowTrailingWhite)) {
            ++i;
        } else if (HasStyle(st, NumberStyles::AllowTrailingSign) && !(state & kSign) &&
                   (c == '+' || c == '-')) {
            state |= kSign;
            out.negative = c == '-';
            ++i;
        } else if (c == ')' && (state & kParens)) {
            state &= ~static_cast<unsigned>(kParens);
            ++i;
        } else if (currencyAllowed && !(state & kCurrency) && matchCurrency(i)) {
            state |= kCurrency;
            i += kCurrencySymbol.size();
        } else {
            break;
        }
    }
    // Trailing NUL characters are tolerated, as the platform's parser does.
    while (i < s.size() && s[i] == '\0') ++i;
    if (i != s.size() || (state & kParens)) return false;

    // value = 0.d1d2... x 10^scale = digits x 10^(scale - digitCount)
    if (out.digits.empty()) {
        out.exponent = 0;
    } else {
        out.exponent = scale - static_cast<std::int64_t>(out.digits.size()) + exp;
    }
    return true;
}

enum class Outcome { Ok, Format, Overflow };

template <class T>
Outcome ToInteger(const ScannedNumber& n, T& result) {
    result = 0;
    if (n.hex) {
        if (n.hexOverflow) return Outcome::Overflow;
        using U = std::make_unsigned_t<T>;
        if (n.hexValue > std::numeric_limits<U>::max()) return Outcome::Overflow;
        // Hex text is the two's-complement bit pattern of the type.
        result = static_cast<T>(static_cast<U>(n.hexValue));
        return Outcome::Ok;
    }
    if (n.digits.empty()) return Outcome::Ok;
    if (n.exponent < 0) return Outcome::Overflow;  // a non-zero fraction
    if (static_cast<std::int64_t>(n.digits.size()) + n.exponent > 20) return Outcome::Overflow;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    auto push = [&](unsigned d) {
        if (magnitude > (kMax - d) / 10) return false;
        magnitude = magnitude * 10 + d;
        return true;
    };
    for (char c : n.digits)
        if (!push(static_cast<unsigned>(c - '0'))) return Outcome::Overflow;
    for (std::int64_t k = 0; k < n.exponent; ++k)
        if (!push(0)) return Outcome::Overflow;

    if constexpr (std::is_signed_v<T>) {
        using U = std::make_unsigned_t<T>;
        const std::uint64_t maxPos = static_cast<U>(std::numeric_limits<T>::max());
        if (n.negative) {
            if (magnitude > maxPos + 1) return Outcome::Overflow;
            result = magnitude == maxPos + 1 ? std::numeric_limits<T>::min()
                                             : static_cast<T>(-static_cast<T>(magnitude));
        } else {
            if (magnitude > maxPos) return Outcome::Overflow;
            result = static_cast<T>(magnitude);
        }
    } else {
        if (n.negative) return Outcome::Overflow;  // -0 was handled above
        if (magnitude > std::numeric_limits<T>::max()) return Outcome::Overflow;
        result = static_cast<T>(magnitude);
    }
    return Outcome::Ok;
}

template <class T>
Outcome ToFloating(const ScannedNumber& n, T& result) {
    result = 0;
    if (n.hex) return Outcome::Format;
    if (n.digits.empty()) {
        result = n.negative ? -T(0) : T(0);
        return Outcome::Ok;
    }
    std::string text = n.digits;
    text.push_back('e');
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n.exponent);
    (void)ec;
    text.append(buf, end);
    T value{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), value,
                             std::chars_format::scientific);
    if (r.ec == std::errc::result_out_of_range) {
        // Decimal order of the value: above zero it is too large, else too small.
        if (static_cast<std::int64_t>(n.digits.size()) + n.exponent > 0) return Outcome::Overflow;
        value = 0;
    } else if (r.ec != std::errc()) {
        return Outcome::Format;
    }
    if (std::isinf(value)) return Outcome::Overflow;
    result = n.negative ? -value : value;
    return Outcome::Ok;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimWhite(std::string_view s) {
    while (!s.empty() && (IsWhite(s.front()) || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (IsWhite(s.back()) || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// The invariant culture's symbols for the special floating-point values.
template <class T>
bool ParseSpecialFloat(std::string_view s, T& result) {
    std::string_view t = TrimWhite(s);
    if (EqualsIgnoreCase(t, "NaN")) {
        result = std::numeric_limits<T>::quiet_NaN();
    } else if (EqualsIgnoreCase(t, "Infinity") || EqualsIgnoreCase(t, "+Infinity")) {
        result = std::numeric_limits<T>::infinity();
    } else if (EqualsIgnoreCase(t, "-Infinity")) {
        result = -std::numeric_limits<T>::infinity();
    } else {
        return false;
    }
    return true;
}

[[noreturn]] void Throw(Outcome o, std::string_view what, std::string_view s) {
    if (o == Outcome::Overflow)
        throw OverflowException("Value was either too large or too small for " + std::string(what) +
                                ": '" + std::string(s) + "'");
    throw FormatException("Input string was not in a correct format for " + std::string(what) +
                          ": '" + std::string(s) + "'");
}

template <class T>
T ParseInteger(std::string_view s, NumberStyles style, std::string_view what) {
    ScannedNumber n;
    if (!Scan(s, style, n)) Throw(Outcome::Format, what, s);
    T value{};
    Outcome o = ToInteger(n, value);
    if (o != Outcome::Ok) Throw(o, what, s);
    return value;
}

template <class T>
bool TryParseInteger(std::string_view s, NumberStyles style, T& result) {
    result = 0;
    ScannedNumber n;
    if (!Scan(s, style, n)) return false;
    T value{};
    if (ToInteger(n, value) != Outcome::Ok) return false;
    result = value;
    return true;
}

template <class T>
T ParseFloating(std::string_view s, NumberStyles style, std::string_view what) {
    ScannedNumber n;
    T value{};
    if (!Scan(s, style, n)) {
        if (ParseSpecialFloat(s, value)) return value;
        Throw(Outcome::Format, what, s);
    }
    Outcome o = ToFloating(n, value);
    if (o != Outcome::Ok) Throw(o, what, s);
    return value;
}

template <class T>
bool TryParseFloating(std::string_view s, NumberStyles style, T& result) {
    result = 0;
    ScannedNumber n;
    T value{};
    if (!Scan(s, style, n)) {
        if (!ParseSpecialFloat(s, value)) return false;
        result = value;
        return true;
    }
    if (ToFloating(n, value) != Outcome::Ok) return false;
    result = value;
    return true;
}

constexpr NumberStyles kFloatStyle = NumberStyles::Float | NumberStyles::AllowThousands;

// Shortest round-trip text of a floating-point number in the invariant
// culture: fixed notation for decimal exponents -5 < e < precision, else
// d.dddE+xx with at least two exponent digits.
template <class T>
std::string FormatFloating(T v, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<size_t>(end - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits.push_back(c);
    int exp10 = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exp10);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int maxDigits = std::max(precision, static_cast<int>(digits.size()));
    int scale = exp10 + 1;  // value = 0.digits x 10^scale
    std::string out = negative ? "-" : "";
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exp10 < 0 ? '-' : '+';
        int a = exp10 < 0 ? -exp10 : exp10;
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (scale <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-scale), '0');
        out += digits;
    } else if (static_cast<size_t>(scale) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(scale) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(scale));
        out += '.';
        out.append(digits, static_cast<size_t>(scale));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Date and time text in the invariant culture.
// ---------------------------------------------------------------------------

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthAbbrev = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kDayAbbrev = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};

struct DateParts {
    int year, month, day, hour, minute, second;
    std::int64_t ticksOfSecond;  // 0 .. 9'999'999
    unsigned weekday;            // 0 = Sunday
};

DateParts Split(Extensions::DateTime value) {
    using namespace std::chrono;
    auto dayPoint = floor<days>(value);
    year_month_day ymd{dayPoint};
    auto rest = value - dayPoint;  // Ticks within the day
    std::int64_t t = rest.count();
    DateParts p{};
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.ticksOfSecond = t % 10'000'000;
    std::int64_t secs = t / 10'000'000;
    p.second = static_cast<int>(secs % 60);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.hour = static_cast<int>(secs / 3600);
    p.weekday = weekday{dayPoint}.c_encoding();
    return p;
}

void AppendPadded(std::string& out, std::int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (v < 0) out += '-';
    if (static_cast<int>(s.size()) < width) out.append(static_cast<size_t>(width) - s.size(), '0');
    out += s;
}

std::string_view StandardPattern(char c) {
    switch (c) {
        case 'd':
            return "MM/dd/yyyy";
        case 'D':
            return "dddd, dd MMMM yyyy";
        case 'f':
            return "dddd, dd MMMM yyyy HH:mm";
        case 'F':
            return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g':
            return "MM/dd/yyyy HH:mm";
        case 'G':
            return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M':
            return "MMMM dd";
        case 'o':
        case 'O':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 'r':
        case 'R':
            return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't':
            return "HH:mm";
        case 'T':
            return "HH:mm:ss";
        case 'u':
            return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'U':
            return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'y':
        case 'Y':
            return "yyyy MMMM";
        default:
            return {};
    }
}

[[noreturn]] void BadPattern(std::string_view format) {
    throw FormatException("Input string was not in a correct format: date-time pattern '" +
                          std::string(format) + "'");
}

std::string FormatCustom(const DateParts& p, std::string_view f, std::string_view whole,
                         std::chrono::seconds offset) {
    std::string out;
    size_t i = 0;
    auto runOf = [&](char c) {
        size_t n = 0;
        while (i + n < f.size() && f[i + n] == c) ++n;
        return n;
    };
    auto appendOffset = [&](int form) {
        std::int64_t total = offset.count();
        out += total < 0 ? '-' : '+';
        if (total < 0) total = -total;
        std::int64_t h = total / 3600, m = (total / 60) % 60;
        if (form == 1) {
            out += std::to_string(h);
        } else {
            AppendPadded(out, h, 2);
            if (form == 3) {
                out += ':';
                AppendPadded(out, m, 2);
            }
        }
    };
    while (i < f.size()) {
        char c = f[i];
        size_t n = 1;
        switch (c) {
            case 'y':
                n = runOf(c);
                if (n <= 2) {
                    AppendPadded(out, p.year % 100, static_cast<int>(n));
                } else {
                    AppendPadded(out, p.year, static_cast<int>(n));
                }
                break;
            case 'M':
                n = runOf(c);
                if (n <= 2) {
                    AppendPadded(out, p.month, static_cast<int>(n));
                } else {
                    out += n == 3 ? kMonthAbbrev[static_cast<size_t>(p.month - 1)]
                                  : kMonthNames[static_cast<size_t>(p.month - 1)];
                }
                break;
            case 'd':
                n = runOf(c);
                if (n <= 2) {
                    AppendPadded(out, p.day, static_cast<int>(n));
                } else {
                    out += n == 3 ? kDayAbbrev[p.weekday] : kDayNames[p.weekday];
                }
                break;
            case 'h': {
                n = runOf(c);
                int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
                AppendPadded(out, h12, n >= 2 ? 2 : 1);
                break;
            }
            case 'H':
                n = runOf(c);
                AppendPadded(out, p.hour, n >= 2 ? 2 : 1);
                break;
            case 'm':
                n = runOf(c);
                AppendPadded(out, p.minute, n >= 2 ? 2 : 1);
                break;
            case 's':
                n = runOf(c);
                AppendPadded(out, p.second, n >= 2 ? 2 : 1);
                break;
            case 'f':
            case 'F': {
                n = runOf(c);
                if (n > 7) BadPattern(whole);
                std::string frac;
                AppendPadded(frac, p.ticksOfSecond, 7);
                frac.resize(n);
                if (c == 'F') {
                    while (!frac.empty() && frac.back() == '0') frac.pop_back();
                    if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += frac;
                break;
            }
            case 't':
                n = runOf(c);
                out += n == 1 ? (p.hour < 12 ? "A" : "P") : (p.hour < 12 ? "AM" : "PM");
                break;
            case 'z':
                n = runOf(c);
                appendOffset(n >= 3 ? 3 : static_cast<int>(n));
                break;
            case 'K':
                appendOffset(3);
                break;
            case 'g':
                n = runOf(c);
                out += "A.D.";
                break;
            case ':':
                out += ':';
                break;
            case '/':
                out += '/';
                break;
            case '\'':
            case '"': {
                size_t k = i + 1;
                bool closed = false;
                while (k < f.size()) {
                    if (f[k] == '\\') {
                        if (k + 1 >= f.size()) BadPattern(whole);
                        out += f[k + 1];
                        k += 2;
                    } else if (f[k] == c) {
                        closed = true;
                        ++k;
                        break;
                    } else {
                        out += f[k++];
                    }
                }
                if (!closed) BadPattern(whole);
                n = k - i;
                break;
            }
            case '%': {
                if (i + 1 >= f.size() || f[i + 1] == '%') BadPattern(whole);
                // One specifier on its own: format the next character alone.
                out += FormatCustom(p, f.substr(i + 1, 1), whole, offset);
                n = 2;
                break;
            }
            case '\\':
                if (i + 1 >= f.size()) BadPattern(whole);
                out += f[i + 1];
                n = 2;
                break;
            default:
                out += c;
                break;
        }
        i += n;
    }
    return out;
}

// Reads 1..maxDigits decimal digits at `i`.
bool ReadNumber(std::string_view s, size_t& i, size_t minDigits, size_t maxDigits, int& value) {
    size_t start = i;
    value = 0;
    while (i < s.size() && IsDigit(s[i]) && i - start < maxDigits) {
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    return i - start >= minDigits;
}

[[noreturn]] void BadDate(std::string_view s) {
    throw FormatException("String was not recognized as a valid DateTime: '" + std::string(s) +
                          "'");
}

// Local UTC offset in effect at `t`.
std::chrono::seconds LocalOffset(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::chrono::seconds(tm.tm_gmtoff);
}

}  // namespace

// ----------------------------------------------------------------- parsing --

int Extensions::IntParse(std::string_view s) {
    return ParseInteger<int>(s, NumberStyles::Integer, "Int32");
}

std::int64_t Extensions::LongParse(std::string_view s) {
    return ParseInteger<std::int64_t>(s, NumberStyles::Integer, "Int64");
}

std::uint8_t Extensions::ByteParse(std::string_view s) {
    return ParseInteger<std::uint8_t>(s, NumberStyles::Integer, "Byte");
}

std::uint8_t Extensions::ByteParse(std::string_view s, NumberStyles style) {
    return ParseInteger<std::uint8_t>(s, style, "Byte");
}

float Extensions::FloatParse(std::string_view s) {
    return ParseFloating<float>(s, kFloatStyle, "Single");
}

double Extensions::DoubleParse(std::string_view s) {
    return ParseFloating<double>(s, kFloatStyle, "Double");
}

bool Extensions::IntTryParse(std::string_view s, int& result) {
    return TryParseInteger(s, NumberStyles::Any, result);
}

bool Extensions::LongTryParse(std::string_view s, std::int64_t& result) {
    return TryParseInteger(s, NumberStyles::Any, result);
}

bool Extensions::FloatTryParse(std::string_view s, float& result) {
    return TryParseFloating(s, NumberStyles::Any, result);
}

bool Extensions::DoubleTryParse(std::string_view s, double& result) {
    return TryParseFloating(s, NumberStyles::Any, result);
}

bool Extensions::ByteTryParse(std::string_view s, NumberStyles style, std::uint8_t& result) {
    return TryParseInteger(s, style, result);
}

// ------------------------------------------------------------- conversions --

std::string Extensions::ConvertToString(const ConvertibleValue& s) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(char v) const { return std::string(1, v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(std::uint64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return FormatFloating(v, 7); }
        std::string operator()(double v) const { return FormatFloating(v, 15); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, s.Get());
}

float Extensions::ConvertToSingle(const ConvertibleValue& s) {
    struct Visitor {
        float operator()(std::monostate) const { return 0.0f; }
        float operator()(bool v) const { return v ? 1.0f : 0.0f; }
        float operator()(char v) const { return static_cast<float>(static_cast<unsigned char>(v)); }
        float operator()(std::int64_t v) const { return static_cast<float>(v); }
        float operator()(std::uint64_t v) const { return static_cast<float>(v); }
        float operator()(float v) const { return v; }
        float operator()(double v) const { return static_cast<float>(v); }
        float operator()(const std::string& v) const { return FloatParse(v); }
    };
    return std::visit(Visitor{}, s.Get());
}

int Extensions::ConvertToInt32(const ConvertibleValue& s) {
    auto fromDouble = [](double v) {
        if (!(v >= -2147483648.5 && v < 2147483647.5))
            throw OverflowException("Value was either too large or too small for an Int32.");
        double r = std::floor(v);
        double diff = v - r;
        if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
        return static_cast<int>(r);
    };
    auto fromInteger = [](auto v) {
        using V = decltype(v);
        if constexpr (std::is_signed_v<V>) {
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                throw OverflowException("Value was either too large or too small for an Int32.");
        } else {
            if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                throw OverflowException("Value was either too large or too small for an Int32.");
        }
        return static_cast<int>(v);
    };
    const auto& v = s.Get();
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* c = std::get_if<char>(&v)) return static_cast<unsigned char>(*c);
    if (auto* i = std::get_if<std::int64_t>(&v)) return fromInteger(*i);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return fromInteger(*u);
    if (auto* f = std::get_if<float>(&v)) return fromDouble(*f);
    if (auto* d = std::get_if<double>(&v)) return fromDouble(*d);
    return IntParse(std::get<std::string>(v));
}

bool Extensions::ConvertToBoolean(const ConvertibleValue& s) {
    const auto& v = s.Get();
    if (std::holds_alternative<std::monostate>(v)) return false;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* c = std::get_if<char>(&v)) return *c != 0;
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    if (auto* u = std::get_if<std::uint64_t>(&v)) return *u != 0;
    if (auto* f = std::get_if<float>(&v)) return *f != 0.0f;
    if (auto* d = std::get_if<double>(&v)) return *d != 0.0;
    std::string_view t = TrimWhite(std::get<std::string>(v));
    if (EqualsIgnoreCase(t, "True")) return true;
    if (EqualsIgnoreCase(t, "False")) return false;
    throw FormatException("String '" + std::get<std::string>(v) +
                          "' was not recognized as a valid Boolean.");
}

// ------------------------------------------------------------------- dates --

Extensions::DateTime Extensions::LocalNow() {
    using namespace std::chrono;
    auto now = time_point_cast<Ticks>(system_clock::now());
    std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(now));
    return DateTime{now.time_since_epoch() + duration_cast<Ticks>(LocalOffset(t))};
}

std::string Extensions::DateTimeToString(DateTime value, std::string_view format,
                                         std::chrono::seconds utcOffset) {
    std::string_view pattern = format;
    DateTime shown = value;
    if (format.empty()) {
        pattern = StandardPattern('G');
    } else if (format.size() == 1) {
        pattern = StandardPattern(format[0]);
        if (pattern.empty()) BadPattern(format);
        if (format[0] == 'U') shown = value - std::chrono::duration_cast<Ticks>(utcOffset);
    }
    return FormatCustom(Split(shown), pattern, format, utcOffset);
}

std::string Extensions::DateTimeNowToString(std::string_view fomart) {
    using namespace std::chrono;
    auto now = time_point_cast<Ticks>(system_clock::now());
    std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(now));
    seconds offset = LocalOffset(t);
    DateTime local{now.time_since_epoch() + duration_cast<Ticks>(offset)};
    return DateTimeToString(local, fomart, offset);
}

Extensions::DateTime Extensions::DateTimeParse(std::string_view s) {
    using namespace std::chrono;
    std::string_view t = TrimWhite(s);
    size_t i = 0;
    int a = 0, b = 0, c = 0;
    int year = 0, month = 0, day = 0;
    size_t startA = i;
    if (!ReadNumber(t, i, 1, 4, a)) BadDate(s);
    size_t lenA = i - startA;
    if (i >= t.size() || (t[i] != '-' && t[i] != '/')) BadDate(s);
    char sep = t[i++];
    if (!ReadNumber(t, i, 1, 2, b)) BadDate(s);
    if (i >= t.size() || t[i] != sep) BadDate(s);
    ++i;
    size_t startC = i;
    if (!ReadNumber(t, i, 1, 4, c)) BadDate(s);
    size_t lenC = i - startC;
    if (lenA == 4) {  // year-month-day
        year = a, month = b, day = c;
        if (lenC > 2) BadDate(s);
    } else if (sep == '/' && lenC == 4 && lenA <= 2) {  // month/day/year
        month = a, day = b, year = c;
    } else {
        BadDate(s);
    }
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    if (year < 1 || !ymd.ok()) BadDate(s);

    int hour = 0, minute = 0, second = 0;
    std::int64_t ticks = 0;
    if (i < t.size()) {
        if (t[i] == 'T') {
            ++i;
        } else if (IsWhite(t[i])) {
            while (i < t.size() && IsWhite(t[i])) ++i;
        } else {
            BadDate(s);
        }
        if (!ReadNumber(t, i, 1, 2, hour)) BadDate(s);
        if (i >= t.size() || t[i] != ':') BadDate(s);
        ++i;
        if (!ReadNumber(t, i, 2, 2, minute)) BadDate(s);
        if (i < t.size() && t[i] == ':') {
            ++i;
            if (!ReadNumber(t, i, 2, 2, second)) BadDate(s);
            if (i < t.size() && t[i] == '.') {
                ++i;
                size_t start = i;
                std::int64_t scale = 1'000'000;
                while (i < t.size() && IsDigit(t[i])) {
                    if (i - start < 7) ticks += (t[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start) BadDate(s);
            }
        }
        size_t k = i;
        while (k < t.size() && IsWhite(t[k])) ++k;
        std::string_view rest = t.substr(k);
        if (EqualsIgnoreCase(rest, "AM") || EqualsIgnoreCase(rest, "PM")) {
            if (hour < 1 || hour > 12) BadDate(s);
            hour %= 12;
            if (EqualsIgnoreCase(rest, "PM")) hour += 12;
            i = t.size();
        }
        if (i != t.size()) BadDate(s);
        if (hour > 23 || minute > 59 || second > 59) BadDate(s);
    }
    auto dayTicks =
        duration_cast<Ticks>(hours(hour) + minutes(minute) + std::chrono::seconds(second)) +
        Ticks(ticks);
    return DateTime{local_days{ymd}.time_since_epoch() + dayTicks};
}

// ---------------------------------------------------------- strings, bits --

std::vector<std::string> Extensions::StringSplitRemoveEmptyEntries(
    std::string_view src, std::span<const std::string> separator) {
    std::vector<std::string_view> seps;
    for (const auto& sep : separator)
        if (!sep.empty()) seps.push_back(sep);
    std::vector<std::string> parts;
    size_t partStart = 0;
    auto addPart = [&](size_t end) {
        if (end > partStart) parts.emplace_back(src.substr(partStart, end - partStart));
    };
    size_t i = 0;
    while (i < src.size()) {
        size_t matched = 0;
        if (seps.empty()) {
            if (IsWhite(src[i])) matched = 1;
        } else {
            for (auto sep : seps) {
                if (src.substr(i).starts_with(sep)) {
                    matched = sep.size();
                    break;
                }
            }
        }
        if (matched > 0) {
            addPart(i);
            i += matched;
            partStart = i;
        } else {
            ++i;
        }
    }
    addPart(src.size());
    return parts;
}

std::string Extensions::ParseString(std::string_view jsonString) {
    std::string out;
    out.reserve(jsonString.size());
    char16_t pendingHigh = 0;  // a high surrogate waiting for its low half
    auto flushPending = [&] {
        if (pendingHigh != 0) AppendUtf8(out, 0xFFFD);
        pendingHigh = 0;
    };
    bool escape = false;
    for (size_t i = 0; i < jsonString.size(); ++i) {
        char c = jsonString[i];
        if (!escape) {
            if (c == '\\') {
                escape = true;
            } else {
                flushPending();
                out += c;
            }
            continue;
        }
        escape = false;
        if (c == 'u') {
            if (jsonString.size() - (i + 1) < 4)
                throw FormatException("ParseString: \\u escape cut short by the end of the text");
            unsigned unit = 0;
            for (size_t k = 1; k <= 4; ++k) {
                int d = HexDigitValue(jsonString[i + k]);
                if (d < 0)
                    throw FormatException("ParseString: bad hexadecimal digit in \\u escape");
                unit = (unit << 4) | static_cast<unsigned>(d);
            }
            i += 4;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                flushPending();
                pendingHigh = static_cast<char16_t>(unit);
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (pendingHigh != 0) {
                    char32_t cp = 0x10000 + ((static_cast<char32_t>(pendingHigh) - 0xD800) << 10) +
                                  (unit - 0xDC00);
                    pendingHigh = 0;
                    AppendUtf8(out, cp);
                } else {
                    AppendUtf8(out, 0xFFFD);
                }
            } else {
                flushPending();
                AppendUtf8(out, unit);
            }
            continue;
        }
        char mapped = 0;
        switch (c) {
            case '"':
            case '\'':
            case '/':
            case '\\':
                mapped = c;
                break;
            case 'b':
                mapped = '\b';
                break;
            case 'f':
                mapped = '\f';
                break;
            case 'n':
                mapped = '\n';
                break;
            case 'r':
                mapped = '\r';
                break;
            case 't':
                mapped = '\t';
                break;
            case '#':
                mapped = ',';
                break;
            default:
                break;  // unknown escape: both characters are dropped
        }
        if (mapped != 0) {
            flushPending();
            out += mapped;
        }
    }
    flushPending();
    return out;
}

char Extensions::BitStrToHexChar(std::string_view bitStr) {
    if (bitStr.size() != 4) return '\0';
    int v = 0;
    for (char c : bitStr) v = (v << 1) | (c != '0' ? 1 : 0);
    return "0123456789abcdef"[v];
}

std::string Extensions::BitArrayToHexStr(const std::vector<bool>& bits) {
    if (bits.size() % 4 != 0)
        throw std::invalid_argument("BitArrayToHexStr: bit count is not a multiple of 4");
    std::string out;
    out.reserve(bits.size() / 4);
    for (size_t i = 0; i < bits.size(); i += 4) {
        int v = (bits[i] << 3) | (bits[i + 1] << 2) | (bits[i + 2] << 1) |
                static_cast<int>(bits[i + 3]);
        out += "0123456789abcdef"[v];
    }
    return out;
}

std::optional<std::vector<bool>> Extensions::HexStrToBitArray(
    std::optional<std::string_view> hexData) {
    if (!hexData) return std::nullopt;
    std::vector<bool> bits;
    bits.reserve(hexData->size() * 4);
    for (char c : *hexData) {
        int v = HexDigitValue(c);
        if (v < 0)
            throw FormatException("HexStrToBitArray: not a hexadecimal character: '" +
                                  std::string(1, c) + "'");
        for (int b = 3; b >= 0; --b) bits.push_back(((v >> b) & 1) != 0);
    }
    return bits;
}

std::span<std::uint8_t> Extensions::Encrypt(std::span<std::uint8_t> data,
                                            std::span<const std::uint8_t> Encryptkey) {
    if (data.empty()) return data;
    if (Encryptkey.empty()) throw std::invalid_argument("Encrypt: the key is empty");
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= Encryptkey[i % Encryptkey.size()];
    return data;
}

std::span<std::uint8_t> Extensions::Decrypt(std::span<std::uint8_t> data,
                                            std::span<const std::uint8_t> Encryptkey) {
    return Encrypt(data, Encryptkey);
}

// ------------------------------------------------------------- directories --

void Extensions::DelectDir(const std::filesystem::path& srcPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(srcPath, ec)) return;
    try {
        // List first, then delete in listing order; the first failure stops the loop.
        std::vector<fs::directory_entry> entries;
        for (const auto& entry : fs::directory_iterator(srcPath)) entries.push_back(entry);
        for (const auto& entry : entries) {
            if (entry.is_directory() && !entry.is_symlink()) {
                fs::remove_all(entry.path());
            } else {
                fs::remove(entry.path());
            }
        }
    } catch (const std::exception& e) {
        QXGFHelper::DebugLog("Extensions ", std::string("DelectDir Exception: ") + e.what());
    }
}

void Extensions::DeleteDirectory(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(path)) return;
    std::vector<fs::path> subfolders;
    for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_directory() && !entry.is_symlink()) subfolders.push_back(entry.path());
    for (const auto& sub : subfolders) fs::remove_all(sub);
    fs::remove_all(path);
}

}  // namespace QXGameFramework::Core
