#pragma once
// HotStringToJson: the bootstrap's builder of analytics event properties. It
// writes JSON object texts with the framework's writer model: one property
// per key and value, one property, one property holding an array, or an array
// of {"id", "num"} objects from a map.
//
// With isContaionSign false the text loses every leading "{" and every
// trailing "}" (the whole run at each end), leaving the bare member list; an
// object whose last value is itself an object therefore loses the closing
// braces of both. With true the text is returned whole.
//
// Values are writer-model properties (text, number, bool, object, array or
// null); the text overloads make each value a String.
//
// Threading: stateless; any thread.

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/json_object.h"

class HotStringToJson {
  public:
    using JsonProperty = QXGameFramework::Json::JsonProperty;

    // One property per index below both lengths; a later equal name (any
    // letter case) replaces the earlier value in its place.
    static std::string ToJson(std::span<const std::string> key, std::span<const JsonProperty> value,
                              bool isContaionSign);
    static std::string ToJson(std::span<const std::string> key, std::span<const std::string> value,
                              bool isContaionSign);
    // An object with the one property.
    static std::string ToJson(std::string_view key, const JsonProperty& value, bool isContaionSign);
    static std::string ToJson(std::string_view key, std::string_view value, bool isContaionSign);
    // An object whose property key is an array of the values in order.
    static std::string ToJson(std::string_view key, std::span<const JsonProperty> valueArray,
                              bool isContaionSign);
    // An object whose property key is an array with one {"id": key, "num":
    // value} object per entry, in the map's (ascending key) order; always
    // with the outer braces.
    static std::string ToJsonValueArray(std::string_view key, const std::map<int, int>& valueArray);
};
