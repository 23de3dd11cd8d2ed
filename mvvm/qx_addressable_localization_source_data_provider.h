#pragma once
// QXAddressableLocalizationSourceDataProvider: feeds the localization
// service from localization source assets in the addressable-asset system,
// organised by folder: "default" holds the base entries, a folder named
// after the language ("fr") or the full culture name ("fr-CA") overrides
// them. Load gathers the locations of the default, language and culture
// assets (the culture layer only when the culture has a name other than its
// language), loads each layer in one batch, and merges them in that order.
//
// Key form: the source-asset locations of the keys (or labels), merged as a
// union, optionally restricted to the listed file names (the last part of
// the address). Address form: for each address of an asset in some
// language folder, that address and the same with the folder replaced by
// the language and by the culture; an address without "/" faults the load.
//
// The loaded batches stay held (their assets stay loaded) until Dispose,
// which releases every batch held so far and forgets them, so a later
// Dispose releases what later loads added. The locations handle of a load is
// released on every path. A failed load faults its task after the warning
// "An error occurred when loading localized data.Error:...", and leaves
// LoadSuc false.
//
// Threading: main thread; the awaits resume on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/addressables/addressables.h"
#include "platform/mvvm/i_data_provider.h"
#include "platform/mvvm/localization_source_asset.h"
#include "platform/mvvm/log_manager.h"

namespace QX4Views::Localizations {

class QXAddressableLocalizationSourceDataProvider : public platform::mvvm::IDataProvider {
  public:
    using Strings = std::vector<std::string>;
    using CultureInfo = platform::mvvm::CultureInfo;
    using LocalizedData = platform::mvvm::LocalizedData;
    using Locations = std::vector<platform::ResourceLocation>;

    // Missing lists raise ArgumentNullException("keys"), ("filenames") or
    // ("addresses").
    QXAddressableLocalizationSourceDataProvider(std::string key, std::optional<Strings> filenames);
    QXAddressableLocalizationSourceDataProvider(std::optional<Strings> keys,
                                                std::optional<Strings> filenames);
    explicit QXAddressableLocalizationSourceDataProvider(std::optional<Strings> addresses);
    ~QXAddressableLocalizationSourceDataProvider() override = default;

    platform::mvvm::Task<LocalizedData> Load(const CultureInfo& cultureInfo) override;
    virtual void Dispose() { Dispose(true); }

    bool LoadSuc = false;

  protected:
    virtual platform::mvvm::Task<LocalizedData> LoadByKeys(CultureInfo cultureInfo, Strings keys,
                                                           Strings filenames);
    virtual Locations GetResourceLocations(const Locations& list, const std::string& languageTag,
                                           const Strings& filenames);
    virtual platform::mvvm::Task<LocalizedData> LoadByAddress(CultureInfo cultureInfo,
                                                              Strings addresses);
    virtual void AddAddress(Strings& keys, const std::string& address,
                            const CultureInfo& cultureInfo);
    virtual platform::mvvm::Task<> FillData(LocalizedData& dict, Locations paths,
                                            CultureInfo cultureInfo);
    virtual void Dispose(bool disposing);

    static const std::shared_ptr<platform::mvvm::ILog> log;
    std::vector<platform::AsyncOperationHandle<
        std::vector<std::shared_ptr<platform::mvvm::LocalizationSourceAsset>>>>
        handles;
    std::optional<Strings> filenames;
    std::optional<Strings> keys;
    std::optional<Strings> addresses;
    bool disposedValue = false;
};

}  // namespace QX4Views::Localizations
