#pragma once
// JsonText: the text-level pieces both JSON object models share: the number
// text form (15 significant digits, exponent form like 1E+20), number reading
// in the invariant style, quoting with escapes, the string reader of the
// parsing model and the case folding of property names.
// Stateless and locale-independent (std::to_chars / std::from_chars only);
// safe to call from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace QXGameFramework::Json {

class JsonText {
  public:
    // Number styles of the readers. Float: blanks around, a leading sign, a
    // decimal point, an exponent and thousands separators. Any: Float plus a
    // trailing sign, parentheses for a negative value and the currency sign.
    enum class NumberStyle { Float, Any };

    // The general text form of a double with up to 15 significant digits:
    // 3, 1.5, 0.0001, 1E-05, 1E+20; NaN and infinities as NaN, Infinity and
    // -Infinity.
    static std::string FormatNumber(double value);
    static void AppendNumber(std::string& out, double value);

    // The double that a float's shortest round-trip text names (0.1f -> 0.1,
    // 3.3f -> 3.3, 1e-7f -> 1E-07), so its written form is the float's own.
    static double FloatAsDouble(float value);

    // Reads a finite number; nullopt for anything else (overflow included).
    static std::optional<double> ParseNumber(std::string_view text, NumberStyle style);

    // Appends `"` + text + `"` with `"`, `\` and control characters escaped
    // and each ill-formed UTF-8 sequence replaced by U+FFFD, so the result is
    // always a valid JSON string.
    static void AppendQuoted(std::string& out, std::string_view text);
    // The same without the quotes around.
    static void AppendEscaped(std::string& out, std::string_view text);

    // The string reader: drops the first and last character (the quotes) and
    // decodes the backslash escapes between them (\" \' \/ \\ \b \f \n \r \t
    // \uXXXX, with UTF-16 surrogate pairs joined; a lone surrogate becomes
    // U+FFFD; any other escaped character, all of its UTF-8 bytes, is dropped
    // with its backslash).
    // Throws std::invalid_argument on a bad \u escape.
    static std::string ReadQuoted(std::string_view quoted);

    // Decodes the escape whose backslash is at text[pos]; appends the result
    // to out and returns the index of the escape's last character.
    static size_t DecodeEscape(std::string_view text, size_t pos, std::string& out);

    // Case folding for property names: ASCII, Latin-1, Latin Extended-A,
    // Greek and Cyrillic letters compare without regard to letter case.
    static std::string FoldCase(std::string_view text);
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);

    // Blanks as the scanners see them: space, tab, line feed, vertical tab,
    // form feed and carriage return.
    static constexpr bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
};

}  // namespace QXGameFramework::Json
