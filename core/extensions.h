#pragma once
// Extensions: the framework's static helpers - number parsing and conversion in
// the invariant culture, string splitting, a JSON-style unescaper, hexadecimal
// and bit-string conversions, a repeating-key XOR of bytes and directory clearing.
//
// Number text is always read and written in the invariant culture ('.' decimal
// point, ',' thousands separator, "¤" currency sign, English month and day names)
// by one locale-free scanner built on std::from_chars; nothing here calls a C
// library function whose result depends on the process locale.
//
// Errors: the operations that "raise" throw one of the exception types below
// (FormatException for malformed text, OverflowException for values outside the
// target type, std::invalid_argument for bad arguments, std::filesystem's
// filesystem_error for DeleteDirectory). The Try forms never throw.
//
// Threading: stateless; every helper may be called on any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace QXGameFramework::Core {

// Malformed number, date, boolean or escape text.
class FormatException : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// A value outside the range of the target type.
class OverflowException : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// Number style flags with the invariant culture's meaning of each element.
enum class NumberStyles : int {
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511,
};

constexpr NumberStyles operator|(NumberStyles a, NumberStyles b) {
    return static_cast<NumberStyles>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr NumberStyles operator&(NumberStyles a, NumberStyles b) {
    return static_cast<NumberStyles>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasStyle(NumberStyles styles, NumberStyles flag) {
    return (static_cast<int>(styles) & static_cast<int>(flag)) != 0;
}

// A value handed to the Convert* helpers: absent, a bool, a character, an
// integer, a floating-point number or a text.
class ConvertibleValue {
  public:
    using Storage = std::variant<std::monostate, bool, char, std::int64_t, std::uint64_t, float,
                                 double, std::string>;

    ConvertibleValue() = default;
    ConvertibleValue(std::nullptr_t) {}
    ConvertibleValue(std::nullopt_t) {}
    ConvertibleValue(bool v) : value_(v) {}
    ConvertibleValue(char v) : value_(v) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        ConvertibleValue(T v) {
        if constexpr (std::is_signed_v<T>) {
            value_ = static_cast<std::int64_t>(v);
        } else {
            value_ = static_cast<std::uint64_t>(v);
        }
    }
    ConvertibleValue(float v) : value_(v) {}
    ConvertibleValue(double v) : value_(v) {}
    ConvertibleValue(const char* text) {
        if (text != nullptr) value_ = std::string(text);
    }
    ConvertibleValue(std::string_view text) : value_(std::string(text)) {}
    ConvertibleValue(const std::string& text) : value_(text) {}

    const Storage& Get() const { return value_; }

  private:
    Storage value_;
};

class Extensions {
  public:
    // Date-times are wall-clock values without a zone, in units of 100 ns.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    using DateTime = std::chrono::local_time<Ticks>;

    // --- Parsing; these throw FormatException or OverflowException. -----------
    // Integer style: [ws][sign]digits[ws].
    static int IntParse(std::string_view s);
    static std::int64_t LongParse(std::string_view s);
    static std::uint8_t ByteParse(std::string_view s);
    static std::uint8_t ByteParse(std::string_view s, NumberStyles style);
    // Float style: integer style plus decimal point, exponent and thousands separators.
    static float FloatParse(std::string_view s);
    static double DoubleParse(std::string_view s);

    // --- Try forms (any style but ByteTryParse); false and 0 on failure. ------
    static bool IntTryParse(std::string_view s, int& result);
    static bool LongTryParse(std::string_view s, std::int64_t& result);
    static bool FloatTryParse(std::string_view s, float& result);
    static bool DoubleTryParse(std::string_view s, double& result);
    static bool ByteTryParse(std::string_view s, NumberStyles style, std::uint8_t& result);

    // --- Conversions. ----------------------------------------------------------
    // Numbers as the shortest round-trip text ("1.5", "1E+15"), bools as
    // True/False, absent as "".
    static std::string ConvertToString(const ConvertibleValue& s);
    static float ConvertToSingle(const ConvertibleValue& s);
    // Fractions round to nearest, halves to even; out of range throws.
    static int ConvertToInt32(const ConvertibleValue& s);
    static bool ConvertToBoolean(const ConvertibleValue& s);

    // --- Dates. ----------------------------------------------------------------
    // The current local wall-clock time.
    static DateTime LocalNow();
    // Formats with a date-time pattern (custom specifiers such as yyyy-MM-dd
    // HH:mm:ss.fff, or one standard letter such as "s"); throws FormatException
    // on a bad pattern. `utcOffset` is the zone offset written by z/K specifiers.
    static std::string DateTimeToString(DateTime value, std::string_view format,
                                        std::chrono::seconds utcOffset = {});
    static std::string DateTimeNowToString(std::string_view fomart);
    // Year-month-day (or month/day/year), optionally followed by a time
    // H:mm[:ss[.fffffff]] with an optional AM/PM designator.
    static DateTime DateTimeParse(std::string_view s);

    // --- Strings and bits. -----------------------------------------------------
    // Splits at every occurrence of any separator (the first listed wins at a
    // position) and drops empty parts. Empty separators are ignored; when none is
    // left the text is split at white space.
    static std::vector<std::string> StringSplitRemoveEmptyEntries(
        std::string_view src, std::span<const std::string> separator);
    // Unescapes JSON-style text; \u escapes become UTF-8 (a surrogate pair one
    // code point, a lone surrogate U+FFFD). Throws FormatException when a \u
    // escape is cut short or holds a non-hexadecimal digit.
    static std::string ParseString(std::string_view jsonString);
    // Four characters, each bit 1 unless it is '0', to one lower-case hex digit;
    // any other length gives '\0'.
    static char BitStrToHexChar(std::string_view bitStr);
    // Throws std::invalid_argument when the bit count is not a multiple of 4.
    static std::string BitArrayToHexStr(const std::vector<bool>& bits);
    // Absent text gives absent; a non-hexadecimal character throws FormatException.
    static std::optional<std::vector<bool>> HexStrToBitArray(
        std::optional<std::string_view> hexData);

    // XORs `data` in place with the key repeated from its first byte and returns
    // it; an empty key throws std::invalid_argument unless `data` is empty.
    static std::span<std::uint8_t> Encrypt(std::span<std::uint8_t> data,
                                           std::span<const std::uint8_t> Encryptkey);
    static std::span<std::uint8_t> Decrypt(std::span<std::uint8_t> data,
                                           std::span<const std::uint8_t> Encryptkey);

    // --- Directories. ----------------------------------------------------------
    // Deletes everything inside the folder and keeps it; stops at the first error
    // and logs it (QXGFHelper::DebugLog, tag "Extensions "). Never throws.
    static void DelectDir(const std::filesystem::path& srcPath);
    // Deletes the folder with all its contents; throws filesystem_error.
    static void DeleteDirectory(const std::filesystem::path& path);
};

}  // namespace QXGameFramework::Core
