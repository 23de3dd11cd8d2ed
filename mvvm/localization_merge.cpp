#include "mvvm/localization_merge.h"

#include <stdexcept>

#include "platform/addressables/addressables.h"
#include "platform/engine/error_text.h"

namespace QX4Views {

using platform::mvvm::LocalizedData;

std::string FileLoadWarning(const std::string& name, const std::string& error) {
    return "An error occurred when loading localized data from \"" + name + "\".Error:" + error;
}

std::string LoadWarning(const std::string& error) {
    return "An error occurred when loading localized data.Error:" + error;
}

namespace {
void Merge(LocalizedData& dict, const LocalizedData& entries) {
    for (auto& [key, value] : entries) dict.insert_or_assign(key, value);
}
}  // namespace

void MergeTexts(LocalizedData& dict, const std::vector<std::shared_ptr<platform::TextAsset>>& texts,
                platform::mvvm::IDocumentParser& parser,
                const platform::mvvm::CultureInfo& cultureInfo, const platform::mvvm::ILog& log) {
    for (auto& text : texts) {
        if (!text) continue;
        try {
            Merge(dict, parser.Parse(text->bytes(), cultureInfo));
        } catch (...) {
            if (log.IsWarnEnabled())
                log.Warn(FileLoadWarning(text->name(),
                                         platform::ExceptionText(std::current_exception())));
        }
    }
}

void MergeSources(
    LocalizedData& dict,
    const std::vector<std::shared_ptr<platform::mvvm::LocalizationSourceAsset>>& assets,
    const platform::mvvm::ILog& log) {
    for (auto& asset : assets) {
        if (!asset || !asset->Source) continue;
        try {
            Merge(dict, asset->Source->GetData());
        } catch (...) {
            if (log.IsWarnEnabled())
                log.Warn(FileLoadWarning(asset->name(),
                                         platform::ExceptionText(std::current_exception())));
        }
    }
}

std::optional<std::string> CultureLayer(const platform::mvvm::CultureInfo& cultureInfo) {
    auto& name = cultureInfo.Name();
    if (name.empty() || name == cultureInfo.TwoLetterISOLanguageName()) return std::nullopt;
    return name;
}

std::string FolderTag(const std::string& name) {
    return "/" + name + "/";
}

platform::mvvm::WaitUntilAwaiter UntilDone(std::shared_ptr<platform::AddressableOperation> op) {
    return platform::mvvm::WaitUntilAwaiter(
        platform::WaitUntil{[op = std::move(op)] { return !op || op->IsDone(); }});
}

void ThrowIfFailed(const platform::AddressableOperation& op) {
    if (op.Status() != platform::AsyncOperationStatus::Failed) return;
    if (auto error = op.OperationException()) std::rethrow_exception(error);
    throw std::runtime_error(op.DebugName() + " failed");
}

platform::mvvm::Task<LocalizedData> LoadLayers(
    std::vector<std::string> keys, std::string type,
    std::function<std::vector<Locations>(const Locations&)> layers,
    std::function<platform::mvvm::Task<>(LocalizedData&, Locations)> fill,
    std::shared_ptr<platform::mvvm::ILog> log) {
    using platform::Addressables;
    auto locations =
        Addressables::LoadResourceLocationsAsync(keys, platform::MergeMode::Union, type);
    try {
        auto wait = UntilDone(locations.OperationState());
        co_await wait;
        ThrowIfFailed(*locations.OperationState());
        LocalizedData dict;
        for (auto& layer : layers(locations.Result())) {
            auto filled = fill(dict, layer);
            co_await filled;
        }
        Addressables::Release(locations);
        co_return dict;
    } catch (...) {
        if (log->IsWarnEnabled())
            log->Warn(LoadWarning(platform::ExceptionText(std::current_exception())));
        Addressables::Release(locations);
        throw;
    }
}

}  // namespace QX4Views
