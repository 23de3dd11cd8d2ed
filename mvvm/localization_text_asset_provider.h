#pragma once
// LocalizationTextAssetProvider: feeds the localization service from XML
// text assets in the packed archives: the named texts of group
// "localization", archive "default", in order, each parsed for the culture
// and merged (a later text's value wins). A missing text is skipped; a text
// that fails to parse adds nothing and is named in a warning; any other
// error faults the returned task. Load's task is already complete.
//
// The name list must not be empty and the parser must be given:
// ArgumentNullException("arr") or ("parser") otherwise.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/mvvm/i_data_provider.h"
#include "platform/mvvm/i_document_parser.h"
#include "platform/mvvm/log_manager.h"

namespace QX4Views {

class LocalizationTextAssetProvider : public platform::mvvm::IDataProvider {
  public:
    // With the framework's XML document parser.
    explicit LocalizationTextAssetProvider(std::vector<std::string> arr);
    LocalizationTextAssetProvider(std::vector<std::string> arr,
                                  std::shared_ptr<platform::mvvm::IDocumentParser> parser);

    platform::mvvm::Task<platform::mvvm::LocalizedData> Load(
        const platform::mvvm::CultureInfo& cultureInfo) override;

  private:
    const std::vector<std::string> LocalCountry{"en"};
    static const std::shared_ptr<platform::mvvm::ILog> log;
    std::shared_ptr<platform::mvvm::IDocumentParser> parser;
    std::vector<std::string> textArr;
};

}  // namespace QX4Views
