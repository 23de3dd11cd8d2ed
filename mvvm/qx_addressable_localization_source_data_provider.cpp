#include "mvvm/qx_addressable_localization_source_data_provider.h"

#include <algorithm>

#include "mvvm/argument_null_exception.h"
#include "mvvm/localization_merge.h"

namespace QX4Views::Localizations {

using platform::Addressables;
using platform::mvvm::LocalizationSourceAsset;
using platform::mvvm::Task;
using Provider = QXAddressableLocalizationSourceDataProvider;

const std::shared_ptr<platform::mvvm::ILog> Provider::log = platform::mvvm::LogManager::GetLogger(
    "QX4Views.Localizations.QXAddressableLocalizationSourceDataProvider");

Provider::QXAddressableLocalizationSourceDataProvider(std::string key,
                                                      std::optional<Strings> filenames)
    : QXAddressableLocalizationSourceDataProvider(Strings{std::move(key)}, std::move(filenames)) {}

Provider::QXAddressableLocalizationSourceDataProvider(std::optional<Strings> keys,
                                                      std::optional<Strings> filenames)
    : filenames(std::move(filenames)), keys(std::move(keys)) {
    if (!this->keys) throw ArgumentNullException("keys");
    if (!this->filenames) throw ArgumentNullException("filenames");
}

Provider::QXAddressableLocalizationSourceDataProvider(std::optional<Strings> addresses)
    : addresses(std::move(addresses)) {
    if (!this->addresses) throw ArgumentNullException("addresses");
}

Task<Provider::LocalizedData> Provider::Load(const CultureInfo& cultureInfo) {
    LoadSuc = false;
    auto culture = cultureInfo;
    auto load = keys ? LoadByKeys(culture, *keys, *filenames) : LoadByAddress(culture, *addresses);
    auto dict = co_await load;
    LoadSuc = true;
    co_return dict;
}

Provider::Locations Provider::GetResourceLocations(const Locations& list,
                                                   const std::string& languageTag,
                                                   const Strings& filenames) {
    auto tag = FolderTag(languageTag);
    Locations out;
    for (auto& l : list) {
        if (l.InternalId.find(tag) == std::string::npos) continue;
        if (!filenames.empty()) {
            auto slash = l.PrimaryKey.find_last_of('/');
            auto file = slash == std::string::npos ? l.PrimaryKey : l.PrimaryKey.substr(slash + 1);
            if (std::find(filenames.begin(), filenames.end(), file) == filenames.end()) continue;
        }
        out.push_back(l);
    }
    return out;
}

Task<Provider::LocalizedData> Provider::LoadByKeys(CultureInfo cultureInfo, Strings keys,
                                                   Strings filenames) {
    auto layers = [this, cultureInfo, filenames](const Locations& list) {
        std::vector<Locations> out{
            GetResourceLocations(list, "default", filenames),
            GetResourceLocations(list, cultureInfo.TwoLetterISOLanguageName(), filenames)};
        if (auto culture = CultureLayer(cultureInfo))
            out.push_back(GetResourceLocations(list, *culture, filenames));
        return out;
    };
    auto fill = [this, cultureInfo](LocalizedData& dict, Locations paths) {
        return FillData(dict, std::move(paths), cultureInfo);
    };
    auto load = LoadLayers(std::move(keys), std::string(LocalizationSourceAsset::kTypeTag), layers,
                           fill, log);
    co_return co_await load;
}

void Provider::AddAddress(Strings& keys, const std::string& address,
                          const CultureInfo& cultureInfo) {
    keys.push_back(address);
    auto last = address.find_last_of('/');
    if (last == std::string::npos)
        throw std::out_of_range("the address " + address + " has no folder part");
    auto before = last == 0 ? std::string::npos : address.find_last_of('/', last - 1);
    auto start = before == std::string::npos ? 0 : before + 1;
    auto from = FolderTag(address.substr(start, last - start));
    auto replaced = [&](const std::string& to) {
        std::string out;
        size_t pos = 0;
        for (auto hit = address.find(from); hit != std::string::npos;
             hit = address.find(from, pos)) {
            out.append(address, pos, hit - pos).append(FolderTag(to));
            pos = hit + from.size();
        }
        return out.append(address, pos);
    };
    keys.push_back(replaced(cultureInfo.TwoLetterISOLanguageName()));
    if (auto culture = CultureLayer(cultureInfo)) keys.push_back(replaced(*culture));
}

Task<Provider::LocalizedData> Provider::LoadByAddress(CultureInfo cultureInfo, Strings addresses) {
    Strings keys;
    for (auto& address : addresses) AddAddress(keys, address, cultureInfo);
    auto load = LoadByKeys(cultureInfo, std::move(keys), {});
    co_return co_await load;
}

Task<> Provider::FillData(LocalizedData& dict, Locations paths, CultureInfo) {
    if (paths.empty()) co_return;
    auto batch = Addressables::LoadAssetsAsync<LocalizationSourceAsset>(paths);
    auto wait = UntilDone(batch.OperationState());
    co_await wait;
    if (batch.Status() == platform::AsyncOperationStatus::Failed) {
        // Nothing of a failed batch is worth holding.
        Addressables::Release(batch);
        ThrowIfFailed(*batch.OperationState());
    }
    handles.push_back(batch);
    MergeSources(dict, batch.Result(), *log);
}

void Provider::Dispose(bool) {
    // Releases what is held now; later loads add batches a later call releases.
    for (auto& handle : std::exchange(handles, {})) Addressables::Release(handle);
    disposedValue = true;
}

}  // namespace QX4Views::Localizations
