/*
 * Load builds two callbacks and leaves the sequence to LoadLayers: one sorts the found locations
 * into folder layers, the other hands a layer to FillData. FillData loads the batch, takes the
 * texts, releases the batch and merges the parsed entries into the shared dictionary. The
 * callbacks use the provider itself, so it must outlive a running load.
 */
#include "mvvm/qx_xml_addressable_data_provider.h"

#include <algorithm>
#include <cctype>

#include "mvvm/argument_null_exception.h"
#include "mvvm/localization_merge.h"
#include "platform/addressables/addressables.h"
#include "platform/archives/text_asset.h"
#include "platform/mvvm/xml_document_parser.h"

namespace QX4Views::Localizations {

using platform::Addressables;
using platform::TextAsset;
using platform::mvvm::Task;
using Provider = QXXmlAddressableDataProvider;

const std::shared_ptr<platform::mvvm::ILog> Provider::log =
    platform::mvvm::LogManager::GetLogger("QX4Views.Localizations.QXXmlAddressableDataProvider");

namespace {

bool EndsWithXml(const std::string& id) {
    static const std::string kXml = ".xml";
    // Without this test a shorter id would put the start of the comparison before its first
    // character.
    if (id.size() < kXml.size()) return false;
    // Only the id is lowered, as the constant already is: "a.XML" compares as ".xml" and passes.
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    return std::equal(
        kXml.begin(), kXml.end(), id.end() - static_cast<long>(kXml.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Provider::Locations InFolder(const Provider::Locations& list, const std::string& folder) {
    auto tag = FolderTag(folder);
    Provider::Locations out;
    for (auto& l : list)
        if (l.InternalId.find(tag) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

Provider::QXXmlAddressableDataProvider(std::string key)
    : QXXmlAddressableDataProvider(Strings{std::move(key)}) {}

Provider::QXXmlAddressableDataProvider(std::optional<Strings> keys)
    : QXXmlAddressableDataProvider(std::move(keys),
                                   std::make_shared<platform::mvvm::XmlDocumentParser>()) {}

Provider::QXXmlAddressableDataProvider(std::string key,
                                       std::shared_ptr<platform::mvvm::IDocumentParser> parser)
    : QXXmlAddressableDataProvider(Strings{std::move(key)}, std::move(parser)) {}

Provider::QXXmlAddressableDataProvider(std::optional<Strings> keys,
                                       std::shared_ptr<platform::mvvm::IDocumentParser> parser)
    : parser(std::move(parser)) {
    // Only an absent list is refused; an empty one passes. The parser argument has already been
    // moved from, so the next test must read the member.
    if (!keys) throw ArgumentNullException("keys");
    if (!this->parser) throw ArgumentNullException("parser");
    this->keys = std::move(*keys);
}

Task<Provider::LocalizedData> Provider::Load(const CultureInfo& cultureInfo) {
    // Copied because the caller's reference may end while the load waits; both callbacks hold
    // copies of their own.
    auto culture = cultureInfo;
    auto layers = [culture](const Locations& list) {
        Locations xml;
        for (auto& l : list)
            if (EndsWithXml(l.InternalId)) xml.push_back(l);
        std::vector<Locations> out{InFolder(xml, "default"),
                                   InFolder(xml, culture.TwoLetterISOLanguageName())};
        // For "fr-CA" the layers are "default", "fr" and "fr-CA"; for plain "fr" the third is left
        // out. A location in none of these folders is dropped.
        if (auto layer = CultureLayer(culture)) out.push_back(InFolder(xml, *layer));
        return out;
    };
    auto fill = [this, culture](LocalizedData& dict, Locations paths) {
        return FillData(dict, std::move(paths), culture);
    };
    auto load = LoadLayers(keys, std::string(TextAsset::kTypeTag), layers, fill, log);
    co_return co_await load;
}

Task<> Provider::FillData(LocalizedData& dict, Locations paths, CultureInfo cultureInfo) {
    // A folder without matching files is normal and adds nothing, so no batch is asked for.
    if (paths.empty()) co_return;
    auto batch = Addressables::LoadAssetsAsync<TextAsset>(paths);
    auto wait = UntilDone(batch.OperationState());
    co_await wait;
    // Released before anything can fail, so no path keeps it.
    auto texts = batch.Result();
    // Kept apart from the batch so that the outcome can still be checked after the release.
    auto op = batch.OperationState();
    Addressables::Release(batch);
    ThrowIfFailed(*op);
    MergeTexts(dict, texts, *parser, cultureInfo, *log);
}

}  // namespace QX4Views::Localizations
