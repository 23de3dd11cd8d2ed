#pragma once
// TextAsset: an addressable asset holding bytes (a text file, an XML
// document), read from the catalog entry's inline "text" or from its "file"
// in the packaged data folder.
//
// Threading: main thread.

#include <string>

#include "platform/addressables/addressable_asset.h"

namespace platform {

class TextAsset : public AddressableAsset {
  public:
    std::string bytes;
    const std::string& text() const { return bytes; }
};

}  // namespace platform
