#pragma once
// IDocumentParser: turns one localization document into its entries for a
// culture. Parse raises std::runtime_error (with the reason as its message)
// for a document it cannot read; nothing is returned then.
//
// Threading: main thread.

#include <string_view>

#include "platform/mvvm/culture_info.h"
#include "platform/mvvm/i_data_provider.h"

namespace platform::mvvm {

class IDocumentParser {
  public:
    virtual ~IDocumentParser() = default;
    virtual LocalizedData Parse(std::string_view document, const CultureInfo& cultureInfo) = 0;
};

}  // namespace platform::mvvm
