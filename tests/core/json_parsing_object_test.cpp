// The parsing model (::Json): value parsing, the object and array scanners,
// round trips, accessors, malformed input with its error texts, escapes and
// the nesting limit.

#include "core/json_parsing_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json::JsonObject;
using Json::JsonProperty;
using Json::JsonPropertyType;
using QXGameFramework::Json::JsonNotSupportedError;

// Runs f and returns the text of the Error it throws, copied out before the exception object goes
// away. If f throws nothing the result is the marker "<no error>", which matches no expected
// message. An exception of another type is not caught here, so it leaves the helper and fails the
// test instead of passing as a text.
template <class Error, class F>
std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const Error& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(JsonParsingTest, ValueTextsBecomeTypedValues) {
    struct Case {
        std::string text;
        JsonPropertyType type;
        std::string written;
    };
    // Each row gives the input, the type inferred from it and the text written back. Numbers
    // accept outer blanks and grouping commas, so " -1.5e3 " becomes -1500, but the words true and
    // null must match exactly: " true" keeps its blank and stays a String. A single quote
    // character has no partner to close it, so it is taken as plain text and escaped on writing.
    const Case cases[] = {
        {"", JsonPropertyType::String, "\"\""},
        {"12", JsonPropertyType::Number, "12"},
        {" -1.5e3 ", JsonPropertyType::Number, "-1500"},
        {"1,000", JsonPropertyType::Number, "1000"},
        {"1e20", JsonPropertyType::Number, "1E+20"},
        {"abc", JsonPropertyType::String, "\"abc\""},
        {"true", JsonPropertyType::Bool, "true"},
        {" true", JsonPropertyType::String, "\" true\""},
        {"True", JsonPropertyType::String, "\"True\""},
        {"null", JsonPropertyType::Null, "null"},
        {"'x'", JsonPropertyType::String, "\"x\""},
        {"\"a b\"", JsonPropertyType::String, "\"a b\""},
        {"\"", JsonPropertyType::String, R"("\"")"},
        {"[]", JsonPropertyType::Array, "[]"},
        {"{}", JsonPropertyType::Object, "{}"},
    };
    for (const Case& c : cases) {
        JsonProperty property(c.text);
        EXPECT_EQ(property.Type(), c.type) << c.text;
        EXPECT_EQ(property.ToString(), c.written) << c.text;
    }
    // The second argument turns type inference off: the same text "12" is a Number in the table
    // above but stays a String here.
    JsonProperty forced("12", true);
    EXPECT_EQ(forced.Type(), JsonPropertyType::String);
    EXPECT_EQ(forced.Value(), "12");
    // A null C string reads as Null, unlike the empty text in the first table row, which reads as
    // an empty String.
    JsonProperty absent(static_cast<const char*>(nullptr));
    EXPECT_EQ(absent.Type(), JsonPropertyType::Null);
}

TEST(JsonParsingTest, ArrayItemsAreParsedOneByOne) {
    JsonProperty array("[1, 2, 'a']");
    ASSERT_EQ(array.Type(), JsonPropertyType::Array);
    // The count is asserted, not just expected, because the lines below dereference the pointers
    // that Get returns.
    ASSERT_EQ(array.Count(), 3);
    EXPECT_EQ(array.Get(0)->Number(), 1);
    EXPECT_EQ(array.Get(1)->Number(), 2);
    EXPECT_EQ(array.Get(2)->Type(), JsonPropertyType::String);
    EXPECT_EQ(array.Get(2)->Value(), "a");
    // The two ends differ: an index past the last item gives a null pointer, while a negative
    // index throws.
    EXPECT_EQ(array.Get(3), nullptr);
    EXPECT_THROW(array.Get(-1), std::out_of_range);

    // Quoted text inside nested brackets keeps its commas and brackets.
    JsonProperty nested(R"([{"a": "x, ]"}, [1, [2]], "y]"])");
    // Splitting happens only at the commas of the outermost level. The comma in "x, ]" and the one
    // before [2] must not count, which leaves three items: an object, an array and a string.
    ASSERT_EQ(nested.Count(), 3);
    EXPECT_EQ(nested.Get(0)->Get("a")->Value(), "x, ]");
    EXPECT_EQ(nested.Get(1)->ToString(), "[1, [2]]");
    EXPECT_EQ(nested.Get(2)->Value(), "y]");
}

TEST(JsonParsingTest, ObjectTextReadsBackAndWritesInTheModelsForm) {
    JsonObject object(R"({"x": 1, "y": "ab"})");
    ASSERT_NE(object.Get("x"), nullptr);
    EXPECT_EQ(object.Get("x")->Type(), JsonPropertyType::Number);
    // Names are looked up without regard to case, so "X" finds the member "x". Writing still uses
    // the spelling the member was given.
    EXPECT_EQ(object.Get("X")->Number(), 1);
    EXPECT_EQ(object.Get("y")->Type(), JsonPropertyType::String);
    EXPECT_EQ(object.Get("y")->Value(), "ab");
    // Members are joined by a bare comma, with a blank only after the colon. Array items are
    // joined by a comma and a blank, as the next expectation shows.
    EXPECT_EQ(object.ToString(), R"({"x": 1,"y": "ab"})");

    // Blanks outside strings go, also inside a name's quotes.
    JsonObject spaced("{ \"my key\" :\n [ 1 , 2 ] ,\t\"b\": { \"c\" : null } }");
    EXPECT_EQ(spaced.ToString(), R"({"mykey": [1, 2],"b": {"c": null}})");
}

TEST(JsonParsingTest, RoundTrips) {
    // These texts already have the exact form the writer produces, including 1E-07 for the small
    // number, so the result can be compared character by character. A text with other spacing
    // would parse but fail the comparison.
    const std::string texts[] = {
        R"({})",
        R"({"a": 1,"b": "x","c": [1, 2]})",
        R"({"a": {"b": [1, 2.5, {"c": true}],"d": null},"e": [],"f": {}})",
        R"({"deep": [[["x", [false]], {"k": -1E-07}]]})",
        R"({"s": "a, b: [c] {d}","t": "it's","u": ""})",
        R"({"esc": "q\" b\\ n\n t\t u\u0001","名字": "值"})",
    };
    for (const std::string& text : texts) {
        JsonObject object(text);
        EXPECT_EQ(object.ToString(), text);
        // And what we write, a strict reader reads the same way.
        EXPECT_EQ(nlohmann::json::parse(object.ToString()), nlohmann::json::parse(text)) << text;
    }
}

TEST(JsonParsingTest, StandardEscapesAreRead) {
    // This is a raw literal, so the backslashes reach the parser. The surrogate pair d83d de00
    // must be joined into the one code point U+1F600, which takes the four bytes F0 9F 98 80. The
    // unknown \z disappears, so the value ends with the blank that stood before it.
    JsonObject object(
        R"({"k\"q": "a\"b\\c\/d\ne\u00e9\ud83d\ude00, [x] \z", "arr": ["1\"2", 'it\'s']})");
    // Escapes are resolved in names too, so the lookup uses the plain name k"q and not its escaped
    // spelling.
    const JsonProperty* value = object.Get("k\"q");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), "a\"b\\c/d\ne\xC3\xA9\xF0\x9F\x98\x80, [x] ");
    const JsonProperty* array = object.Get("arr");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), 2);
    EXPECT_EQ(array->Get(0)->Value(), "1\"2");
    EXPECT_EQ(array->Get(1)->Value(), "it's");
    // An unknown escape drops the whole character after the backslash, also
    // a multi-byte one, so no stray continuation byte is left.
    const std::string unknown =
        "\"a\\\xC3\xA9"
        "b\\\xE4\xB8\xAD"
        "c\\\xF0\x9F\x98\x80"
        "d\\qe\"";
    // The literal is split after its hex escapes because b, c and d are hex digits themselves and
    // would be taken into the escape before them. The dropped characters are two, three, four and
    // one byte long.
    EXPECT_EQ(JsonProperty(unknown).Value(), "abcde");
    // The same rule is checked for a member's name, its value and an item inside an array.
    JsonObject unknownEscapes(
        "{\"n\\\xC3\xA9"
        "x\": \"v\\\xC3\xA9"
        "w\", \"arr\": [\"p\\\xC3\xA9"
        "q\"]}");
    EXPECT_EQ(unknownEscapes.ToString(), R"({"nx": "vw","arr": ["pq"]})");
    // A lone surrogate cannot be UTF-8: it reads as the replacement character.
    EXPECT_EQ(JsonProperty(R"("\ud800x")").Value(), "\xEF\xBF\xBDx");

    // A strict writer's escapes read back to the same texts.
    nlohmann::json strict = {{"text", "tab\t quote\" slash\\ nl\n \x02 é"},
                             {"list", {"a,b", "c]"}}};
    JsonObject fromStrict(strict.dump());
    EXPECT_EQ(fromStrict.Get("text")->Value(), strict["text"].get<std::string>());
    EXPECT_EQ(fromStrict.Get("list")->Get(0)->Value(), "a,b");
    EXPECT_EQ(fromStrict.Get("list")->Get(1)->Value(), "c]");
}

TEST(JsonParsingTest, MalformedTextsRaiseTheirErrors) {
    using Arg = std::invalid_argument;
    // Object errors append the whole input to the message, so an empty input adds nothing. Blanks
    // are skipped inside an object, but a leading one is refused: the text has to start with the
    // brace.
    EXPECT_EQ(ErrorText<Arg>([] { JsonObject o("[1]"); }), "传入文本不符合Json格式![1]");
    EXPECT_EQ(ErrorText<Arg>([] { JsonObject o(""); }), "传入文本不符合Json格式!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonObject o(" {}"); }), "传入文本不符合Json格式! {}");
    EXPECT_EQ(ErrorText<Arg>([] { JsonObject o("{\"a\": ]}"); }),
              "传入文本不符合Json格式!{\"a\": ]}");
    // Array errors carry a fixed text without the input. The four cases are an open quote, a
    // missing closing bracket, one bracket too many, and a quote left open inside a nested object.
    EXPECT_EQ(ErrorText<Arg>([] { JsonProperty p("[1, 'a]"); }), "无法解析Json Array对象!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonProperty p("[[1]"); }), "无法解析Json Array对象!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonProperty p("[1]]"); }), "无法解析Json Array对象!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonProperty p("[{\"a\": \"x]"); }), "无法解析Json Array对象!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonProperty p(R"("\u12g4")"); }), "Json字符串中的\\u转义无效!");
    EXPECT_EQ(ErrorText<Arg>([] { JsonObject o(R"({"a": "\u12"})"); }),
              "Json字符串中的\\u转义无效!");
}

TEST(JsonParsingTest, NestingIsLimited) {
    // Builds depth brackets around a 1, so a depth of 2 gives [[1]].
    auto nestedArrays = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') + "1" +
               std::string(static_cast<size_t>(depth), ']');
    };
    // Builds the same nesting from objects, so a depth of 2 gives {"a": {"a": 1}}.
    auto nestedObjects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\": ";
        text += "1";
        for (int i = 0; i < depth; ++i) text += "}";
        return text;
    };
    // The limit itself is still allowed and the first refused depth is limit + 1, for arrays and
    // objects alike.
    const int limit = JsonProperty::kMaxDepth;
    EXPECT_NO_THROW(JsonProperty(nestedArrays(limit)));
    EXPECT_NO_THROW(JsonObject(nestedObjects(limit)));
    const std::string tooDeep = "Json嵌套层数超过上限，无法解析!";
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { JsonProperty p(nestedArrays(limit + 1)); }),
              tooDeep);
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { JsonObject o(nestedObjects(limit + 1)); }),
              tooDeep);
    // Input this deep must end in the same error and not exhaust the call stack.
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { JsonProperty p(nestedArrays(100000)); }),
              tooDeep);
}

TEST(JsonParsingTest, ObjectAccessors) {
    JsonObject empty;
    // An object without members reports no list at all, not an empty one, so callers must check
    // before they dereference the names.
    EXPECT_FALSE(empty.GetPropertyNames().has_value());
    EXPECT_FALSE(JsonObject("{}").GetPropertyNames().has_value());
    EXPECT_EQ(empty.Get("a"), nullptr);
    EXPECT_FALSE(empty.RemoveProperty("a").has_value());

    // This constructor hands the new object to a callback that fills it, here with n0 to n11.
    JsonObject filled([](JsonObject& o) {
        for (int i = 0; i < 12; ++i) o.Set("n" + std::to_string(i), i);
    });
    // Removal ignores case as well and returns the removed property, so its value can still be
    // read.
    std::optional<JsonProperty> removed = filled.RemoveProperty("N5");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->Number(), 5);
    std::vector<std::string> names = *filled.GetPropertyNames();
    ASSERT_EQ(names.size(), 11u);
    // The order of the others is kept and the gap closes: n6 moves from position 6 to 5. Lookups
    // behind the gap must still find their own values, not a neighbour's.
    EXPECT_EQ(names[5], "n6");
    EXPECT_EQ(filled.Get("n6")->Number(), 6);
    EXPECT_EQ(filled.Get("N11")->Number(), 11);
    EXPECT_EQ(filled.Get("n5"), nullptr);

    JsonObject typed(R"({"i": 3, "f": 1.5, "s": "t", "b": true})");
    EXPECT_EQ(typed.Properties<int>("i"), 3);
    // Typed reads do not convert: 1.5 is not cut to an int, and a number is not turned into a
    // string. A mismatch gives nullopt, just as a missing name does.
    EXPECT_EQ(typed.Properties<int>("f"), std::nullopt);
    EXPECT_EQ(typed.Properties<double>("f"), 1.5);
    EXPECT_EQ(typed.Properties<std::string>("s"), "t");
    EXPECT_EQ(typed.Properties<std::string>("i"), std::nullopt);
    EXPECT_EQ(typed.Properties<bool>("b"), true);
    EXPECT_EQ(typed.Properties<bool>("missing"), std::nullopt);
    // The value is whole but too large for a 32-bit int, whose maximum is 2147483647, so it is
    // refused instead of overflowing.
    EXPECT_EQ(JsonProperty("1e10").GetValue<int>(), std::nullopt);
}

TEST(JsonParsingTest, ReadPropertiesStayAtTheirAddresses) {
    JsonObject object(R"({"a": "first", "b": 2, "o": {"x": 1.5, "y": [1, 2]}})");
    // These raw pointers are owned by the object. The rest of the test changes and moves that
    // object and checks that they still point at the live properties.
    JsonProperty* a = object.Get("a");
    JsonObject* nested = object.Get("o")->Object();
    JsonProperty* x = nested->Get("x");
    JsonProperty* y = nested->Get("Y");
    ASSERT_TRUE(a && nested && x && y);

    // More names than fit (the index starts), a removal and replacements.
    for (int i = 0; i < 40; ++i) object.Set("n" + std::to_string(i), i);
    for (int i = 0; i < 40; ++i) nested->Set("m" + std::to_string(i), i);
    ASSERT_TRUE(object.RemoveProperty("B").has_value());
    // Setting an existing name replaces the value inside the same property, so the pointer a must
    // show "second" afterwards.
    object.Set("A", "second");
    nested->Set("X", 2.25);

    JsonObject moved(std::move(object));
    EXPECT_TRUE(
        object.IsNull());  // NOLINT(bugprone-use-after-move): a moved-from object has no map
    EXPECT_EQ(moved.Get("a"), a);
    EXPECT_EQ(a->Value(), "second");
    EXPECT_EQ(moved.Get("o")->Object(), nested);
    EXPECT_EQ(nested->Get("x"), x);
    EXPECT_EQ(x->Number(), 2.25);
    EXPECT_EQ(nested->Get("y"), y);
    EXPECT_EQ(y->Count(), 2);
    EXPECT_EQ(moved.Get("n39")->Number(), 39);
    EXPECT_EQ(moved.Get("b"), nullptr);

    // A copy has its own properties with the same values and order.
    const JsonObject copy(moved);
    // The different address shows that the copy does not share properties with its source.
    EXPECT_NE(copy.Get("a"), a);
    EXPECT_EQ(copy.ToString(), moved.ToString());
    EXPECT_EQ(copy.Get("o")->Get("m0")->Number(), 0);
}

TEST(JsonParsingTest, PropertyAccessorsByKind) {
    JsonProperty number("1.5");
    EXPECT_EQ(number.Value(), "1.5");
    // A single value acts as a list of one: its count is 1, item 0 is the property itself, and
    // index 1 is past the end.
    EXPECT_EQ(number.Count(), 1);
    EXPECT_EQ(number.Get(0), &number);
    EXPECT_EQ(number.Get(1), nullptr);
    EXPECT_EQ(number.Items()->size(), 1u);
    EXPECT_EQ(number.Object(), nullptr);
    EXPECT_EQ(std::get<double>(number.GetValue()), 1.5);
    // Reading a member of a value that is not an object gives null, but setting one throws.
    EXPECT_EQ(number.Get("a"), nullptr);
    EXPECT_EQ(ErrorText<JsonNotSupportedError>([&] { number.Set("a", JsonProperty("1")); }),
              "Json属性不是对象类型!");

    JsonProperty boolean("false");
    // Value gives "False" with a capital letter, while ToString writes JSON's lower case form.
    EXPECT_EQ(boolean.Value(), "False");
    EXPECT_FALSE(boolean.IsTrue());
    EXPECT_TRUE(JsonProperty("true").IsTrue());
    // A property that is not numeric yields NaN. It needs isnan, because NaN does not compare
    // equal even to itself.
    EXPECT_TRUE(std::isnan(boolean.Number()));

    JsonProperty object("{\"a\": 1}");
    object.Set("B", JsonProperty("x"));
    EXPECT_EQ(object.Get("b")->Value(), "x");
    EXPECT_EQ(object.ToString(), R"({"a": 1,"B": "x"})");
    ASSERT_NE(object.Object(), nullptr);
    EXPECT_FALSE(object.Value().has_value());

    JsonProperty array;
    // An empty list still makes the property an array: Count is 0 but Items has a value. Clear
    // then takes it back to Null.
    array.SetValue(JsonProperty::List{});
    EXPECT_EQ(array.Count(), 0);
    EXPECT_TRUE(array.Items().has_value());
    array.Clear();
    EXPECT_EQ(array.Type(), JsonPropertyType::Null);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(array.GetValue()));
    // Adding to a Null property turns it into an array that holds the new item.
    array.Add("z");
    EXPECT_EQ(array.ToString(), "[\"z\"]");

    // Add stores its value as given: a text stays a String.
    EXPECT_EQ(array.Add("12").Type(), JsonPropertyType::String);
}

}  // namespace
