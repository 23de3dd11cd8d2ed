// The parsing model's one-pass reader against its scanners: every text, well
// formed or not, must read the same both ways (same values, same kinds, same
// error text). Texts come from hand-picked lenient cases, from documents
// written by a strict writer with blanks in every place, and from random
// damage to those.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/json_parsing_object.h"

namespace {

using Json::JsonObject;
using Json::JsonProperty;

// Type and text of a parse, or the error it raised.
std::string Outcome(const std::string& text, bool asObject) {
    try {
        if (asObject) {
            JsonObject object(text);
            std::string names;
            // The list can be absent, which leaves names empty. Each name ends in a bar, so
            // members a and b give "a|b|" and a change of order shows.
            if (auto list = object.GetPropertyNames()) {
                for (const auto& name : *list) names += name + "|";
            }
            // The null flag is part of the text so that readers disagreeing on it fail even where
            // ToString gives the same.
            return std::string(object.IsNull() ? "null-map " : "map ") + names + " " +
                   object.ToString();
        }
        JsonProperty property(text);
        std::string items = property.Items().has_value() ? "items " : "no-items ";
        return std::to_string(static_cast<int>(property.Type())) + " " + items +
               property.ToString();
    } catch (const std::exception& error) {
        // Errors become ordinary outcomes, so two readers refusing a text with the same message
        // agree. Anything not derived from std::exception escapes and fails the test.
        return std::string("error: ") + error.what();
    }
}

class JsonDirectReadingTest : public ::testing::Test {
  protected:
    // The reading mode is a switch outside the fixture, so it is put back even when a test is left
    // early.
    void TearDown() override { QXGameFramework::Json::detail::SetDirectReading(true); }

    static void ExpectSameReading(const std::string& text) {
        for (bool asObject : {false, true}) {
            // The emptiness check comes first because front() and back() are undefined on an empty
            // string. A text such as {"a": 1] is therefore read as a property only.
            if (asObject && (text.empty() || text.front() != '{' || text.back() != '}')) continue;
            QXGameFramework::Json::detail::SetDirectReading(true);
            const std::string direct = Outcome(text, asObject);
            QXGameFramework::Json::detail::SetDirectReading(false);
            const std::string scanned = Outcome(text, asObject);
            // Restored before the assertion, which returns from this function on a mismatch.
            QXGameFramework::Json::detail::SetDirectReading(true);
            // The return ends only this helper, not the test that called it; a caller that wants
            // to stop must ask HasFatalFailure.
            ASSERT_EQ(direct, scanned) << (asObject ? "object: " : "property: ") << text;
        }
    }
};

TEST_F(JsonDirectReadingTest, LenientCasesReadAsTheScannersReadThem) {
    // No expected result is given for these texts: a case passes when both readers accept it alike
    // or refuse it alike. A change made to both at once goes unnoticed here.
    const std::vector<std::string> texts = {
        "{}",
        "{ }",
        "[]",
        "[ ]",
        "[\n]",
        "[,]",
        "[1,]",
        "[,1]",
        "[ true ]",
        "[true, false]",
        "[\"a\" , 1]",
        "[\"a\" ]",
        "[[1] , 2]",
        "[ [ 1 ] ]",
        "[{\"a\": [ true ]}]",
        "{\"a\": [ true , \"x\" ]}",
        "{\"a\": [ ]}",
        "{\"my key\": 1}",
        "{\"it's\": 'x'}",
        "{'a\"b': 1}",
        "{\"a\": 1, \"A\": 2}",
        "{\"a\": 1, \"a\": null}",
        "{\"a\":1,}",
        "{\"a\":}",
        "{\"a\": ,\"b\": 1}",
        "{\"a\": x y}",
        "{\"a\": 1 2}",
        "[1 2, a b]",
        "{\"a\": b:c}",
        "{x\"a\": 1}",
        "{\"a\"x: 1}",
        "{\"a\" \"b\": 1}",
        "{\"a\": \"x\" y}",
        "{\"a\": {} x}",
        "{\"a\": 1} x}",
        "[1] [2]",
        "[\"\\u12\"]",
        "[\"\\u\"ab\"]",
        "{\"a\": \"\\u00e9\\ud83d\\ude00\"}",
        "{\"k\\\"q\": \"a\\\"b\"}",
        "{\"a\\u0020b\": 1}",
        "['it\\'s', \"q\\\"\"]",
        "[ab\"c\"]",
        "[\"a\" \"b\"]",
        "{\"a\": [1}]}",
        "[{\"a\": 1]}]",
        "{\"a\": [1, [2, [3]]], \"b\": {\"c\": {\"d\": []}}}",
        "[1, 'a', \"b\", null, -1.5e3]",
        "{\"n\": 1,000}",
        "[1,000]",
        "{\"a\": \"\xC3\xA9\", \"\xE4\xB8\xAD\": \"\\\xC3\xA9\"}",
        "{\"a\": True}",
        "[\"\\z\"]",
        "{\"a\":\t\"b\"\n,\r\"c\" :\n[\n1\n]\n}",
        "{\"a\": 1]",
        "[{}, {}, { }]",
        "[ {\"x\": 1} ]",
        "{\"a\": [\"x]\", \"y,\"]}",
        "{\"\": 1}",
        "{'': 2}",
    };
    for (const std::string& text : texts) ExpectSameReading(text);
}

// A random document with the kinds the system writes: numbers, texts with
// escapes and multi-byte characters, flags, nulls, arrays and objects.
nlohmann::json RandomValue(std::mt19937& random, int depth) {
    // Kinds 6 and 7 are the containers. They are drawn only at depths 0 to 3, so values at depth 4
    // are plain and the recursion ends.
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 5 : 7);
    // Several texts look like structure, numbers or flags, and must stay strings because they are
    // quoted.
    static const std::vector<std::string> texts = {
        "",          "a",    "a b",         "x, y", "[z]", "{q}",  "say \"hi\"",
        "tab\there", "é 中", "back\\slash", "it's", "1.5", "true",
    };
    switch (kind(random)) {
        case 0:
            return std::uniform_int_distribution<int>(-1000, 1000)(random);
        case 1:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
        case 2:
            return texts[std::uniform_int_distribution<size_t>(0, texts.size() - 1)(random)];
        case 3:
            return random() % 2 == 0;
        case 4:
            return nullptr;
        case 5:
            return 0.1;
        case 6: {
            nlohmann::json array = nlohmann::json::array();
            int n = std::uniform_int_distribution<int>(0, 4)(random);
            for (int i = 0; i < n; ++i) array.push_back(RandomValue(random, depth + 1));
            return array;
        }
        default: {
            nlohmann::json object = nlohmann::json::object();
            int n = std::uniform_int_distribution<int>(0, 4)(random);
            for (int i = 0; i < n; ++i) {
                // The index at the end keeps names distinct within one object, so repeated names
                // have to come from the handwritten cases or from damage.
                object[texts[std::uniform_int_distribution<size_t>(0, texts.size() - 1)(random)] +
                       std::to_string(i)] = RandomValue(random, depth + 1);
            }
            return object;
        }
    }
}

// Blanks in random places outside strings.
std::string Spaced(const std::string& compact, std::mt19937& random) {
    static const char* blanks[] = {" ", "\n", "\t", "  ", "\r\n"};
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < compact.size(); ++i) {
        char c = compact[i];
        // A blank may also land inside a number or a word, turning 12 into 1 2. That is fine here,
        // as the readers only have to agree on the result.
        if (!inString && random() % 3 == 0) out += blanks[random() % 5];
        out += c;
        // The character after a backslash is copied along with it, so an escaped quote does not
        // flip inString. This relies on well-formed input, where a backslash is never last.
        if (inString && c == '\\') {
            out += compact[++i];
        } else if (c == '"') {
            inString = !inString;
        }
    }
    return out;
}

TEST_F(JsonDirectReadingTest, ContainersHoldingOtherThanTheirCommasSuggestReadTheSame) {
    // Repeated names (any letter case), empty items, blanks that become
    // items of their own and quoted commas or brackets, so that a container's
    // count from its commas is more or less than what it holds.
    std::string many = "{";
    // Names repeat after 25 members, so the last 15 reuse earlier ones. The letter case follows i
    // % 3: member 0 is K0 and member 25 is k0, while members 1 and 26 are both k1. Ignoring case,
    // 40 written members hold 25 names.
    for (int i = 0; i < 40; ++i) {
        many += (i ? ", \"" : "\"") + std::string(i % 3 ? "k" : "K") + std::to_string(i % 25) +
                "\": [" + std::to_string(i) + ", ]";
    }
    many += "}";
    const std::vector<std::string> texts = {
        R"({"a": 1, "A": 2, "a": 3, "b": [1, 2,], "c": ["x" , "y"  ]})",
        R"(["a" , {"k": 1, "K": [ "p" ,"q"]} ,"b", ])",
        R"({"s": "a, b]", "t": ['}', "{"], "u": {"v": {}, "w": []}})",
        R"([[], [,], [1,,2], {"e": {}}])",
        many,
    };
    for (const std::string& text : texts) ExpectSameReading(text);
}

TEST_F(JsonDirectReadingTest, WrittenDocumentsAndTheirDamageReadTheSameBothWays) {
    // The fixed seed gives the same documents on every run with the same standard library, so a
    // mismatch can be repeated.
    std::mt19937 random(20261231);
    static const std::string damage = "\"',[]{}: \n\\ab1u";
    for (int round = 0; round < 1500; ++round) {
        nlohmann::json value = RandomValue(random, 0);
        const std::string forms[] = {value.dump(), value.dump(2), Spaced(value.dump(), random)};
        for (const std::string& text : forms) {
            ExpectSameReading(text);
            // The wrapper begins and ends with braces, so arrays and plain values also go through
            // the object reading, one level deeper.
            ExpectSameReading("{\"root\": " + text + "}");
            // A few damaged copies: a character inserted, removed or replaced.
            for (int k = 0; k < 3 && !text.empty(); ++k) {
                std::string broken = text;
                // The position is always that of an existing character, so an insertion goes
                // before it and never after the end.
                size_t at = random() % broken.size();
                char with = damage[random() % damage.size()];
                switch (random() % 3) {
                    case 0:
                        broken.insert(broken.begin() + static_cast<std::ptrdiff_t>(at), with);
                        break;
                    case 1:
                        // Erasing from a one-character document such as 7 leaves an empty text,
                        // which is then read as a property only.
                        broken.erase(at, 1);
                        break;
                    default:
                        // The drawn character may equal the one it replaces, in which case the
                        // copy stays undamaged.
                        broken[at] = with;
                }
                ExpectSameReading(broken);
            }
            // Ends the test after the first form with a mismatch, before later rounds bury it
            // under more failures.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
