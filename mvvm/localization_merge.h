#pragma once
// What the localization providers share: merging texts and source assets
// into one dictionary (later values win) with the per-file warning for one
// that fails, the warnings' texts, the culture's folder layers, and the wait
// for an addressable operation.
//
// Threading: main thread.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/addressables/async_operation_handle.h"
#include "platform/addressables/resource_location.h"
#include "platform/archives/text_asset.h"
#include "platform/mvvm/i_document_parser.h"
#include "platform/mvvm/localization_source_asset.h"
#include "platform/mvvm/log_manager.h"
#include "platform/mvvm/task.h"

namespace QX4Views {

// "An error occurred when loading localized data from \"name\".Error:error"
std::string FileLoadWarning(const std::string& name, const std::string& error);
// "An error occurred when loading localized data.Error:error"
std::string LoadWarning(const std::string& error);

// Parses each text in order for the culture and copies its entries; a text
// that fails adds none and is named in a warning (when warnings are on).
void MergeTexts(platform::mvvm::LocalizedData& dict,
                const std::vector<std::shared_ptr<platform::TextAsset>>& texts,
                platform::mvvm::IDocumentParser& parser,
                const platform::mvvm::CultureInfo& cultureInfo, const platform::mvvm::ILog& log);

// Copies each asset's source entries in order; an asset without a source
// (or none at all) is skipped.
void MergeSources(
    platform::mvvm::LocalizedData& dict,
    const std::vector<std::shared_ptr<platform::mvvm::LocalizationSourceAsset>>& assets,
    const platform::mvvm::ILog& log);

// The culture's own folder layer after its language's: its full name, when
// it has one that differs from the language.
std::optional<std::string> CultureLayer(const platform::mvvm::CultureInfo& cultureInfo);
// "/name/", as folders appear inside addresses and internal ids.
std::string FolderTag(const std::string& name);

using Locations = std::vector<platform::ResourceLocation>;

// The layered load of the addressable providers: the locations of keys of
// one asset type (merged as a union); the folder layers that layers picks
// from them (default, language, culture), filled in that order by fill. The
// locations handle is released on every path; a failure is warned about
// ("An error occurred when loading localized data.Error:...") and faults
// the task.
platform::mvvm::Task<platform::mvvm::LocalizedData> LoadLayers(
    std::vector<std::string> keys, std::string type,
    std::function<std::vector<Locations>(const Locations&)> layers,
    std::function<platform::mvvm::Task<>(platform::mvvm::LocalizedData&, Locations)> fill,
    std::shared_ptr<platform::mvvm::ILog> log);

// Awaited (as a named awaiter) to resume once the operation is done.
platform::mvvm::WaitUntilAwaiter UntilDone(std::shared_ptr<platform::AddressableOperation> op);
// Rethrows the error of a failed operation.
void ThrowIfFailed(const platform::AddressableOperation& op);

}  // namespace QX4Views
