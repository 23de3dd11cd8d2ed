#pragma once
// The writer model of QXGameFramework::Json: JsonObject, JsonProperty and
// JsonPropertyType. Objects are filled with named values and written as JSON
// text: {"a": 1,"b": "x","c": [1, 2]}. Property names compare without regard
// to letter case and keep the order in which they were first added; numbers
// are written with up to 15 significant digits (1.5, 3, 1E+20); names and
// strings are escaped.
//
//   QXGameFramework::Json::JsonObject params;
//   params.Set("level", 3);
//   params.Set("reason", message);
//   std::string text = params.ToString();
//
// Threading: none; one thread at a time builds and writes an object.

#include "core/json_model.h"

namespace QXGameFramework::Json {

using JsonObject = detail::JsonModelObject<detail::WriterModel>;
using JsonProperty = detail::JsonModelProperty<detail::WriterModel>;

}  // namespace QXGameFramework::Json
