#include "mvvm/localization_text_asset_provider.h"

#include "assets/asset_manager.h"
#include "mvvm/argument_null_exception.h"
#include "mvvm/localization_merge.h"
#include "platform/mvvm/xml_document_parser.h"

namespace QX4Views {

using platform::TextAsset;
using platform::mvvm::LocalizedData;
using platform::mvvm::Task;
using QXGameFrameworkHelper::AssetHelper::AssetManager;

const std::shared_ptr<platform::mvvm::ILog> LocalizationTextAssetProvider::log =
    platform::mvvm::LogManager::GetLogger("QX4Views.LocalizationTextAssetProvider");

LocalizationTextAssetProvider::LocalizationTextAssetProvider(std::vector<std::string> arr)
    : LocalizationTextAssetProvider(std::move(arr),
                                    std::make_shared<platform::mvvm::XmlDocumentParser>()) {}

LocalizationTextAssetProvider::LocalizationTextAssetProvider(
    std::vector<std::string> arr, std::shared_ptr<platform::mvvm::IDocumentParser> parser)
    : parser(std::move(parser)), textArr(std::move(arr)) {
    if (textArr.empty()) throw ArgumentNullException("arr");
    if (!this->parser) throw ArgumentNullException("parser");
}

Task<LocalizedData> LocalizationTextAssetProvider::Load(
    const platform::mvvm::CultureInfo& cultureInfo) {
    try {
        std::vector<std::shared_ptr<TextAsset>> texts;
        for (auto& name : textArr)
            if (auto text = AssetManager::LoadObject<TextAsset>("localization", "default", name,
                                                                false, ".xml", true))
                texts.push_back(std::move(text));
        LocalizedData dict;
        MergeTexts(dict, texts, *parser, cultureInfo, *log);
        return Task<LocalizedData>::FromResult(std::move(dict));
    } catch (...) {
        return Task<LocalizedData>::FromException(std::current_exception());
    }
}

}  // namespace QX4Views
