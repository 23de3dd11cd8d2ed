#pragma once
// The parsing model of namespace Json: JsonObject, JsonProperty,
// JsonPropertyType and SetProperties. The same writer as the
// QXGameFramework::Json model, plus a lenient scanner that reads objects,
// arrays, strings (with their escapes), numbers, booleans and null, and
// accessors that read the values back. A text given to JsonProperty's
// constructor is parsed: JsonProperty("12") is the Number 12, JsonProperty("ab")
// the String ab. Nesting deeper than JsonProperty::kMaxDepth raises.
//
//   Json::JsonObject event(R"({"x": 1, "y": "ab"})");
//   double x = event.Get("x")->Number();
//
// Threading: none; one thread at a time builds, reads and writes an object.

#include "core/json_model.h"

namespace Json {

using JsonPropertyType = QXGameFramework::Json::JsonPropertyType;
using JsonObject =
    QXGameFramework::Json::detail::JsonModelObject<QXGameFramework::Json::detail::ParsingModel>;
using JsonProperty =
    QXGameFramework::Json::detail::JsonModelProperty<QXGameFramework::Json::detail::ParsingModel>;
// Fills a new object: JsonObject(SetProperties) calls it with the object.
using SetProperties = JsonObject::SetProperties;

}  // namespace Json
