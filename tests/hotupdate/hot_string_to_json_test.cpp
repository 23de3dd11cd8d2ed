#include "hotupdate/hot_string_to_json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using QXGameFramework::Json::JsonObject;
using JsonProperty = HotStringToJson::JsonProperty;

namespace {

std::vector<JsonProperty> Values(std::initializer_list<const char*> texts) {
    std::vector<JsonProperty> out;
    for (auto* t : texts) out.emplace_back(std::string(t));
    return out;
}

TEST(HotStringToJsonTest, KeyAndValueArraysTakeIndicesBelowBothLengths) {
    const std::vector<std::string> file{"file"};
    EXPECT_EQ(HotStringToJson::ToJson(file, Values({"A", "B"}), true), R"({"file": "A"})");

    const std::vector<std::string> keys{"file", "error", "extra"};
    EXPECT_EQ(HotStringToJson::ToJson(keys, Values({"GameMain", "timeout"}), true),
              R"({"file": "GameMain","error": "timeout"})");

    // Text values as the event senders pass them.
    const std::vector<std::string> texts{"GameMain", "http://cdn/x.zip"};
    const std::vector<std::string> dllKeys{"file", "fileUrl"};
    EXPECT_EQ(HotStringToJson::ToJson(dllKeys, texts, true),
              R"({"file": "GameMain","fileUrl": "http://cdn/x.zip"})");

    EXPECT_EQ(HotStringToJson::ToJson(std::vector<std::string>{}, Values({"A"}), true), "{}");
    EXPECT_EQ(HotStringToJson::ToJson(std::vector<std::string>{}, Values({"A"}), false), "");
}

TEST(HotStringToJsonTest, LaterEqualNameInAnyCaseReplacesTheEarlierValueInPlace) {
    const std::vector<std::string> keys{"file", "n", "File"};
    std::vector<JsonProperty> values;
    values.emplace_back(std::string("A"));
    values.emplace_back(3);
    values.emplace_back(true);
    EXPECT_EQ(HotStringToJson::ToJson(keys, values, true), R"({"file": true,"n": 3})");
}

TEST(HotStringToJsonTest, SingleValueAndArrayFormsWithAndWithoutSigns) {
    JsonObject inner;
    inner.Set("b", 1);
    struct Case {
        std::string got, expected;
    };
    const Case cases[] = {
        {HotStringToJson::ToJson("file", "A", true), R"({"file": "A"})"},
        {HotStringToJson::ToJson("file", "A", false), R"("file": "A")"},
        {HotStringToJson::ToJson("n", JsonProperty(2.5), true), R"({"n": 2.5})"},
        {HotStringToJson::ToJson("ok", JsonProperty(false), false), R"("ok": false)"},
        // The last value is an object: both closing braces go.
        {HotStringToJson::ToJson("a", JsonProperty(inner), false), R"("a": {"b": 1)"},
        {HotStringToJson::ToJson("a", JsonProperty(inner), true), R"({"a": {"b": 1}})"},
        {HotStringToJson::ToJson(
             "list", std::vector<JsonProperty>{JsonProperty(1), JsonProperty(std::string("x"))},
             true),
         R"({"list": [1, "x"]})"},
        {HotStringToJson::ToJson("list", std::vector<JsonProperty>{}, false), R"("list": [])"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(HotStringToJsonTest, ValueArrayOfIdAndNumObjectsAlwaysWithBraces) {
    const std::map<int, int> counts{{7, 2}, {3, 10}};
    EXPECT_EQ(HotStringToJson::ToJsonValueArray("items", counts),
              R"({"items": [{"id": 3,"num": 10}, {"id": 7,"num": 2}]})");
    EXPECT_EQ(HotStringToJson::ToJsonValueArray("items", {}), R"({"items": []})");
}

}  // namespace
