#pragma once
// QXXmlAddressableDataProvider: feeds the localization service from XML
// text assets in the addressable-asset system: the text locations of the
// keys (or labels), merged as a union, whose internal id ends in ".xml" (in
// any case), taken from the folders "default", the language and the culture
// (the last only when the culture has a name other than its language), each
// layer loaded in one batch, parsed for the culture and merged in that
// order. Everything loaded is released before the load completes, failures
// included; a text that fails to parse adds nothing and is named in a
// warning, any other failure faults the task.
//
// Threading: main thread; the awaits resume on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/addressables/resource_location.h"
#include "platform/mvvm/i_data_provider.h"
#include "platform/mvvm/i_document_parser.h"
#include "platform/mvvm/log_manager.h"

namespace QX4Views::Localizations {

class QXXmlAddressableDataProvider : public platform::mvvm::IDataProvider {
  public:
    using Strings = std::vector<std::string>;
    using CultureInfo = platform::mvvm::CultureInfo;
    using LocalizedData = platform::mvvm::LocalizedData;
    using Locations = std::vector<platform::ResourceLocation>;

    // With the framework's XML document parser.
    explicit QXXmlAddressableDataProvider(std::string key);
    explicit QXXmlAddressableDataProvider(std::optional<Strings> keys);
    // Missing keys or parser raise ArgumentNullException("keys") / ("parser").
    QXXmlAddressableDataProvider(std::string key,
                                 std::shared_ptr<platform::mvvm::IDocumentParser> parser);
    QXXmlAddressableDataProvider(std::optional<Strings> keys,
                                 std::shared_ptr<platform::mvvm::IDocumentParser> parser);
    ~QXXmlAddressableDataProvider() override = default;

    platform::mvvm::Task<LocalizedData> Load(const CultureInfo& cultureInfo) override;

  protected:
    virtual platform::mvvm::Task<> FillData(LocalizedData& dict, Locations paths,
                                            CultureInfo cultureInfo);

    static const std::shared_ptr<platform::mvvm::ILog> log;
    Strings keys;
    std::shared_ptr<platform::mvvm::IDocumentParser> parser;
};

}  // namespace QX4Views::Localizations
