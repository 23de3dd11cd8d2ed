#include "core/extensions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace {

using QXGameFramework::Core::ConvertibleValue;
using QXGameFramework::Core::Extensions;
using QXGameFramework::Core::FormatException;
using QXGameFramework::Core::NumberStyles;
using QXGameFramework::Core::OverflowException;

// Runs the tests with a process locale that writes 1.5 as "1,5" (C and C++
// locales both), so that any locale-dependent conversion inside the helpers
// would show. Falls back to C.UTF-8 with a note when no such locale exists.
class ExtensionsDecimalComma : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                try {
                    std::locale::global(std::locale(name));
                } catch (const std::exception&) {
                }
                active_ = name;
                break;
            }
        }
        if (active_.empty()) std::setlocale(LC_ALL, "C.UTF-8");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        decimalComma_ = std::string(buf) == "1,5";
    }
    static void TearDownTestSuite() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    void SetUp() override {
        platform::Log::SetConsole(false);
        if (!decimalComma_)
            std::printf(
                "note: no decimal-comma locale on this machine; locale part not exercised\n");
    }

    static inline std::string active_;
    static inline bool decimalComma_ = false;
};

enum class Op {
    IntTry,
    LongTry,
    FloatTry,
    DoubleTry,
    IntParse,
    LongParse,
    FloatParse,
    DoubleParse,
    ByteParse,
    ByteTry
};
enum class Expect { Ok, False, Format, Overflow };

struct NumberCase {
    Op op;
    const char* text;
    Expect expect;
    double value;  // expected value when Ok
    NumberStyles style = NumberStyles::Integer;
};

std::string Describe(const NumberCase& c) {
    static const char* names[] = {"IntTryParse", "LongTryParse", "FloatTryParse", "DoubleTryParse",
                                  "IntParse",    "LongParse",    "FloatParse",    "DoubleParse",
                                  "ByteParse",   "ByteTryParse"};
    return std::string(names[static_cast<int>(c.op)]) + "(\"" + c.text + "\")";
}

// Runs one case; returns the value, throws what the helper throws.
double RunCase(const NumberCase& c, bool& tryResult) {
    tryResult = true;
    switch (c.op) {
        case Op::IntTry: {
            int r = -1;
            tryResult = Extensions::IntTryParse(c.text, r);
            return r;
        }
        case Op::LongTry: {
            std::int64_t r = -1;
            tryResult = Extensions::LongTryParse(c.text, r);
            return static_cast<double>(r);
        }
        case Op::FloatTry: {
            float r = -1;
            tryResult = Extensions::FloatTryParse(c.text, r);
            return r;
        }
        case Op::DoubleTry: {
            double r = -1;
            tryResult = Extensions::DoubleTryParse(c.text, r);
            return r;
        }
        case Op::ByteTry: {
            std::uint8_t r = 7;
            tryResult = Extensions::ByteTryParse(c.text, c.style, r);
            return r;
        }
        case Op::IntParse:
            return Extensions::IntParse(c.text);
        case Op::LongParse:
            return static_cast<double>(Extensions::LongParse(c.text));
        case Op::FloatParse:
            return Extensions::FloatParse(c.text);
        case Op::DoubleParse:
            return Extensions::DoubleParse(c.text);
        case Op::ByteParse:
            return c.style == NumberStyles::Integer ? Extensions::ByteParse(c.text)
                                                    : Extensions::ByteParse(c.text, c.style);
    }
    return 0;
}

const NumberCase kNumberCases[] = {
    // Any style (Try forms): thousands, parentheses, trailing sign, exponent, currency.
    {Op::IntTry, "1,000", Expect::Ok, 1000},
    {Op::IntTry, "(5)", Expect::Ok, -5},
    {Op::IntTry, "abc", Expect::False, 0},
    {Op::IntTry, "5-", Expect::Ok, -5},
    {Op::IntTry, "  +17  ", Expect::Ok, 17},
    {Op::IntTry, "12.0", Expect::Ok, 12},
    {Op::IntTry, "12.5", Expect::False, 0},
    {Op::IntTry, "1e3", Expect::Ok, 1000},
    {Op::IntTry, "1.5E1", Expect::Ok, 15},
    {Op::IntTry, "10e-1", Expect::Ok, 1},
    {Op::IntTry, "1e-1", Expect::False, 0},
    {Op::IntTry,
     "\xC2\xA4"
     "5",
     Expect::Ok, 5},
    {Op::IntTry, "2147483647", Expect::Ok, 2147483647.0},
    {Op::IntTry, "2147483648", Expect::False, 0},
    {Op::IntTry, "-2147483648", Expect::Ok, -2147483648.0},
    {Op::IntTry, "(2147483648)", Expect::Ok, -2147483648.0},
    {Op::IntTry, "", Expect::False, 0},
    {Op::IntTry, "   ", Expect::False, 0},
    {Op::IntTry, "- 5", Expect::False, 0},
    {Op::IntTry, "(5", Expect::False, 0},
    {Op::IntTry, "-(5)", Expect::False, 0},
    {Op::IntTry, ",5", Expect::False, 0},
    {Op::IntTry, "5 5", Expect::False, 0},
    {Op::IntTry, "1e", Expect::False, 0},
    {Op::IntTry, "0.000", Expect::Ok, 0},
    {Op::LongTry, "9223372036854775807", Expect::Ok, 9223372036854775807.0},
    {Op::LongTry, "9223372036854775808", Expect::False, 0},
    {Op::LongTry, "-9223372036854775808", Expect::Ok, -9223372036854775808.0},
    {Op::LongTry, "1,234,567,890,123", Expect::Ok, 1234567890123.0},
    {Op::LongTry, "1e30", Expect::False, 0},
    {Op::DoubleTry, "1e-3", Expect::Ok, 0.001},
    {Op::DoubleTry, "1,5", Expect::Ok, 15},  // a comma groups thousands, never a decimal comma
    {Op::DoubleTry, "1.5", Expect::Ok, 1.5},
    {Op::DoubleTry, "(1.5)", Expect::Ok, -1.5},
    {Op::DoubleTry, "1.5-", Expect::Ok, -1.5},
    {Op::DoubleTry, "  -2.5E+2  ", Expect::Ok, -250},
    {Op::DoubleTry, ".5", Expect::Ok, 0.5},
    {Op::DoubleTry, "5.", Expect::Ok, 5},
    {Op::DoubleTry, "1e400", Expect::False, 0},
    {Op::DoubleTry, "1e-400", Expect::Ok, 0},
    {Op::DoubleTry, "1.2.3", Expect::False, 0},
    {Op::FloatTry, "3.4e38", Expect::Ok, 3.4e38f},
    {Op::FloatTry, "3.5e38", Expect::False, 0},
    {Op::FloatTry, "0.1", Expect::Ok, 0.1f},
    // Integer style (Parse forms): no separators, no point.
    {Op::IntParse, " 42 ", Expect::Ok, 42},
    {Op::IntParse, "+7", Expect::Ok, 7},
    {Op::IntParse, "4.0", Expect::Format, 0},
    {Op::IntParse, "1,000", Expect::Format, 0},
    {Op::IntParse, "(5)", Expect::Format, 0},
    {Op::IntParse, "5-", Expect::Format, 0},
    {Op::IntParse, "", Expect::Format, 0},
    {Op::IntParse, "99999999999", Expect::Overflow, 0},
    {Op::LongParse, "-9223372036854775808", Expect::Ok, -9223372036854775808.0},
    {Op::LongParse, "9223372036854775808", Expect::Overflow, 0},
    {Op::ByteParse, "255", Expect::Ok, 255},
    {Op::ByteParse, "256", Expect::Overflow, 0},
    {Op::ByteParse, "-1", Expect::Overflow, 0},
    {Op::ByteParse, "-0", Expect::Ok, 0},
    {Op::ByteParse, "ff", Expect::Ok, 255, NumberStyles::HexNumber},
    {Op::ByteParse, "1ff", Expect::Overflow, 0, NumberStyles::HexNumber},
    // Float style: point, exponent, thousands; no parentheses or trailing sign.
    {Op::DoubleParse, "1,234.5", Expect::Ok, 1234.5},
    {Op::DoubleParse, "1e3", Expect::Ok, 1000},
    {Op::DoubleParse, "-0.25", Expect::Ok, -0.25},
    {Op::DoubleParse, "(1)", Expect::Format, 0},
    {Op::DoubleParse, "1-", Expect::Format, 0},
    {Op::DoubleParse, "1e400", Expect::Overflow, 0},
    {Op::DoubleParse, "x", Expect::Format, 0},
    {Op::FloatParse, "2.5", Expect::Ok, 2.5},
    {Op::FloatParse, "1e39", Expect::Overflow, 0},
    // ByteTryParse with explicit styles.
    {Op::ByteTry, "A0", Expect::Ok, 160, NumberStyles::HexNumber},
    {Op::ByteTry, "12", Expect::Ok, 12, NumberStyles::None},
    {Op::ByteTry, " 12", Expect::False, 0, NumberStyles::None},
    {Op::ByteTry, "1,0", Expect::False, 0, NumberStyles::Integer},
    {Op::ByteTry, "1,0", Expect::Ok, 10, NumberStyles::Integer | NumberStyles::AllowThousands},
    {Op::ByteTry, "300", Expect::False, 0, NumberStyles::Any},
};

TEST_F(ExtensionsDecimalComma, NumberParsingFollowsTheInvariantCultureWhateverTheLocale) {
    for (const auto& c : kNumberCases) {
        SCOPED_TRACE(Describe(c));
        bool ok = true;
        switch (c.expect) {
            case Expect::Ok: {
                double v = RunCase(c, ok);
                EXPECT_TRUE(ok);
                EXPECT_DOUBLE_EQ(v, c.value);
                break;
            }
            case Expect::False: {
                double v = RunCase(c, ok);
                EXPECT_FALSE(ok);
                EXPECT_EQ(v, 0.0);  // a failed Try form leaves 0
                break;
            }
            case Expect::Format:
                EXPECT_THROW(RunCase(c, ok), FormatException);
                break;
            case Expect::Overflow:
                EXPECT_THROW(RunCase(c, ok), OverflowException);
                break;
        }
    }
}

TEST_F(ExtensionsDecimalComma, TryFormsNeverThrowOnHostileText) {
    const std::string inputs[] = {std::string(100000, '9'),
                                  "1e999999999999999999",
                                  std::string("\0\0", 2),
                                  "((1))",
                                  "\xC2\xA4\xC2\xA4"
                                  "1",
                                  "--1",
                                  "+-1",
                                  "1e+",
                                  "."};
    for (const auto& s : inputs) {
        int i = 1;
        double d = 1;
        EXPECT_NO_THROW(Extensions::IntTryParse(s, i));
        EXPECT_NO_THROW(Extensions::DoubleTryParse(s, d));
    }
    double d = 0;
    EXPECT_FALSE(Extensions::DoubleTryParse(std::string(100000, '9'), d));
    EXPECT_TRUE(Extensions::DoubleTryParse("NaN", d));
    EXPECT_TRUE(std::isnan(d));
}

TEST_F(ExtensionsDecimalComma, ConversionsWriteAndReadInvariantText) {
    struct Case {
        ConvertibleValue in;
        const char* text;
    };
    const Case cases[] = {
        {1.5, "1.5"},
        {-0.5, "-0.5"},
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {1e-5, "1E-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0f / 3.0f, "0.33333334"},
        {1e7f, "1E+07"},
        {42, "42"},
        {true, "True"},
        {nullptr, ""},
        {"text", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::ConvertToString(c.in), c.text);

    EXPECT_EQ(Extensions::ConvertToInt32(2.5), 2);
    EXPECT_EQ(Extensions::ConvertToInt32(3.5), 4);
    EXPECT_EQ(Extensions::ConvertToInt32(-2.5), -2);
    EXPECT_EQ(Extensions::ConvertToInt32(-2.6), -3);
    EXPECT_EQ(Extensions::ConvertToInt32(" 12 "), 12);
    EXPECT_EQ(Extensions::ConvertToInt32(true), 1);
    EXPECT_EQ(Extensions::ConvertToInt32(nullptr), 0);
    EXPECT_THROW(Extensions::ConvertToInt32(3e9), OverflowException);
    EXPECT_THROW(Extensions::ConvertToInt32(4294967296ull), OverflowException);
    EXPECT_THROW(Extensions::ConvertToInt32("1.5"), FormatException);

    EXPECT_FLOAT_EQ(Extensions::ConvertToSingle("1,000.5"), 1000.5f);
    EXPECT_FLOAT_EQ(Extensions::ConvertToSingle(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(Extensions::ConvertToSingle(3), 3.0f);
    EXPECT_THROW(Extensions::ConvertToSingle("1,5x"), FormatException);

    EXPECT_TRUE(Extensions::ConvertToBoolean(" true "));
    EXPECT_FALSE(Extensions::ConvertToBoolean("FALSE"));
    EXPECT_TRUE(Extensions::ConvertToBoolean(2));
    EXPECT_FALSE(Extensions::ConvertToBoolean(0.0));
    EXPECT_FALSE(Extensions::ConvertToBoolean(nullptr));
    EXPECT_THROW(Extensions::ConvertToBoolean("yes"), FormatException);
}

Extensions::DateTime MakeDate(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
    using namespace std::chrono;
    return Extensions::DateTime{
        local_days{year{y} / month{mo} / day{d}}.time_since_epoch() +
        duration_cast<Extensions::Ticks>(hours(h) + minutes(mi) + seconds(s) + milliseconds(ms))};
}

TEST_F(ExtensionsDecimalComma, DatePatternsUseInvariantNames) {
    auto dt = MakeDate(2024, 3, 5, 19, 8, 9, 250);
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss ", "2024-03-05 19:08:09 "},
        {"dddd, dd MMMM yyyy", "Tuesday, 05 March 2024"},
        {"ddd d MMM yy", "Tue 5 Mar 24"},
        {"h:mm tt", "7:08 PM"},
        {"HH:mm:ss.fff", "19:08:09.250"},
        {"ss.FFFF", "09.25"},
        {"ss.FFF'x'", "09.25x"},
        {"'at' HH\\h", "at 19h"},
        {"%d", "5"},
        {"s", "2024-03-05T19:08:09"},
        {"d", "03/05/2024"},
        {"G", "03/05/2024 19:08:09"},
        {"zzz", "+02:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Extensions::DateTimeToString(dt, c.pattern, std::chrono::hours(2)), c.text);
    }
    for (const char* bad : {"q", "'open", "ffffffff", "abc\\", "%"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Extensions::DateTimeToString(dt, bad), FormatException);
    }
    EXPECT_EQ(Extensions::DateTimeNowToString("yyyy").size(), 4u);
}

TEST_F(ExtensionsDecimalComma, DateTextParsesInBothInvariantForms) {
    EXPECT_EQ(Extensions::DateTimeParse("2024-03-05 19:08:09"), MakeDate(2024, 3, 5, 19, 8, 9, 0));
    EXPECT_EQ(Extensions::DateTimeParse(" 03/05/2024 7:08:09 PM "),
              MakeDate(2024, 3, 5, 19, 8, 9, 0));
    EXPECT_EQ(Extensions::DateTimeParse("2024-03-05T19:08:09.25"),
              MakeDate(2024, 3, 5, 19, 8, 9, 250));
    EXPECT_EQ(Extensions::DateTimeParse("2024/3/5"), MakeDate(2024, 3, 5, 0, 0, 0, 0));
    EXPECT_EQ(Extensions::DateTimeParse("12/31/1999 12:00 AM"), MakeDate(1999, 12, 31, 0, 0, 0, 0));
    for (const char* bad : {"abc", "2024-13-01", "2024-02-30 10:00", "2024-01-01 24:00",
                            "2024-01-01 10:00 XM", "05.03.2024", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Extensions::DateTimeParse(bad), FormatException);
    }
}

TEST(ExtensionsStrings, SplitDropsEmptyPartsAndTriesSeparatorsInOrder) {
    using V = std::vector<std::string>;
    std::vector<std::string> commaSemi{",", ";"};
    EXPECT_EQ(Extensions::StringSplitRemoveEmptyEntries("a,,b;c,", commaSemi), (V{"a", "b", "c"}));
    std::vector<std::string> dashes{"-", "--"};
    EXPECT_EQ(Extensions::StringSplitRemoveEmptyEntries("a--b", dashes), (V{"a", "b"}));
    std::vector<std::string> hash{"#"};
    EXPECT_EQ(Extensions::StringSplitRemoveEmptyEntries("#", hash), V{});
    EXPECT_EQ(Extensions::StringSplitRemoveEmptyEntries("US#CA", hash), (V{"US", "CA"}));
    std::vector<std::string> none{""};
    EXPECT_EQ(Extensions::StringSplitRemoveEmptyEntries(" a  b\tc ", none), (V{"a", "b", "c"}));
}

TEST(ExtensionsStrings, ParseStringUnescapes) {
    EXPECT_EQ(Extensions::ParseString("a\\#b\\u0041\\n"), "a,bA\n");
    EXPECT_EQ(Extensions::ParseString("\\q"), "");
    EXPECT_EQ(Extensions::ParseString("\\\"\\'\\/\\\\\\b\\f\\r\\t"), "\"'/\\\b\f\r\t");
    EXPECT_EQ(Extensions::ParseString("end\\"), "end");
    EXPECT_EQ(Extensions::ParseString("\\u4e2D"), "\xE4\xB8\xAD");
    EXPECT_EQ(Extensions::ParseString("\\ud83d\\ude00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Extensions::ParseString("\\ud83dx"), "\xEF\xBF\xBDx");
    EXPECT_THROW(Extensions::ParseString("\\u004"), FormatException);
    EXPECT_THROW(Extensions::ParseString("\\u00zz"), FormatException);
}

TEST(ExtensionsBits, HexAndBitStringsConvertBothWays) {
    auto bits = Extensions::HexStrToBitArray("a5");
    ASSERT_TRUE(bits.has_value());
    EXPECT_EQ(*bits, (std::vector<bool>{1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(Extensions::BitArrayToHexStr(*bits), "a5");
    EXPECT_EQ(Extensions::HexStrToBitArray("A5"), bits);
    EXPECT_FALSE(Extensions::HexStrToBitArray(std::nullopt).has_value());
    EXPECT_THROW(Extensions::HexStrToBitArray("g"), FormatException);
    EXPECT_THROW(Extensions::BitArrayToHexStr({1, 0, 1}), std::invalid_argument);
    EXPECT_EQ(Extensions::BitStrToHexChar("1010"), 'a');
    EXPECT_EQ(Extensions::BitStrToHexChar("x0y0"), 'a');
    EXPECT_EQ(Extensions::BitStrToHexChar("101"), '\0');
}

TEST(ExtensionsBytes, RepeatingKeyXorRoundTrips) {
    std::vector<std::uint8_t> data{10, 20, 30, 40, 50, 60, 70};
    const std::vector<std::uint8_t> original = data;
    const std::vector<std::uint8_t> key{1, 2, 4};
    auto out = Extensions::Encrypt(data, key);
    EXPECT_EQ(out.data(), data.data());  // in place
    const std::uint8_t used[] = {1, 2, 4, 1, 2, 4, 1};
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], original[i] ^ used[i]);
    Extensions::Decrypt(data, key);
    EXPECT_EQ(data, original);
    EXPECT_THROW(Extensions::Encrypt(data, {}), std::invalid_argument);
    std::vector<std::uint8_t> empty;
    EXPECT_NO_THROW(Extensions::Encrypt(empty, {}));
}

TEST(ExtensionsDirs, DelectDirEmptiesAndDeleteDirectoryRemoves) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("qx_ext_dirs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    EXPECT_NO_THROW(Extensions::DelectDir(root));  // missing: nothing
    fs::create_directories(root / "sub" / "deeper");
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "sub" / "b.txt") << "b";
    Extensions::DelectDir(root);
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_empty(root));

    fs::create_directories(root / "x");
    std::ofstream(root / "x" / "c.txt") << "c";
    Extensions::DeleteDirectory(root);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_NO_THROW(Extensions::DeleteDirectory(root));
}

}  // namespace
