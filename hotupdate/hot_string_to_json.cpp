#include "hotupdate/hot_string_to_json.h"

#include <algorithm>
#include <vector>

using QXGameFramework::Json::JsonObject;
using JsonProperty = HotStringToJson::JsonProperty;

namespace {

// Drops the whole run of "{" at the start and of "}" at the end when the
// signs are not wanted.
std::string Finish(const JsonObject& object, bool isContaionSign) {
    std::string text = object.ToString();
    if (isContaionSign) return text;
    size_t begin = text.find_first_not_of('{');
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of('}');
    return text.substr(begin, end + 1 - begin);
}

}  // namespace

std::string HotStringToJson::ToJson(std::span<const std::string> key,
                                    std::span<const JsonProperty> value, bool isContaionSign) {
    JsonObject object;
    size_t count = std::min(key.size(), value.size());
    for (size_t i = 0; i < count; ++i) object.Set(key[i], value[i]);
    return Finish(object, isContaionSign);
}

std::string HotStringToJson::ToJson(std::span<const std::string> key,
                                    std::span<const std::string> value, bool isContaionSign) {
    JsonObject object;
    size_t count = std::min(key.size(), value.size());
    for (size_t i = 0; i < count; ++i) object.Set(key[i], value[i]);
    return Finish(object, isContaionSign);
}

std::string HotStringToJson::ToJson(std::string_view key, const JsonProperty& value,
                                    bool isContaionSign) {
    JsonObject object;
    object.Set(key, value);
    return Finish(object, isContaionSign);
}

std::string HotStringToJson::ToJson(std::string_view key, std::string_view value,
                                    bool isContaionSign) {
    JsonObject object;
    object.Set(key, value);
    return Finish(object, isContaionSign);
}

std::string HotStringToJson::ToJson(std::string_view key, std::span<const JsonProperty> valueArray,
                                    bool isContaionSign) {
    JsonProperty::List items(valueArray.begin(), valueArray.end());
    JsonObject object;
    object.Set(key, std::move(items));
    return Finish(object, isContaionSign);
}

std::string HotStringToJson::ToJsonValueArray(std::string_view key,
                                              const std::map<int, int>& valueArray) {
    JsonProperty::List items;
    items.reserve(valueArray.size());
    for (const auto& [id, num] : valueArray) {
        JsonObject entry;
        entry.Set("id", id);
        entry.Set("num", num);
        items.emplace_back(std::move(entry));
    }
    JsonObject object;
    object.Set(key, std::move(items));
    return object.ToString();
}
