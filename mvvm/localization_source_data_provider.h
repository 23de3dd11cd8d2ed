#pragma once
// LocalizationSourceDataProvider: feeds the localization service from the
// framework's localization source assets in the packed archives: the named
// assets of group "localization", archive "default", in order, their entries
// merged (a later asset's value wins). Every culture reads the same assets.
// Load returns a task that is already complete: with the entries, or with
// an empty table, after the error line "LocalizationSourceDataProvider err",
// when none of the assets exists. An error met on the way (an asset that
// cannot be read) is raised by Load itself, not carried by a task. An asset
// without a source is skipped.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/mvvm/i_data_provider.h"
#include "platform/mvvm/log_manager.h"

namespace QX4Views {

class LocalizationSourceDataProvider : public platform::mvvm::IDataProvider {
  public:
    explicit LocalizationSourceDataProvider(std::vector<std::string> arr)
        : sourceArr(std::move(arr)) {}

    platform::mvvm::Task<platform::mvvm::LocalizedData> Load(
        const platform::mvvm::CultureInfo& cultureInfo) override;

  private:
    const std::vector<std::string> LocalCountry{"en"};
    static const std::shared_ptr<platform::mvvm::ILog> log;
    std::vector<std::string> sourceArr;
};

}  // namespace QX4Views
