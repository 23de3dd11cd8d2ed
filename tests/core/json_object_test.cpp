// The writer model (QXGameFramework::Json) and the text helpers both models
// share: value texts, name replacement, Add, argument errors, escaping and
// locale independence.

#include "core/json_object.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/json_parsing_object.h"

namespace {

using QXGameFramework::Json::JsonNotSupportedError;
using QXGameFramework::Json::JsonObject;
using QXGameFramework::Json::JsonProperty;
using QXGameFramework::Json::JsonText;

enum class Color { Red };

// A type whose text form is a number in parentheses (a negative value in the
// "any" number style) and one whose text form is no number at all.
struct Parenthesised {
    friend std::ostream& operator<<(std::ostream& os, const Parenthesised&) { return os << "(5)"; }
};
struct Worded {
    std::string ToString() const { return "five"; }
};

template <class T>
std::string Text(T&& value) {
    return JsonProperty(std::forward<T>(value)).ToString();
}

TEST(JsonWriterTest, ValuesToText) {
    struct Case {
        std::string written;
        std::string expected;
    };
    JsonObject abc;
    abc.Set("a", 1);
    abc.Set("b", "x");
    JsonProperty list;
    list.Add(1);
    list.Add(2);
    abc.Set("c", list);

    JsonObject inner;
    inner.Set("k", nullptr);
    JsonObject outer;
    outer.Set("o", inner);
    outer.Set("e", JsonObject());
    outer.Set("l", JsonProperty::List{});
    JsonProperty nested;
    nested.Add(JsonProperty::List{JsonProperty(1), JsonProperty("s")});
    nested.Add(inner);
    outer.Set("n", nested);

    const Case cases[] = {
        {JsonObject().ToString(), "{}"},
        {JsonProperty().ToString(), "null"},
        {Text(3), "3"},
        {Text(-42L), "-42"},
        {Text(std::uint8_t{200}), "200"},
        {Text(1.5), "1.5"},
        {Text(1.5f), "1.5"},
        {Text(0.1f), "0.1"},  // a float by its own text form, not its binary value
        {Text(3.3f), "3.3"},
        {Text(1e-7f), "1E-07"},
        {Text(-16777216.0f), "-16777216"},
        {Text(std::optional<float>(0.7f)), "0.7"},
        {Text(1e20), "1E+20"},
        {Text(1e15), "1E+15"},
        {Text(123456789012345.0), "123456789012345"},
        {Text(-2.5e-7), "-2.5E-07"},
        {Text(1e-5), "1E-05"},
        {Text(0.0001), "0.0001"},
        {Text(0.1 + 0.2), "0.3"},
        {Text(1.0 / 3), "0.333333333333333"},
        {Text(2.0 / 3), "0.666666666666667"},
        {Text(1e100), "1E+100"},
        {Text(-0.0), "0"},
        {Text(std::numeric_limits<std::int64_t>::max()), "9.22337203685478E+18"},
        {Text(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Text(std::numeric_limits<double>::infinity()), "null"},
        {Text(true), "true"},
        {Text(false), "false"},
        {Text("x"), "\"x\""},
        {Text(std::string("12")), "\"12\""},
        {Text(static_cast<const char*>(nullptr)), "null"},
        {Text(std::optional<int>()), "null"},
        {Text(std::optional<int>(7)), "7"},
        {Text(Parenthesised{}), "-5"},
        {abc.ToString(), R"({"a": 1,"b": "x","c": [1, 2]})"},
        {outer.ToString(), R"({"o": {"k": null},"e": {},"l": [],"n": [[1, "s"], {"k": null}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(JsonWriterTest, NamesAreReplacedRegardlessOfCaseAndKeepTheirPlace) {
    JsonObject object;
    EXPECT_TRUE(object.IsNull());
    object.Set("name", 1);
    object.Set("other", 2);
    object.Set("NAME", 3);
    object.Set("Ärger", 4);
    object.Set("äRGER", 5);
    EXPECT_FALSE(object.IsNull());
    EXPECT_EQ(object.ToString(), R"({"name": 3,"other": 2,"Ärger": 5})");

    // Past the size where lookups switch to an index, the same holds.
    JsonObject wide;
    for (int i = 0; i < 20; ++i) wide.Set("k" + std::to_string(i), i);
    wide.Set("K3", "three");
    wide.Set("k19", "last");
    std::string expected = "{";
    for (int i = 0; i < 20; ++i) {
        if (i > 0) expected += ',';
        expected += "\"k" + std::to_string(i) + "\": ";
        expected += i == 3 ? "\"three\"" : i == 19 ? "\"last\"" : std::to_string(i);
    }
    EXPECT_EQ(wide.ToString(), expected + "}");
    EXPECT_EQ(wide.ToString("anything"), wide.ToString());
}

TEST(JsonWriterTest, AddMakesAnArrayAndReturnsTheItem) {
    JsonProperty property;
    JsonProperty& item = property.Add("v");
    EXPECT_EQ(item.ToString(), "\"v\"");
    EXPECT_EQ(property.ToString(), "[\"v\"]");
    property.Add(2.5);
    EXPECT_EQ(property.ToString(), "[\"v\", 2.5]");

    JsonProperty text("s");
    try {
        text.Add(1);
        FAIL() << "Add on a String must raise";
    } catch (const JsonNotSupportedError& error) {
        EXPECT_STREQ(error.what(), "Json属性不是Array类型，无法添加元素!");
    }
    EXPECT_EQ(text.ToString(), "\"s\"");
}

TEST(JsonWriterTest, ValuesWithoutANumberTextFormAreRejected) {
    auto expectRejected = [](auto value) {
        JsonProperty property;
        try {
            property.SetValue(value);
            ADD_FAILURE() << "expected the argument error";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "错误的参数类型!");
        }
    };
    expectRejected(Color::Red);
    expectRejected('c');
    expectRejected(Worded{});
    // The parsing model reads text forms in float style: no parentheses.
    Json::JsonProperty parsing;
    EXPECT_THROW(parsing.SetValue(Parenthesised{}), std::invalid_argument);
}

TEST(JsonWriterTest, TextIsEscapedIntoValidJson) {
    const std::string tricky = "say \"hi\"\\ \n\r\t\b\f\x01\x1f end é 中";
    JsonObject object;
    object.Set(tricky, tricky);
    const std::string text = object.ToString();
    const std::string escaped = R"("say \"hi\"\\ \n\r\t\b\f\u0001\u001f end é 中")";
    EXPECT_EQ(text, "{" + escaped + ": " + escaped + "}");

    // A strict reader accepts it and gets the same texts back.
    nlohmann::json strict = nlohmann::json::parse(text);
    ASSERT_TRUE(strict.contains(tricky));
    EXPECT_EQ(strict[tricky].get<std::string>(), tricky);
}

TEST(JsonWriterTest, CharactersNeedingCareAreFoundAtEveryOffset) {
    // Plain runs are skipped several bytes at a time; a byte that needs an
    // escape or a check must be caught wherever it sits in such a run, and
    // its neighbours in value (0x20, '!', '#', '[', ']', 0x7F) must not.
    struct Special {
        std::string text;
        std::string written;
    };
    const Special specials[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\x1f", "\\u001f"},
        {"\x01", "\\u0001"},
        {"\t", "\\t"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xC3\xA9", "\xC3\xA9"},
        {" ", " "},
        {"!", "!"},
        {"#", "#"},
        {"[", "["},
        {"]", "]"},
        {"\x7F", "\x7F"},
    };
    for (size_t length = 1; length <= 19; ++length) {
        for (size_t pos = 0; pos < length; ++pos) {
            for (const Special& special : specials) {
                const std::string before(pos, 'a');
                const std::string after(length - pos - 1, 'z');
                JsonProperty value(before + special.text + after);
                EXPECT_EQ(value.ToString(), "\"" + before + special.written + after + "\"")
                    << "length " << length << ", offset " << pos;
            }
        }
    }
}

TEST(JsonWriterTest, IllFormedUtf8IsWrittenAsReplacementCharacters) {
    struct Case {
        std::string text;
        std::string written;  // between the quotes
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ok \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "ok \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"a\x80"
         "b",
         "a" + fffd + "b"},                               // lone continuation byte
        {"\xC3", fffd},                                   // cut at the end
        {"\xC3(", fffd + "("},                            // lead without continuation
        {"\xC0\xAF", fffd + fffd},                        // overlong: two subparts
        {"\xE0\x80\xAF", fffd + fffd + fffd},             // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},             // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"\xE4\xB8x", fffd + "x"},                        // one maximal subpart, one mark
        {"\xF0\x9F\x98", fffd},
        {"\xFF\xFE q\"", fffd + fffd + " q\\\""},
    };
    for (const Case& c : cases) {
        JsonObject object;
        object.Set(c.text, c.text);
        const std::string quoted = "\"" + c.written + "\"";
        EXPECT_EQ(object.ToString(), "{" + quoted + ": " + quoted + "}") << c.written;
        EXPECT_TRUE(nlohmann::json::accept(object.ToString())) << c.written;
    }
}

TEST(JsonWriterTest, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no German locale";
    std::locale::global(std::locale("de_DE.utf8"));

    EXPECT_EQ(Text(1.5), "1.5");
    EXPECT_EQ(Text(1234567.25), "1234567.25");
    EXPECT_EQ(JsonText::ParseNumber("1.5", JsonText::NumberStyle::Float), 1.5);
    EXPECT_EQ(JsonText::ParseNumber("1,000.5", JsonText::NumberStyle::Float), 1000.5);
    Json::JsonProperty parsed("2.25");
    EXPECT_EQ(parsed.Number(), 2.25);

    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(JsonTextTest, NumbersHaveFifteenSignificantDigitsLikeTheGeneralFormat) {
    // The general format with 15 digits is C's %.15G; only negative zero
    // differs (written 0).
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> values = {0.1,
                                  0.3,
                                  1.0 / 3,
                                  2.0 / 3,
                                  123456789012345.0,
                                  999999999999999.0,
                                  999999999999999.5,
                                  1e15,
                                  1e16,
                                  0.0001,
                                  0.00001,
                                  1.25,
                                  5e-324,
                                  1.7976931348623157e308,
                                  9.9999999999999995e-5,
                                  4.35,
                                  0.7};
    for (int i = 0; i < 20000; ++i) {
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 4 == 0) v = std::round(v);
        if (i % 3 == 0) v = static_cast<double>(static_cast<float>(v));
        values.push_back(i % 2 ? -v : v);
    }
    // Decimals as game data holds them (3.754, 0.07, 12345.678901): the
    // doubles nearest to texts of 1 to 17 digits, with the point anywhere.
    // Those of at most 15 digits are written as their text and read back.
    std::uniform_int_distribution<int> length(1, 17);
    std::uniform_int_distribution<int> digit(0, 9);
    std::vector<double> shortDecimals;
    for (int i = 0; i < 20000; ++i) {
        std::string text(1, static_cast<char>('1' + digit(random) % 9));
        const int digits = length(random);
        for (int n = digits; n > 1; --n) text += static_cast<char>('0' + digit(random));
        text += "e" + std::to_string(exponent(random) / 2 - digits);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        values.push_back(i % 2 ? -v : v);
        if (digits <= 15) shortDecimals.push_back(v);
    }
    for (double v : {0.1, 3.754, 1.5, 1e-7, 5e-324, 0.07, 12.3456}) shortDecimals.push_back(v);
    for (double v : shortDecimals) {
        const std::string written = JsonText::FormatNumber(v);
        double back = 0;
        std::from_chars(written.data(), written.data() + written.size(), back);
        ASSERT_EQ(back, v) << written;
    }
    char expected[64];
    for (double v : values) {
        std::snprintf(expected, sizeof expected, "%.15G", v);
        ASSERT_EQ(JsonText::FormatNumber(v), expected) << v;
    }
}

TEST(JsonTextTest, RandomBitPatternsMatchTheGeneralFormat) {
    // Every finite double, whatever its exponent, is written as C's %.15G
    // writes it: random bit patterns (subnormals included), and the doubles
    // next to a half of the 15th digit, where rounding up or down is decided
    // far past the digits a double arithmetic shortcut sees.
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<int> digit(0, 9);
    // 16-digit texts from 1E-323 to 1E+307, subnormals included.
    std::uniform_int_distribution<int> exponent(-338, 292);
    char expected[64];
    auto check = [&](double v) {
        if (!std::isfinite(v) || v == 0) return;
        std::snprintf(expected, sizeof expected, "%.15G", v);
        ASSERT_EQ(JsonText::FormatNumber(v), expected) << std::hexfloat << v;
    };
    for (int i = 0; i < 1500000; ++i) {
        check(std::bit_cast<double>(random()));
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (int i = 0; i < 100000; ++i) {
        // 15 digits and a final 5: the exact half between two 15-digit texts.
        std::string text(1, static_cast<char>('1' + digit(random) % 9));
        for (int n = 1; n < 15; ++n) text += static_cast<char>('0' + digit(random));
        text += "5e" + std::to_string(exponent(random));
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        double below = v;
        double above = v;
        for (int step = 0; step < 3; ++step) {
            check(below);
            check(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(JsonTextTest, NumberStyles) {
    using Style = JsonText::NumberStyle;
    struct Case {
        const char* text;
        Style style;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12", Style::Float, 12},
        {"  -1.5e3 ", Style::Float, -1500},
        {"+.5", Style::Float, 0.5},
        {"1.", Style::Float, 1},
        {"1,000", Style::Float, 1000},
        {"1e-400", Style::Float, 0},
        {"1e400", Style::Float, std::nullopt},
        {",1", Style::Float, std::nullopt},
        {"1e", Style::Float, std::nullopt},
        {".", Style::Float, std::nullopt},
        {"abc", Style::Float, std::nullopt},
        {"NaN", Style::Float, std::nullopt},
        {"0x10", Style::Float, std::nullopt},
        {"(5)", Style::Float, std::nullopt},
        {"(5)", Style::Any, -5},
        {"5-", Style::Any, -5},
        {"\xC2\xA4 3.5", Style::Any, 3.5},
        {"-(5)", Style::Any, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonText::ParseNumber(c.text, c.style), c.expected) << c.text;
    }
}

}  // namespace
