#pragma once
// IDataProvider: a source of localized data for the localization service.
// Load returns a task of the entries for a culture, a map from key to value
// (text, a number, a vector, ... as std::any). LocalizedData is that map.
//
// Threading: main thread.

#include <any>
#include <map>
#include <string>

#include "platform/mvvm/culture_info.h"
#include "platform/mvvm/task.h"

namespace platform::mvvm {

using LocalizedData = std::map<std::string, std::any, std::less<>>;

class IDataProvider {
  public:
    virtual ~IDataProvider() = default;
    virtual Task<LocalizedData> Load(const CultureInfo& cultureInfo) = 0;
};

}  // namespace platform::mvvm
