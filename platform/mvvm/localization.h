#pragma once
// Localization: the UI framework's localization service. It holds the
// current culture and the data providers the game registered; Refresh asks
// every provider, in registration order, for the culture's entries and
// merges them into one table (a later provider's value wins). A provider
// whose load fails adds nothing; the others still count. Setting another
// culture refreshes the table. Listeners (the localized components) hear of
// every new table.
//
// Threading: main thread.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mvvm/culture_info.h"
#include "platform/mvvm/i_data_provider.h"
#include "platform/mvvm/task.h"

namespace platform::mvvm {

class Localization {
  public:
    static Localization& Current();

    const CultureInfo& GetCultureInfo() const { return culture_; }
    Task<> SetCultureInfo(CultureInfo culture);

    void AddDataProvider(std::shared_ptr<IDataProvider> provider);
    // Takes a provider out again; the table changes at the next refresh.
    void RemoveDataProvider(const std::shared_ptr<IDataProvider>& provider);
    Task<> Refresh();

    // The entry of a key, or null.
    const std::any* GetValue(std::string_view key) const;
    // The text of a key; fallback when there is none or it is no text.
    std::string GetText(std::string_view key, std::string fallback = {}) const;

    // Called after each refresh; the id removes it again.
    int AddChangedListener(std::function<void()> listener);
    void RemoveChangedListener(int id);

  private:
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    CultureInfo culture_;
    std::vector<std::shared_ptr<IDataProvider>> providers_;
    LocalizedData table_;
};

}  // namespace platform::mvvm
