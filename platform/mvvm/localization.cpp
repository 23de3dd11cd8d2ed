#include "platform/mvvm/localization.h"

#include "platform/engine/log.h"

namespace platform::mvvm {

Localization& Localization::Current() {
    static Localization instance;
    return instance;
}

Task<> Localization::SetCultureInfo(CultureInfo culture) {
    culture_ = std::move(culture);
    return Refresh();
}

void Localization::AddDataProvider(std::shared_ptr<IDataProvider> provider) {
    if (provider) providers_.push_back(std::move(provider));
}

void Localization::RemoveDataProvider(const std::shared_ptr<IDataProvider>& provider) {
    std::erase(providers_, provider);
}

Task<> Localization::Refresh() {
    LocalizedData merged;
    auto culture = culture_;
    auto providers = providers_;
    for (auto& provider : providers) {
        Task<LocalizedData> load;
        try {
            load = provider->Load(culture);
        } catch (const std::exception& e) {
            Log::Warning(std::string("Localization: a data provider failed: ") + e.what());
            continue;
        }
        try {
            auto data = co_await load;
            for (auto& [key, value] : data) merged.insert_or_assign(key, value);
        } catch (const std::exception& e) {
            Log::Warning(std::string("Localization: a data provider failed: ") + e.what());
        }
    }
    table_ = std::move(merged);
    auto listeners = listeners_;  // a listener may remove itself
    for (auto& [id, listener] : listeners) listener();
}

int Localization::AddChangedListener(std::function<void()> listener) {
    if (!listener) return 0;
    int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Localization::RemoveChangedListener(int id) {
    listeners_.erase(id);
}

const std::any* Localization::GetValue(std::string_view key) const {
    auto it = table_.find(key);
    return it == table_.end() ? nullptr : &it->second;
}

std::string Localization::GetText(std::string_view key, std::string fallback) const {
    auto* v = GetValue(key);
    if (auto* text = v ? std::any_cast<std::string>(v) : nullptr) return *text;
    return fallback;
}

}  // namespace platform::mvvm
