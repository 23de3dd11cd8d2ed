#include "platform/mvvm/localization_source_asset.h"

#include <stdexcept>

#include "platform/mvvm/xml_document_parser.h"

namespace platform::mvvm {

std::shared_ptr<LocalizationSource> LocalizationSource::FromJson(const nlohmann::json& source,
                                                                 std::string_view owner) {
    if (!source.is_object())
        throw std::runtime_error("the source of " + std::string(owner) + " is no object");
    LocalizedData data;
    for (auto& [key, v] : source.items()) {
        if (v.is_string()) {
            data.insert_or_assign(key, v.get<std::string>());
        } else if (v.is_object() && v.contains("type") && v["type"].is_string() &&
                   v.contains("value") && v["value"].is_string()) {
            data.insert_or_assign(key, XmlDocumentParser::Convert(v["type"].get<std::string>(),
                                                                  v["value"].get<std::string>()));
        } else {
            throw std::runtime_error("the value " + key + " of " + std::string(owner) +
                                     " is malformed");
        }
    }
    return std::make_shared<LocalizationSource>(std::move(data));
}

nlohmann::json LocalizationSource::ToJson(const std::vector<LocalizationSourceValue>& values) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& v : values) {
        if (v.type.empty())
            out[v.key] = v.value;
        else
            out[v.key] = {{"type", v.type}, {"value", v.value}};
    }
    return out;
}

}  // namespace platform::mvvm
