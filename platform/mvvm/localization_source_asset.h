#pragma once
// LocalizationSourceAsset: the UI framework's stored localization asset. Its
// source (which may be missing, as in an asset saved half-made) yields the
// entries it holds, key to typed value. The addressable-asset system builds
// it from a catalog entry of type "localization-source", a packed archive
// from an entry of that type; a game can make one in code as well.
//
// Both stores keep a source as the same JSON object, from key to either a
// text or a typed value written as text:
//
//     {"title": "Größe", "lives": {"type": "int", "value": "3"},
//      "offset": {"type": "vector3", "value": "0.1, 2, -3"}}
//
// The type names and value texts are the XML document parser's; values are
// converted by it, so they never depend on the culture.
//
// Threading: main thread.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archives/asset.h"
#include "platform/mvvm/i_data_provider.h"

namespace platform::mvvm {

// One value of a stored source: a text when type is empty, else the text of
// a value of that type ("int", "vector3", ...).
struct LocalizationSourceValue {
    std::string key;
    std::string value;
    std::string type = {};
};

class LocalizationSource {
  public:
    explicit LocalizationSource(LocalizedData data) : data_(std::move(data)) {}
    const LocalizedData& GetData() const { return data_; }

    // The source stored as JSON (the form above). Raises std::runtime_error,
    // naming owner, when it is no object, a value is of neither form, or a
    // typed value does not convert.
    static std::shared_ptr<LocalizationSource> FromJson(const nlohmann::json& source,
                                                        std::string_view owner);
    // The stored form of the values; a key given twice keeps its last value.
    static nlohmann::json ToJson(const std::vector<LocalizationSourceValue>& values);

  private:
    LocalizedData data_;
};

class LocalizationSourceAsset : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "localization-source";

    LocalizationSourceAsset(std::string name, std::shared_ptr<LocalizationSource> source)
        : Asset(std::move(name)), Source(std::move(source)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    std::shared_ptr<LocalizationSource> Source;

  protected:
    void ReleaseData() override { Source.reset(); }
};

}  // namespace platform::mvvm
